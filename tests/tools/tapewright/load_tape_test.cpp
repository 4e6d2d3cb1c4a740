// The load tape row by row: the four rows of a word, the bootstrap, the blocks with their
// checksums, the words loading uses, and reading a tape back or finding its damage.
#include "load_tape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly_support.h"

namespace {

using Rows = std::vector<int>;

// Copies rows from, from + 1, …, from + count - 1 into a Rows so they compare with the int lists
// below; from + count must not pass the tape's end.
Rows rows_of(const TapeRows& tape, std::size_t from, std::size_t count) {
    return Rows(tape.begin() + static_cast<std::ptrdiff_t>(from),
                tape.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Blank rows that open the tape and also close it, as the test of the whole tape checks at both
// ends.
constexpr std::size_t leader = 30;
// Each word takes four rows, so the bootstrap's three words fill 12 rows.
constexpr std::size_t bootstrap_rows = 3 * 4;
// The loader's 46 words are the ones at 8134 to 8179, the range the complaints below refuse.
constexpr std::size_t loader_rows = 46 * 4;
constexpr std::size_t program_start = leader + bootstrap_rows + loader_rows;  // 226

// The rows are the marker 8, then bits 17-14 (0 to 15), bits 13-7 and bits 6-0 (0 to 127 each), so
// 262143 gives 15, 127, 127.
TEST(LoadTape, AWordIsARow8AndThreeRowsOfBits) {
    struct Case {
        int word;
        Rows rows;
    };
    const Case cases[] = {
        {0, {8, 0, 0, 0}},
        {262143, {8, 15, 127, 127}},
        {4 * 8192 + 8179, {8, 2, 63, 115}},  // 4 8179: bits 17-14 are 2, 8179 is 63 × 128 + 115
        {15 * 8192 + 6144, {8, 7, 112, 0}},  // 15 6144: 129024 is 7 × 16384 + 112 × 128
    };
    for (const Case& c : cases) {
        // A fresh tape for each case makes the whole tape exactly the four rows of that word.
        TapeRows tape;
        word_rows_put(tape, c.word);
        EXPECT_EQ(rows_of(tape, 0, tape.size()), c.rows) << c.word;
    }
}

TEST(LoadTape, LeaderBootstrapLoaderBlocksAndEntry) {
    const TapeRows tape = load_tape_make(assembled("^100 < 8 100"));
    // One block of four words (address, count, the word, checksum), the entry block of three
    // words, and the closing leader.
    ASSERT_EQ(tape.size(), program_start + 4 * 4 + 3 * 4 + leader);
    EXPECT_EQ(rows_of(tape, 0, leader), Rows(leader, 0));
    // 0 8179 (B := -46), 8 8182 (read 46 words more), -46 (262098 = 15 × 16384 + 127 × 128 + 82).
    EXPECT_EQ(rows_of(tape, leader, bootstrap_rows),
              (Rows{8, 0, 63, 115, 8, 4, 63, 118, 8, 15, 127, 82}));
    // The loader's first word, at 8134, is the constant 0; its word at 8177 is 8 8136.
    EXPECT_EQ(rows_of(tape, leader + bootstrap_rows, 4), (Rows{8, 0, 0, 0}));
    // Word 43 of the loader: 8 8136 is 73672 = 4 × 16384 + 63 × 128 + 72.
    EXPECT_EQ(rows_of(tape, leader + bootstrap_rows + (8177 - 8134) * 4, 4), (Rows{8, 4, 63, 72}));
    // The block: address 100, minus one, 8 100 (65636), and the checksum 196409, which makes
    // the sum 100 + 262143 + 65636 + 196409 = 2 × 262144. Then the entry: 100, 0, -100.
    EXPECT_EQ(rows_of(tape, program_start, 7 * 4),
              (Rows{8, 0, 0, 100, 8, 15, 127, 127, 8, 4,  0,   100, 8, 11, 126, 57,  //
                    8, 0, 0, 100, 8, 0,  0,   0,   8, 15, 127, 28}));
    // After the block and the entry block, seven words in all, comes the same leader as at the
    // start.
    EXPECT_EQ(rows_of(tape, program_start + 7 * 4, leader), Rows(leader, 0));
}

TEST(LoadTape, BlocksHoldOneRunOfAtMost64Words) {
    // The entry point is 1000, so the entry block holds 1000 even though a later block lies at
    // 2000.
    std::string source = "^1000\n<\n";
    for (int i = 0; i < 70; ++i) source.append("+").append(std::to_string(i + 1)).append("\n");
    source += "^2000 -9\n";
    const TapeRows tape = load_tape_make(assembled(source));
    // Blocks of 64, 6 and 1 words, three words more each, and the entry block.
    EXPECT_EQ(tape.size(), program_start + (67 + 9 + 4 + 3) * 4 + leader);
    // The second block begins at 1064 = 8 × 128 + 40, then minus 6.
    EXPECT_EQ(rows_of(tape, program_start + 67 * 4, 8), (Rows{8, 0, 8, 40, 8, 15, 127, 122}));

    const StoreContents store = load_tape_read(tape);
    EXPECT_EQ(store.entry, 1000);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(store.words[1000 + i], i + 1);
    EXPECT_EQ(store.words[2000], 262144 - 9);
    // 71 is the 70 words and the one at 2000, so no address, count or checksum word is marked as
    // set.
    int set = 0;
    for (bool word_set : store.set) set += word_set;
    EXPECT_EQ(set, 71);
}

TEST(LoadTape, RefusesTheWordsLoadingUses) {
    struct Case {
        std::string source;
        std::vector<std::string> complaints;
    };
    const std::string uses =
        " cannot be loaded from a tape: loading uses word 1 (B), 8134 to 8179 (the bootstrap and "
        "the loader) and 8180 to 8191 (the initial instructions)";
    // The first case uses 0, 2, 8133 and 8192, the words on either side of the refused ranges, and
    // gets no complaint.
    const Case cases[] = {
        {"^0 < +0 ^2 +0 ^8133 +0 ^8192 +0", {}},
        {"^1 +5 ^100 < +0", {"1:4: word 1" + uses}},
        {"^100 < +0 ^8132 \"ABC\"", {"1:17: word 8134" + uses}},  // one complaint for the text
        {"^100 < +0 ^8191 +0 +0", {"1:17: word 8191" + uses}},
        {"+0\n",
         {"2:1: a tape needs an entry point: \"<\" before the word where the program "
          "starts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> complaints;
        for (const Diagnostic& complaint : load_tape_check(assembled(c.source))) {
            complaints.push_back(std::to_string(complaint.at.line) + ":" +
                                 std::to_string(complaint.at.column) + ": " + complaint.message);
        }
        EXPECT_EQ(complaints, c.complaints);
    }
}

TEST(LoadTape, ReadingBackFindsTheDamage) {
    const TapeRows good = load_tape_make(assembled("^100 < 8 100 +7"));
    const StoreContents store = load_tape_read(good);
    EXPECT_EQ(store.entry, 100);
    EXPECT_EQ(store.words[100], 8 * 8192 + 100);
    EXPECT_EQ(store.words[101], 7);
    // Only the words the program stores are marked set; 102 is not.
    EXPECT_TRUE(store.set[100] && store.set[101] && !store.set[102]);

    struct Case {
        const char* what;
        TapeRows tape;
        std::size_t row;
        std::string complaint;
    };
    TapeRows damaged = good;
    // The block's rows hold the address, the count, 8 100 and then 7, so its last row is the
    // block's sixteenth.
    damaged[program_start + 4 * 4 - 1] ^= 1;  // the last row of the word 7
    TapeRows loader_changed = good;
    loader_changed[leader + bootstrap_rows + 3] = 1;  // the loader's constant 0 becomes 1
    const TapeRows text{0, 0, 141, 10, 200, 20};
    const Case cases[] = {
        {"a damaged block", damaged, program_start + 1,
         "the block at 100 fails its checksum: the tape is damaged"},
        {"another loader", loader_changed, leader + bootstrap_rows + 1,
         "the tape does not hold Tapewright's loader"},
        {"a text tape", text, 3, "a word begins with the row 8, not 141"},
        {"a tape cut short", TapeRows(good.begin(), good.begin() + program_start + 6), 227 + 4,
         "the tape ends inside a word"},
        {"no entry block", TapeRows(good.begin(), good.begin() + program_start + 5 * 4), 247,
         "the tape ends before its last block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A read that returns without throwing is itself the failure; a fault is checked for both
        // its row and its text.
        try {
            load_tape_read(c.tape);
            ADD_FAILURE() << "read without a fault";
        } catch (const TAPE_FAULT& fault) {
            EXPECT_EQ(fault.row, c.row);
            EXPECT_EQ(fault.complaint, c.complaint);
        }
    }
}

}  // namespace
