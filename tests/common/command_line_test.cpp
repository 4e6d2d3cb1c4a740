// Every program answers --help and --version on standard output with status 0, and refuses an
// option it does not know with one line on standard error, its usage line and status 2, having
// done nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "fixture.h"

namespace {

// One program under test. Its name begins every complaint and the version line, its path is what
// gets run, and its usage line must open the help text and follow each complaint.
struct Program {
    const char* name;
    const char* path;
    const char* usage;  // the usage line
};

// Entries 1 and 2 are the tools that the last test picks by position, so reordering this table
// changes which programs that test covers.
const Program programs[] = {
    {"Quenmark-NT", QUENMARK_PATH, "usage: Quenmark-NT [OPTION...]"},
    {"Lumtrace", LUMTRACE_PATH, "usage: Lumtrace [TAPE...]"},
    {"Vellumscan", VELLUMSCAN_PATH, "usage: Vellumscan [TAPE...]"},
    {"Quillpunch", QUILLPUNCH_PATH,
     "usage: Quillpunch [--code 903|920] [--leader N] [--no-halt] < text > tape"},
    {"Tapewright", TAPEWRIGHT_PATH,
     "usage: Tapewright [--commands FILE] [--jump] [--images FOLDER] [--tape FILE] "
     "[--listing FILE] [SOURCE]\n"
     "       Tapewright --disassemble [FOLDER | TAPE]"},
};

// Runs the program in the scratch folder with empty standard input, so whatever it reads must come
// from its arguments.
fixture::RunResult run(const Program& program, const std::vector<std::string>& arguments,
                       const fixture::ScratchDirectory& folder) {
    return fixture::program_run(program.path, arguments, folder.path(), "", 20);
}

TEST(CommandLine, HelpAndVersionOnStandardOutput) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        fixture::ScratchDirectory folder;
        const fixture::RunResult help = run(program, {"--help"}, folder);
        EXPECT_EQ(help.status, 0);
        // Compares only the usage line and its newline. For Lumtrace that is the first 26
        // characters (25 of usage plus "\n"), so the rest of the help text may change freely.
        EXPECT_EQ(help.out.substr(0, std::string(program.usage).size() + 1),
                  std::string(program.usage) + "\n");
        // Each option must start a line, indented by two spaces and followed by a space, so a
        // mention elsewhere in the text does not count.
        EXPECT_NE(help.out.find("\n  --help "), std::string::npos);
        EXPECT_NE(help.out.find("\n  --version "), std::string::npos);
        EXPECT_EQ(help.err, "");

        const fixture::RunResult version = run(program, {"--version"}, folder);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(program.name) + " " + project_version + "\n");
        EXPECT_EQ(version.err, "");
        // Answering touched no file: the simulator did not start, the tools read no tape.
        EXPECT_TRUE(fixture::directory_snapshot(folder.path()).empty());
    }
}

TEST(CommandLine, UnknownOptionsAndStrayValuesAreUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // "--version=2" checks that an option taking no value refuses an attached "=" value with its
    // own complaint instead of calling the option unknown.
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-z"}, "unknown option \"-z\""},
        {{"--version=2"}, "option --version=2 takes no value"},
    };
    for (const Program& program : programs) {
        for (const Case& c : cases) {
            // The trace names both the program and the argument, so a failure shows which of the
            // fifteen combinations broke.
            SCOPED_TRACE(std::string(program.name) + " " + c.arguments.front());
            fixture::ScratchDirectory folder;
            const fixture::RunResult refused = run(program, c.arguments, folder);
            EXPECT_EQ(refused.status, 2);
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.err,
                      std::string(program.name) + ": " + c.complaint + "\n" + program.usage + "\n");
        }
    }
}

TEST(CommandLine, HelpThatCannotBeWrittenFails) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        fixture::ScratchDirectory folder;
        // The quotes keep the path one shell word. Every write to /dev/full fails, so the program
        // must notice that its help was lost rather than exit with 0.
        const std::string command = std::string("'") + program.path + "' --help > /dev/full";
        fixture::file_write(folder.path() / "run.sh", command);
        const fixture::RunResult result =
            fixture::program_run("/bin/sh", {"run.sh"}, folder.path(), "", 20);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string(program.name) + ": standard output could not be written\n");
    }
}

// A tape named as an argument is read exactly as the same name on standard input.
TEST(CommandLine, ToolsTakeTapeNamesAsArguments) {
    // Only the second and third programs take tape names.
    for (const Program& program : {programs[1], programs[2]}) {
        SCOPED_TRACE(program.name);
        fixture::ScratchDirectory folder;
        fixture::file_write(folder.path() / "a.tape", std::string("\0\0\x0a\xc1\x14", 5));
        // The name holds a space, so the listing must quote it whole, as the search for "\"b
        // tape\"" below requires.
        fixture::file_write(folder.path() / "b tape", std::string("\x8d\x48\xc9\x14", 4));
        const fixture::RunResult listed =
            fixture::program_run(program.path, {}, folder.path(), "a.tape\nb tape\n", 20);
        const fixture::RunResult given = run(program, {"a.tape", "b tape"}, folder);
        EXPECT_EQ(given.status, 0);
        EXPECT_EQ(given.out, listed.out);
        EXPECT_NE(given.out.find("\"b tape\""), std::string::npos);
        EXPECT_EQ(given.err, "");

        // A missing tape given as an argument ends the run as one on standard input does.
        const fixture::RunResult missing = run(program, {"a.tape", "gone.tape", "b tape"}, folder);
        // The same names given on standard input produce the reference output and error that the
        // argument run must match, along with status 1.
        const fixture::RunResult missing_listed =
            fixture::program_run(program.path, {}, folder.path(), "a.tape\ngone.tape\nb tape\n", 20);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.out, missing_listed.out);
        EXPECT_EQ(missing.err, missing_listed.err);

        // "--" ends the options: a tape may be called "--help".
        fixture::file_write(folder.path() / "--help", std::string("\x0a\xc1\x14", 3));
        // Without "--" this would be the help option. After it, the file called --help is read and
        // named in quotes.
        const fixture::RunResult dashes = run(program, {"--", "--help"}, folder);
        EXPECT_EQ(dashes.status, 0);
        EXPECT_NE(dashes.out.find("\"--help\""), std::string::npos);

        // Names on standard input are separated by line ends, so a name that contains one is
        // refused as a usage error with status 2 and nothing written to standard output.
        const fixture::RunResult line_end = run(program, {"a\nb"}, folder);
        EXPECT_EQ(line_end.status, 2);
        EXPECT_EQ(line_end.out, "");
    }
}

}  // namespace
