// Encoding and the command line through the library. Every expected row is worked out by hand
// from the codes: 903 rows are ASCII with 128 added for an odd count of holes; 920 rows are the
// 7-bit code c as (c / 16) * 32 + c % 16, with 16 added for an odd count of holes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "quillpunch.h"
#include "scratch_folder.h"

namespace {

// Each case gives a whole tape in this order: the leader of blank rows, then a line end before the
// text, then the text. Each line feed in the text becomes the code's line end: 141 10 in 903, 18
// in 920. Next comes the halt code (20 in 903, 156 in 920) unless it is turned off, then the same
// leader again. A last line without a line feed gets none added. A carriage return before a line
// feed is dropped.
TEST(TapePunch, WholeTapesPunchedByHand) {
    struct Case {
        const char* what;
        std::string text;
        PunchOptions options;
        Rows tape;
    };
    // Default-constructed options; the first case shows they mean the 903 code, 30 rows of leader
    // and a halt code.
    const PunchOptions defaults;
    // In 903, 'C' is 67 with three holes and becomes 195, and space 32 becomes 160. In 920 the
    // halt code 76 is 4 * 32 + 12 = 140, with three holes, so 16 is added: 156.
    const Case cases[] = {
        {"903 AB and line end, default leader", "AB\n", defaults,
         blank_rows(30) + Rows{141, 10, 65, 66, 141, 10, 20} + blank_rows(30)},
        {"920 AB and line end, default leader", "AB\n", options_of(TapeCode::flexowriter, 30),
         blank_rows(30) + Rows{18, 65, 66, 18, 156} + blank_rows(30)},
        {"903 last line without a line end", "AB", options_of(TapeCode::teletype, 2),
         Rows{0, 0, 141, 10, 65, 66, 20, 0, 0}},
        {"920 last line without a line end", "C\nD", options_of(TapeCode::flexowriter, 1),
         Rows{0, 18, 83, 18, 68, 156, 0}},
        {"903 CR LF text punches as LF text", "A\r\nB\r\n", options_of(TapeCode::teletype, 0),
         Rows{141, 10, 65, 141, 10, 66, 141, 10, 20}},
        {"920 CR LF text punches as LF text", "A\r\n\r\n", options_of(TapeCode::flexowriter, 0),
         Rows{18, 65, 18, 18, 156}},
        {"903 tab, odd and even letters, space, digit, bar", "\tC 1|\n",
         options_of(TapeCode::teletype, 0), Rows{141, 10, 9, 195, 160, 177, 252, 141, 10, 20}},
        {"903 empty text: line end and halt only", "", options_of(TapeCode::teletype, 1),
         Rows{0, 141, 10, 20, 0}},
        {"920 empty text: line end and halt only", "", options_of(TapeCode::flexowriter, 1),
         Rows{0, 18, 156, 0}},
        {"903 no halt", "A", options_of(TapeCode::teletype, 0, false), Rows{141, 10, 65}},
        {"920 no halt, leader kept", "", options_of(TapeCode::flexowriter, 3, false),
         Rows{0, 0, 0, 18, 0, 0, 0}},
        {"920 blank lines", "\n\n", options_of(TapeCode::flexowriter, 0), Rows{18, 18, 18, 156}},
    };
    // The whole Rows value is compared, so any stray or missing row fails the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tape_punch(c.text, c.options), c.tape);
    }
}

