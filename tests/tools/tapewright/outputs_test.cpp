// The text outputs: amend lines, store images and the listing, each for a small program whose
// words are worked out by hand.
#include "outputs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assembly_support.h"

namespace {

// Splits on line ends; a final line end adds no empty line, so an image gives exactly 8192 lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ascending addresses whatever the source order; instructions as instructions, every other
// word as a signed number.
TEST(Outputs, AmendLinesDepositTheWordsInAddressOrder) {
    // The text at 8200 comes first in the source but last in the output. "value" is 103, so "4
    // value" becomes 4 103, and "=start" becomes the number +100.
    const Program program = assembled(
        "^8200  \"A\"\n"
        "^100\n"
        "<\n"
        "start:  4 value\n"
        "        /15 6148\n"
        "        8 start\n"
        "value:  -3\n"
        "        =start\n");
    const std::string lines =
        "^100\n"
        "4 103\n"
        "/15 6148\n"
        "8 100\n"
        "-3\n"
        "+100\n"
        "^8200\n"
        "+65\n";
    EXPECT_EQ(amend_lines_make(program, false), lines);
    // With the flag set, a JUMP to the entry point follows the words.
    EXPECT_EQ(amend_lines_make(program, true), lines + "JUMP 100\n");
    EXPECT_TRUE(jump_check(program).empty());
    EXPECT_EQ(complaints_of(jump_check(assembled("+1\n"))),
              std::vector<std::string>{
                  "2:1: --jump needs an entry point: \"<\" before the word where the program "
                  "starts"});
}

TEST(Outputs, StoreImagesHoldTopAndBotOfEveryWord) {
    // Image 0 holds words 0 to 8191 and image 1 words 8192 to 16383. Each line is word / 8192,
    // then word mod 8192: 8193 gives "1 1", and both &777777 and -1 give "31 8191".
    const Program program = assembled("^0 &777777 ^8191 +1 ^8192 +8193 ^16383 -1");
    std::vector<std::string> m0(8192, "0 0"), m1(8192, "0 0");
    m0[0] = "31 8191";
    m0[8191] = "0 1";
    m1[0] = "1 1";
    m1[8191] = "31 8191";
    const std::array<std::string, 2> images = store_images_make(program_store(program));
    EXPECT_EQ(lines_of(images[0]), m0);
    EXPECT_EQ(lines_of(images[1]), m1);

    // With no words, both images hold 8192 lines of "0 0".
    const std::array<std::string, 2> blank = store_images_make(program_store(assembled("")));
    EXPECT_EQ(lines_of(blank[0]), std::vector<std::string>(8192, "0 0"));
    EXPECT_EQ(blank[1], blank[0]);
}

// One complaint for each item with a word past the images, at the item.
TEST(Outputs, StoreImagesRefuseWordsPastThem) {
    EXPECT_TRUE(store_images_check(assembled("^16383 +1")).empty());
    // 16383 is the last word allowed. +2 lands on 16384; the text fills 16385 and 16386 but gets a
    // single complaint, at its column.
    EXPECT_EQ(complaints_of(store_images_check(assembled("^16383 +1 +2 \"AB\""))),
              (std::vector<std::string>{
                  "1:11: word 16384 lies beyond the store images (0 to 16383)",
                  "1:14: word 16385 lies beyond the store images (0 to 16383)",
              }));
}

TEST(Outputs, ListingShowsEverySourceLineWithItsWords) {
    const Program program = assembled(
        "^100        (start)\n"
        "loop: 4 loop\n"
        "      +5 -1\n"
        "\"A\"\n");
    EXPECT_EQ(listing_make(program),
              "address  word     decimal   line  source\n"
              "                               1  ^100        (start)\n"
              "    100  4 100     +32868      2  loop: 4 loop\n"
              "    101  0 5           +5      3        +5 -1\n"
              "    102  /15 8191      -1\n"
              "    103  0 65         +65      4  \"A\"\n");
}

}  // namespace
