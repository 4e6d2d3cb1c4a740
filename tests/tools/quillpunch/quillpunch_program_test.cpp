// The real Quillpunch program: text on standard input, the tape on standard output, the exit
// status and what it says on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

// The usage text that a bad command line gets on standard error after its reason, and that --help
// puts first on standard output.
const std::string usage_line =
    "usage: Quillpunch [--code 903|920] [--leader N] [--no-halt] < text > tape\n";

// Runs the built program through the scratch folder, catching standard output rather than sending
// it to a file.
class QuillpunchProgram : public ScratchFolder {
   protected:
    ProgramRun quillpunch(const std::vector<std::string>& arguments, const std::string& text) {
        return run(QUILLPUNCH_PATH, arguments, text);
    }
};

TEST_F(QuillpunchProgram, PunchesTheTextOnStandardOutput) {
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
        Rows tape;
    };
    // By default the tape is 30 blank rows, the framed text, then 30 blank rows again; --leader
    // sets both blank runs, as the 2-row case shows. In 920, "!" takes the two rows 126 and 63,
    // and --no-halt drops the 156 that the other 920 tape ends with. With leader 0 and no text
    // only the rows 141, 10, 20 remain.
    const Case cases[] = {
        {{}, "AB\n", blank_rows(30) + Rows{141, 10, 65, 66, 141, 10, 20} + blank_rows(30)},
        {{"--code", "920"}, "AB\n", blank_rows(30) + Rows{18, 65, 66, 18, 156} + blank_rows(30)},
        {{"--code", "920", "--leader", "2", "--no-halt"}, "A!", Rows{0, 0, 18, 65, 126, 63, 0, 0}},
        {{"--leader", "0"}, "", Rows{141, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProgramRun result = quillpunch(c.arguments, c.text);
        // Every case must succeed silently: exit 0 and an empty standard error.
        EXPECT_EQ(result.status, 0);
        // Rows are compared as raw bytes, one byte for each row.
        EXPECT_EQ(result.out, std::string(c.tape.begin(), c.tape.end()));
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(QuillpunchProgram, HelpGoesToStandardOutputAndPunchesNothing) {
    // Text is given on input, yet the output must still begin with the usage line rather than with
    // tape rows.
    const ProgramRun result = quillpunch({"--help"}, "AB\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.substr(0, usage_line.size()), usage_line);
    // Each option must start an indented help line: a line break, two spaces, then the option as
    // the usage writes it.
    for (const char* option : {"--code 903|920", "--leader N", "--no-halt", "--help"}) {
        EXPECT_NE(result.out.find(std::string("\n  ") + option), std::string::npos) << option;
    }
    EXPECT_EQ(result.err, "");
}

TEST_F(QuillpunchProgram, BadCommandLineExitsTwoWithTheUsage) {
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;  // the first line on standard error
    };
    // 4294967326 is 2^32 + 30: a reading that wrapped it into 32 bits would get the default leader
    // of 30 instead of a refusal. A file name is refused too, since the text is read only from
    // standard input.
    const Case cases[] = {
        {{"--fast"}, "Quillpunch: unknown option \"--fast\"\n"},
        {{"--code", "904"}, "Quillpunch: --code wants 903 or 920, not \"904\"\n"},
        {{"--leader", "-1"},
         "Quillpunch: --leader wants a number of rows from 0 to 10000, not \"-1\"\n"},
        {{"--leader", "many"},
         "Quillpunch: --leader wants a number of rows from 0 to 10000, not \"many\"\n"},
        {{"--leader", "4294967326"},
         "Quillpunch: --leader wants a number of rows from 0 to 10000, not \"4294967326\"\n"},
        {{"--code", "920", "--leader"}, "Quillpunch: option --leader needs a value\n"},
        {{"text.txt"},
         "Quillpunch: unexpected argument \"text.txt\"; the text comes on standard input\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProgramRun result = quillpunch(c.arguments, "AB\n");
        // The valid text on input shows that the exit comes from the command line alone; nothing
        // is punched and the usage follows the reason.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.reason + usage_line);
    }
}

// Faults near the end of a long text show that nothing is written before all of it is read.
TEST_F(QuillpunchProgram, UnpunchableTextExitsOneAndWritesNoTape) {
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
        std::string err;
    };
    // A line of 100000 characters puts each late fault at column 100001, far into the input, so an
    // empty standard output shows that no row was written early.
    const std::string long_text(100000, 'x');
    // Columns count characters, so "é" is column 7 after "abcdef"; a byte that is not UTF-8 is
    // named as a byte, not as a character. A lone carriage return is refused even with --no-halt.
    const Case cases[] = {
        {{},
         "one\ntwo\nabcdef\xC3\xA9\n",
         "Quillpunch: line 3, column 7: \"\xC3\xA9\" (U+00E9) cannot be punched in the 903 code\n"},
        {{"--code", "920"},
         long_text + "\n" + long_text + "\a",
         "Quillpunch: line 2, column 100001: U+0007 cannot be punched in the 920 code\n"},
        {{"--no-halt"},
         long_text + "\r",
         "Quillpunch: line 1, column 100001: U+000D cannot be punched in the 903 code\n"},
        {{"--leader", "0"},
         "ok\n\xFF",
         "Quillpunch: line 2, column 1: byte 0xFF is not valid UTF-8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ProgramRun result = quillpunch(c.arguments, c.text);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(QuillpunchProgram, TapeThatCannotBeWrittenExitsOne) {
    // /dev/full refuses every write, so sending standard output there makes writing the tape fail;
    // where the device is absent the test is skipped.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
    const ProgramRun result = run(QUILLPUNCH_PATH, {}, "AB\n", "/dev/full");
    EXPECT_EQ(result.status, 1);
    // Only the status and the message are checked, since standard output is the device and is not
    // caught.
    EXPECT_EQ(result.err, "Quillpunch: cannot write the tape\n");
}

}  // namespace