// The rows each character of text takes in each code.
TEST(TapePunch, CharacterRows) {
    struct Case {
        char character;
        Rows teletype;
        Rows flexowriter;
    };
    // clang-format off
    const Case cases[] = {
        {' ',  {160}, {144}},
        {'A',  {65},  {65}},
        {'C',  {195}, {83}},
        {'Z',  {90},  {106}},
        {'a',  {225}, {209}},
        {'z',  {250}, {250}},
        {'0',  {48},  {48}},
        {'1',  {177}, {33}},
        {'(',  {40},  {24}},
        {';',  {187}, {80}},
        {'=',  {189}, {60}},
        {'.',  {46},  {63}},
        {'[',  {219}, {184}},
        {'%',  {165}, {175}},
        {'~',  {126}, {190}},
        {'\t', {9},   {20}},
        // "?" is code 90 in the 920 table, not its second entry 96 nor the pair "|" "2".
        {'?',  {63},  {170}},
        // "#" is its own entry, code 11, not the pair "|" "=".
        {'#',  {163}, {27}},
        // Only pairs in the 920 code: the prefix "|" (code 62, row 126) and a second character.
        {'!',  {33},  {126, 63}},    // "|" "."
        {'"',  {34},  {126, 190}},   // "|" "~"
        {'$',  {36},  {126, 99}},    // "|" "S"
        {'\'', {39},  {126, 187}},   // "|" "<"
        {'@',  {192}, {126, 209}},   // "|" "a"
        {'\\', {92},  {126, 15}},    // "|" "/"
        {'`',  {96},  {126, 172}},   // "|" ">"
        {'{',  {123}, {126, 54}},    // "|" "6"
        {'}',  {125}, {126, 57}},    // "|" "9"
        {'|',  {252}, {126, 144}},   // "|" space
        {'_',  {95},  {238, 144}},   // "_" (code 126) space
    };
    // clang-format on
    for (const Case& c : cases) {
        // 'C' in 920 is code 35: 2 * 32 + 3 = 67 has three holes, so 16 is added for 83. The bar
        // prefix, code 62, is 3 * 32 + 14 = 110 with five holes, so it becomes 126.
        SCOPED_TRACE(testing::Message() << "character '" << c.character << "'");
        const std::string text(1, c.character);
        // No leader and no halt, so a 903 tape is its leading carriage return and line feed (141
        // 10) and then the character's rows.
        EXPECT_EQ(tape_punch(text, options_of(TapeCode::teletype, 0, false)),
                  (Rows{141, 10} + c.teletype));
        // In 920 the leading line end is the single row 18.
        EXPECT_EQ(tape_punch(text, options_of(TapeCode::flexowriter, 0, false)),
                  (Rows{18} + c.flexowriter));
    }
}

// Covers tab, line feed and every printable ASCII character in both codes. Each row must have an
// even count of holes and must not be blank, so no character can be punched as leader.
TEST(TapePunch, EveryRowOfEveryCharacterHasEvenParity) {
    std::string text = "\t\n";
    // c stops after the increment past '~' (126) to 127, so the loop ends without wrapping.
    for (char c = ' '; c <= '~'; ++c) text += c;
    for (TapeCode code : {TapeCode::teletype, TapeCode::flexowriter}) {
        const Rows tape = tape_punch(text, options_of(code, 0));
        // Each character takes one or two rows, and the line ends and halt code are there too.
        EXPECT_GE(tape.size(), text.size() + 2);
        for (std::size_t i = 0; i < tape.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i << " is " << int{tape[i]});
            EXPECT_EQ(std::popcount(unsigned{tape[i]}) % 2, 0);
            EXPECT_NE(tape[i], 0);  // no character is blank tape
        }
    }
}

