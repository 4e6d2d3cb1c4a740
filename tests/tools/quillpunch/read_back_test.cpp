// Punched tapes read back by the real Lumtrace, which must find exactly the text again, and by the
// real Vellumscan, whose picture must begin at the tape's first row after the leader.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quillpunch.h"
#include "scratch_folder.h"

namespace {

const std::string halt_line = "<! Halt Code !>\n";
const std::string clean_summary =
    "<! 0 Files Ignored & 1 Files Scanned !>\n"
    "<! 0 Parity Errors & 0 Other Problems !>\n";

std::string code_line(TapeCode code) {
    return code == TapeCode::teletype ? "<! 903 TeleType Code !>\n"
                                      : "<! 920 FlexoWriter Code !>\n";
}

// Random lines of the characters both codes carry: the printing characters, space and tab. A
// line never ends in a space or tab, which Lumtrace does not show, and a tab never directly
// follows a space, since Lumtrace drops spaces before a tab and would start the tab from an
// earlier column. Drawn with `random() % n` so that the texts are the same with any library.
std::vector<std::string> random_lines(std::mt19937& random) {
    std::vector<std::string> lines(1 + random() % 12);
    for (std::string& line : lines) {
        const std::size_t length = random() % 60;
        while (line.size() < length) {
            const unsigned pick = random() % 100;
            if (pick < 6 && (line.empty() || line.back() != ' ')) {
                line += '\t';
            } else if (pick < 20) {
                line += ' ';
            } else {
                line += static_cast<char>('!' + random() % 94);  // "!" to "~"
            }
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    }
    return lines;
}

// The line as Lumtrace shows it: each tab becomes spaces up to the next tab stop, the stops
// being at columns 11, 17, 27, 37 and on every ten.
std::string with_tabs_spread(const std::string& line) {
    std::string shown;
    for (char c : line) {
        if (c != '\t') {
            shown += c;
            continue;
        }
        const std::size_t column = shown.size() + 1;
        std::size_t stop = 11;
        while (stop <= column) stop = stop == 11 ? 17 : stop + 10;
        shown.append(stop - column, ' ');
    }
    return shown;
}

class ReadBack : public ScratchFolder {
   protected:
    // Lumtrace's text for one tape, less the file name line, which is checked here.
    std::string lumtrace_text(const Rows& tape) {
        file_write("t.tap", tape);
        const ProgramRun lumtrace = run(LUMTRACE_PATH, {}, path("t.tap") + "\n");
        EXPECT_EQ(lumtrace.status, 0);
        EXPECT_EQ(lumtrace.err, "");
        const std::string name_line = "<! File Name \"" + path("t.tap") + "\" !>\n";
        EXPECT_EQ(lumtrace.out.substr(0, name_line.size()), name_line);
        return lumtrace.out.substr(std::min(name_line.size(), lumtrace.out.size()));
    }

    // Vellumscan's four picture lines for one tape, cut to their first `width` columns.
    std::vector<std::string> vellumscan_picture(const Rows& tape, std::size_t width) {
        file_write("t.tap", tape);
        const ProgramRun vellumscan = run(VELLUMSCAN_PATH, {}, path("t.tap") + "\n");
        EXPECT_EQ(vellumscan.status, 0);
        EXPECT_EQ(vellumscan.err, "");
        std::istringstream out(vellumscan.out);
        std::string line;
        std::getline(out, line);
        EXPECT_EQ(line, "File Name \"" + path("t.tap") + "\"");
        std::vector<std::string> picture;
        for (int i = 0; i < 4 && std::getline(out, line); ++i) {
            EXPECT_EQ(line.size(), 253u);
            picture.push_back(line.substr(0, width));
        }
        return picture;
    }
};

TEST_F(ReadBack, LumtraceFindsRandomTextsAgain) {
    std::mt19937 random(920903);
    for (TapeCode code : {TapeCode::teletype, TapeCode::flexowriter}) {
        for (int text_number = 0; text_number < 25; ++text_number) {
            const std::vector<std::string> lines = random_lines(random);
            std::string text;
            std::string shown;
            for (const std::string& line : lines) {
                text += line + "\n";
                shown += with_tabs_spread(line) + "\n";
            }
            SCOPED_TRACE(testing::Message()
                         << "code " << (code == TapeCode::teletype ? 903 : 920) << ", text:\n"
                         << text);
            EXPECT_EQ(lumtrace_text(tape_punch(text, options_of(code, 30))),
                      code_line(code) + "\n" + shown + halt_line + clean_summary);
        }
    }
}

// The framing as Lumtrace reports it: the halt code after the last line, or missing with
// --no-halt; a last line without a line end runs into the halt code.
TEST_F(ReadBack, LumtraceSeesTheFraming) {
    struct Case {
        const char* what;
        std::string text;
        PunchOptions options;
        std::string shown;
    };
    const std::string no_halt_summary =
        "<! Final Character Not Halt Code !>\n"
        "<! 0 Halt Codes !>\n"
        "<! 0 Files Ignored & 1 Files Scanned !>\n"
        "<! 0 Parity Errors & 2 Other Problems !>\n";
    const Case cases[] = {
        {"903 text without a final line end", "one\ntwo", options_of(TapeCode::teletype, 30),
         code_line(TapeCode::teletype) + "\none\ntwo" + halt_line + clean_summary},
        {"920 text without a final line end", "one\ntwo", options_of(TapeCode::flexowriter, 30),
         code_line(TapeCode::flexowriter) + "\none\ntwo" + halt_line + clean_summary},
        {"903 no halt", "A|B\n", options_of(TapeCode::teletype, 5, false),
         code_line(TapeCode::teletype) + "\nA|B\n" + no_halt_summary},
        {"920 no halt", "A|B\n", options_of(TapeCode::flexowriter, 0, false),
         code_line(TapeCode::flexowriter) + "\nA|B\n" + no_halt_summary},
        {"920 empty text", "", options_of(TapeCode::flexowriter, 30),
         code_line(TapeCode::flexowriter) + "\n" + halt_line + clean_summary},
        {"CR LF text", "x\r\ny\r\n", options_of(TapeCode::teletype, 30),
         code_line(TapeCode::teletype) + "\nx\ny\n" + halt_line + clean_summary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lumtrace_text(tape_punch(c.text, c.options)), c.shown);
    }
}

// Each picture column, top to bottom, shows bit values 1 and 2, 4 and 8, 16 and 32, 64 and 128:
// "'" the lower hole of the pair, "." the higher, ":" both, space (or "-" on the second line)
// neither.
TEST_F(ReadBack, VellumscanPictureStartsAfterTheLeader) {
    struct Case {
        const char* what;
        PunchOptions options;
        std::vector<std::string> columns;  // the first columns of the picture, each top to bottom
    };
    const Case cases[] = {
        {"903, default leader",
         PunchOptions{},
         // 141, 10, 65, 66, 141, 10, 20, then blank trailer
         {"': .", "..  ", "'- '", ".- '", "': .", "..  ", " '' ", " -  ", " -  "}},
        {"920, leader longer than the picture",
         options_of(TapeCode::flexowriter, 300),
         // 18, 65, 66, 18, 156, then blank trailer
         {".-' ", "'- '", ".- '", ".-' ", " :'.", " -  "}},
        {"903, no leader",
         options_of(TapeCode::teletype, 0),
         {"': .", "..  ", "'- '", ".- '", "': .", "..  ", " '' ", " -  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected(4);
        for (const std::string& column : c.columns) {
            for (std::size_t line = 0; line < 4; ++line) expected[line] += column[line];
        }
        EXPECT_EQ(vellumscan_picture(tape_punch("AB\n", c.options), c.columns.size()), expected);
    }
}

}  // namespace
