// The disassembler: what it writes for a store laid out by hand, and the round trip store ->
// source -> store, word for word, on many random store images, on random tapes and on the demo
// programs. Also the reading of store images.
#include "disassembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assembly_support.h"
#include "load_tape.h"
#include "outputs.h"

namespace {

StoreContents store_of(const std::vector<std::pair<int, int>>& words) {
    StoreContents store;
    for (const auto& [address, word] : words) {
        store.words[address] = word;
        store.set[address] = true;
    }
    return store;
}

// The two images read back into a store, as the disassembler reads them from files.
StoreContents images_read(const std::array<std::string, 2>& images) {
    StoreContents store;
    for (int image = 0; image < 2; ++image) {
        const std::optional<Diagnostic> complaint = store_image_read(images[image], image, store);
        EXPECT_FALSE(complaint) << complaint->message;
    }
    return store;
}

// Images -> disassembly -> assembly -> images, which must be the same text.
void images_round_trip_expect(const std::array<std::string, 2>& images) {
    const std::string source = store_disassemble(images_read(images));
    const std::array<std::string, 2> again = store_images_make(program_store(assembled(source)));
    EXPECT_EQ(again[0], images[0]);
    EXPECT_EQ(again[1], images[1]);
}

TEST(Disassembler, WritesInstructionsLabelsNumbersAndTexts) {
    // clang-format off
    StoreContents store = store_of({
        {10, 4 * 8192 + 20},                     // loads 20, which is data
        {11, 131072 + 5 * 8192},                 // /5 0
        {12, 9 * 8192 + 11},                     // a jump back: 11 is named
        {13, 8 * 8192 + 13},                     // a jump to itself
        {20, 5},
        {21, 262141},                            // -3, as an instruction /15 8189
        {22, 72}, {23, 201}, {24, 33},           // "HI!" in the 903 code
        {30, 65},                                // one text code alone is no text
        {40, 34}, {41, 10}, {42, 65}, {43, 65},  // a quote, a line end, "AA"
        {8200, 8 * 8192 + 5},                    // a jump to 8197, where nothing is set
    });
    // clang-format on
    store.entry = 10;
    EXPECT_EQ(store_disassemble(store),
              "^10\n"
              "        <\n"
              "        4 20\n"
              "L11:    /5 0\n"
              "        9 L11\n"
              "L13:    8 L13\n"
              "^20\n"
              "        +5\n"
              "        -3\n"
              "        \"HI!\"\n"
              "^30\n"
              "        0 65\n"
              "^40\n"
              "        \"\"\"\n"
              "AA\"\n"
              "^8200\n"
              "        8 5\n");
}

// A store of random words, laid out the way programs are: runs of instructions with jumps
// among them, numbers, texts and zeros, and gaps; or simply every word random.
StoreContents random_store(std::mt19937& random) {
    StoreContents store;
    const bool dense = random() % 4 == 0;
    for (int address = 0; address < image_words;) {
        if (!dense && random() % 3 == 0) {
            address += 1 + static_cast<int>(random() % 300);  // a gap
            continue;
        }
        const int run = 1 + static_cast<int>(random() % (dense ? 16384 : 80));
        for (int i = 0; i < run && address < image_words; ++i, ++address) {
            int word = 0;
            switch (random() % 8) {
                case 0:  // a jump near by, within the module
                    word = (7 + static_cast<int>(random() % 3)) * 8192 +
                           ((address + static_cast<int>(random() % 41) - 20) & 8191);
                    break;
                case 1:  // a text code
                    word = " \n\"AZaz09!~"[random() % 12];
                    word += __builtin_popcount(static_cast<unsigned>(word)) % 2 * 128;
                    break;
                case 2:
                    word = static_cast<int>(random() % 3);
                    break;
                default:
                    word = static_cast<int>(random() % 262144);
            }
            store.words[address] = word;
        }
    }
    return store;
}

TEST(Disassembler, RandomStoreImagesComeBackWordForWord) {
    std::mt19937 random(903920);
    std::string forms;  // what the disassemblies held: labels, texts, numbers, B-modification
    for (int image = 0; image < 100; ++image) {
        SCOPED_TRACE(testing::Message() << "image " << image);
        const std::array<std::string, 2> images = store_images_make(random_store(random).words);
        images_round_trip_expect(images);
        if (HasFailure()) return;
        const std::string source = store_disassemble(images_read(images));
        for (const char* form : {"L", "\"", "-", "/"}) {
            if (source.find(form) != std::string::npos && forms.find(form) == std::string::npos) {
                forms += form;
            }
        }
    }
    std::sort(forms.begin(), forms.end());
    EXPECT_EQ(forms, "\"-/L");
}

// A tape sets zeros too, and has an entry point; the tape made again is the same tape.
TEST(Disassembler, RandomTapesComeBackRowForRow) {
    std::mt19937 random(1963);
    for (int tape_number = 0; tape_number < 10; ++tape_number) {
        SCOPED_TRACE(testing::Message() << "tape " << tape_number);
        StoreContents store = random_store(random);
        Program program;
        for (int address = 0; address < image_words; ++address) {
            if (used_by_loading(address) || random() % 5 == 0) continue;
            program.words.push_back({address, store.words[address], WordKind::number, {}});
        }
        program.entry = program.words[random() % program.words.size()].address;
        const TapeRows tape = load_tape_make(program);
        const std::string source = store_disassemble(load_tape_read(tape));
        EXPECT_TRUE(load_tape_make(assembled(source)) == tape);
    }
}

TEST(Disassembler, DemoProgramsComeBack) {
    std::ifstream greeting_file(std::string(DEMO_DIR) + "/greeting/greeting.tw");
    std::stringstream greeting;
    greeting << greeting_file.rdbuf();
    const Program program = assembled(greeting.str());
    ASSERT_FALSE(program.words.empty());
    images_round_trip_expect(store_images_make(program_store(program)));
    const TapeRows tape = load_tape_make(program);
    EXPECT_TRUE(load_tape_make(assembled(store_disassemble(load_tape_read(tape)))) == tape);

    // The plotter demo deposits its words with amend lines, which are Tapewright source as
    // they stand: the lines from "^8" up to the JUMP.
    std::ifstream plotter_file(std::string(DEMO_DIR) + "/plotter/ElliottIn.dat");
    std::string amend_lines, line;
    bool amending = false;
    while (std::getline(plotter_file, line)) {
        amending = (amending || line.rfind("^8", 0) == 0) && line.rfind("JUMP", 0) != 0;
        if (amending) amend_lines += line + "\n";
    }
    const Program plotter = assembled(amend_lines);
    EXPECT_EQ(plotter.words.size(), 36u);  // 26 instructions from 8, 5 steps, 5 counts
    images_round_trip_expect(store_images_make(program_store(plotter)));
}

TEST(StoreImages, ReadingRefusesWhatIsNotAWord) {
    std::string valid;
    for (int i = 0; i < 8192; ++i) valid += "0 0\n";
    struct Case {
        std::string text;
        std::string complaint;  // empty: read
    };
    const Case cases[] = {
        {valid, ""},
        {"+31 -0 0 8191 " + valid.substr(8), ""},
        {"0 x\n", "1:3: \"x\" is not a number"},
        {"0 0\n32 0\n", "2:1: \"32\" is not a word's top (0 to 31)"},
        {"0 8192", "1:3: \"8192\" is not a word's bot (0 to 8191)"},
        {"0 -1", "1:3: \"-1\" is not a word's bot (0 to 8191)"},
        {"0 0\n1 2\n", "3:1: holds 4 numbers; a store image holds 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        StoreContents store;
        const std::optional<Diagnostic> complaint = store_image_read(c.text, 1, store);
        EXPECT_EQ(complaint ? std::to_string(complaint->at.line) + ":" +
                                  std::to_string(complaint->at.column) + ": " + complaint->message
                            : "",
                  c.complaint);
    }
    StoreContents store;
    ASSERT_FALSE(store_image_read("+31 -0 0 8191 " + valid.substr(8), 1, store));
    EXPECT_EQ(store.words[8192], 31 * 8192);
    EXPECT_TRUE(store.set[8192]);
    EXPECT_EQ(store.words[8193], 8191);
    EXPECT_FALSE(store.set[8194]);
}

}  // namespace