// Each refusal carries the 1-based line and column of the first character that cannot be punched,
// counted in characters, not bytes. The two-byte é after six letters is column 7. Printable
// characters are quoted with their code point; controls, C1 controls and the byte order mark are
// given by code point only. Bad UTF-8 names the first byte of the bad sequence.
TEST(TapePunch, RefusesWhatTheCodeCannotCarry) {
    struct Case {
        const char* what;
        std::string text;
        TapeCode code;
        std::int64_t line;
        std::int64_t column;
        std::string complaint;
    };
    const TapeCode teletype = TapeCode::teletype;
    const TapeCode flexowriter = TapeCode::flexowriter;
    // A carriage return is refused unless a line feed follows it. A CR LF pair counts as one line
    // end, and a tab or a 920 pair counts as one column.
    const Case cases[] = {
        {"accented letter", "one\ntwo\nabcdef\xC3\xA9", teletype, 3, 7,
         "\"\xC3\xA9\" (U+00E9) cannot be punched in the 903 code"},
        {"accented letter in 920", "\xC3\xA9", flexowriter, 1, 1,
         "\"\xC3\xA9\" (U+00E9) cannot be punched in the 920 code"},
        {"four-byte character", "ok \xF0\x9F\x98\x80", teletype, 1, 4,
         "\"\xF0\x9F\x98\x80\" (U+1F600) cannot be punched in the 903 code"},
        {"bell is shown by number only", "A\aB", flexowriter, 1, 2,
         "U+0007 cannot be punched in the 920 code"},
        {"delete", "\x7F", teletype, 1, 1, "U+007F cannot be punched in the 903 code"},
        {"NUL", std::string("A\0", 2), teletype, 1, 2, "U+0000 cannot be punched in the 903 code"},
        {"the halt code itself", "A\x14", flexowriter, 1, 2,
         "U+0014 cannot be punched in the 920 code"},
        {"form feed", "\n\f", teletype, 2, 1, "U+000C cannot be punched in the 903 code"},
        {"C1 control shown by number", "\xC2\x85", teletype, 1, 1,
         "U+0085 cannot be punched in the 903 code"},
        {"byte order mark shown by number",
         "\xEF\xBB\xBF"
         "A",
         teletype, 1, 1, "U+FEFF cannot be punched in the 903 code"},
        {"carriage return alone", "A\rB\n", teletype, 1, 2,
         "U+000D cannot be punched in the 903 code"},
        {"carriage return at the end of the text", "AB\r", flexowriter, 1, 3,
         "U+000D cannot be punched in the 920 code"},
        {"first of two carriage returns", "A\r\r\n", teletype, 1, 2,
         "U+000D cannot be punched in the 903 code"},
        {"a CR LF line end counts one line", "A\r\nB\a", teletype, 2, 2,
         "U+0007 cannot be punched in the 903 code"},
        {"a tab counts one column", "\t\t\a", flexowriter, 1, 3,
         "U+0007 cannot be punched in the 920 code"},
        {"a 920 pair counts one column", "!|\a", flexowriter, 1, 3,
         "U+0007 cannot be punched in the 920 code"},
        {"byte that is never UTF-8", "AB\n\xFF", teletype, 2, 1, "byte 0xFF is not valid UTF-8"},
        {"lone continuation byte", "\x80", flexowriter, 1, 1, "byte 0x80 is not valid UTF-8"},
        {"sequence cut short by the end", "A\xC3", teletype, 1, 2, "byte 0xC3 is not valid UTF-8"},
        {"sequence cut short by ASCII", "\xE2\x82Z", teletype, 1, 1,
         "byte 0xE2 is not valid UTF-8"},
        {"overlong slash", "\xC0\xAF", teletype, 1, 1, "byte 0xC0 is not valid UTF-8"},
        {"overlong three-byte form", "\xE0\x80\xAF", teletype, 1, 1,
         "byte 0xE0 is not valid UTF-8"},
        {"surrogate", "\xED\xA0\x80", teletype, 1, 1, "byte 0xED is not valid UTF-8"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", teletype, 1, 1, "byte 0xF4 is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The 30 leader rows do not shift the reported positions; they are counted within the
            // text only.
            tape_punch(c.text, options_of(c.code, 30));
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "the text was punched";
        } catch (const UNPUNCHABLE_TEXT& failure) {
            EXPECT_EQ(failure.line, c.line);
            EXPECT_EQ(failure.column, c.column);
            EXPECT_EQ(failure.complaint, c.complaint);
        }
    }
}

// The command line as the program reads it, with what it printed on each stream.
struct ReadCommandLine {
    CommandLine command_line;
    std::string out, err;
};

// Captures what command_line_get prints by handing it two POSIX open_memstream streams in place of
// the real ones.
ReadCommandLine command_line_read(const std::vector<std::string>& arguments) {
    char* out_text = nullptr;
    char* err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    // The arguments leave out the program name: each vector starts at the first option.
    ReadCommandLine read{command_line_get(arguments, out, err), "", ""};
    // The buffer pointer and size are settled once each stream is closed, so both are closed
    // before the text is copied out.
    std::fclose(out);
    std::fclose(err);
    read.out.assign(out_text, out_size);
    read.err.assign(err_text, err_size);
    // open_memstream buffers belong to the caller and are released with free.
    std::free(out_text);
    std::free(err_text);
    return read;
}

// Options are read left to right, and a later one of the same kind replaces an earlier one: --code
// 920 then --code 903 ends as 903. With none given the code is 903, the leader 30 rows and the
// halt code on. 007 reads as 7, and 10000 is still accepted.
TEST(CommandLine, ReadsOptionsLeftToRight) {
    struct Case {
        std::vector<std::string> arguments;
        TapeCode code;
        int leader;
        bool halt;
    };
    const TapeCode teletype = TapeCode::teletype;
    const TapeCode flexowriter = TapeCode::flexowriter;
    const Case cases[] = {
        {{}, teletype, 30, true},
        {{"--code", "920"}, flexowriter, 30, true},
        {{"--code=920"}, flexowriter, 30, true},
        {{"--code", "903"}, teletype, 30, true},
        {{"--code", "920", "--code", "903"}, teletype, 30, true},
        {{"--leader", "0"}, teletype, 0, true},
        {{"--leader", "10000"}, teletype, 10000, true},
        {{"--leader", "007"}, teletype, 7, true},
        {{"--no-halt"}, teletype, 30, false},
        {{"--no-halt", "--leader", "5", "--code", "920"}, flexowriter, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ReadCommandLine read = command_line_read(c.arguments);
        // No exit status means the program goes on to punch.
        EXPECT_FALSE(read.command_line.exit_status.has_value());
        EXPECT_EQ(read.command_line.options.code, c.code);
        EXPECT_EQ(read.command_line.options.leader, c.leader);
        EXPECT_EQ(read.command_line.options.halt, c.halt);
        EXPECT_EQ(read.out + read.err, "");
    }
}

// --help or --version ends reading at once with status 0, so an unknown option after it is never
// seen; the reverse order is refused in the next test.
TEST(CommandLine, HelpAndVersionEndTheProgramAtOnce) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--help"}, {"--no-halt", "--help", "--no-such-option"}, {"--version"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ReadCommandLine read = command_line_read(arguments);
        EXPECT_EQ(read.command_line.exit_status, 0);
        EXPECT_EQ(read.err, "");
    }
    EXPECT_EQ(command_line_read({"--version"}).out, "Quillpunch " + std::string(project_version) + "\n");
}

// Every refusal gives status 2 and prints nothing on standard output. Standard error gets the
// program name, the complaint and the usage line.
TEST(CommandLine, RefusesWhatItCannotRead) {
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // Only a bare run of decimal digits from 0 to 10000 is taken. A sign, a space, an empty value,
    // hexadecimal or a number too large for any integer all get this one message, quoting the
    // value given.
    const std::string leader_range = "--leader wants a number of rows from 0 to 10000, not ";
    const Case cases[] = {
        {{"--code", "904"}, "--code wants 903 or 920, not \"904\""},
        {{"--code", "920x"}, "--code wants 903 or 920, not \"920x\""},
        {{"--code"}, "option --code needs a value"},
        {{"--leader"}, "option --leader needs a value"},
        {{"--no-halt=1"}, "option --no-halt=1 takes no value"},
        {{"--leader", "-1"}, leader_range + "\"-1\""},
        {{"--leader", "+5"}, leader_range + "\"+5\""},
        {{"--leader", " 5"}, leader_range + "\" 5\""},
        {{"--leader", "5 "}, leader_range + "\"5 \""},
        {{"--leader", ""}, leader_range + "\"\""},
        {{"--leader", "ten"}, leader_range + "\"ten\""},
        {{"--leader", "0x10"}, leader_range + "\"0x10\""},
        {{"--leader", "10001"}, leader_range + "\"10001\""},
        {{"--leader", "99999999999999999999"}, leader_range + "\"99999999999999999999\""},
        {{"--fast"}, "unknown option \"--fast\""},
        {{"-h"}, "unknown option \"-h\""},
        {{"--no-such-option", "--help"}, "unknown option \"--no-such-option\""},
        {{"text.txt"}, "unexpected argument \"text.txt\"; the text comes on standard input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ReadCommandLine read = command_line_read(c.arguments);
        EXPECT_EQ(read.command_line.exit_status, 2);
        EXPECT_EQ(read.out, "");
        EXPECT_EQ(read.err, "Quillpunch: " + c.complaint +
                                "\nusage: Quillpunch [--code 903|920] [--leader N] [--no-halt] "
                                "< text > tape\n");
    }
}

}  // namespace
