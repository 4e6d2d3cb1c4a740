// The simulator on hostile input too large for a case folder: command lines of 100,000
// characters, store images with numbers of 10,000 digits, negative numbers or a million numbers
// too many, and standard streams closed before it starts. Every run must end in its documented
// way, by itself and not by a signal, and leave every file but its punch file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string& run_start = fixture::console_start;
const auto& message = fixture::message_line;
const auto& run_completed = fixture::completion_report;

const auto& first_stop = fixture::first_stop_lines;

// A store display line: every field after the first starts at the next multiple of 15 columns,
// with at least one blank before it.
std::string display_line(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty()) {
            do {
                line += ' ';
            } while (line.size() % 15 != 0);
        }
        line += field;
    }
    return line + "\n";
}

std::string zero_pairs(int count) {
    std::string pairs;
    for (int i = 0; i < count; ++i) pairs += "0 0\n";
    return pairs;
}

std::string repeated(const std::string& text, int count) {
    std::string result;
    result.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// Checks that every regular file of the working directory but `punched` is as it was.
void others_unchanged(const std::map<std::string, std::string>& before, const fs::path& directory,
                      const std::string& punched = "") {
    auto after = fixture::directory_snapshot(directory);
    after.erase(punched);
    for (const auto& [name, contents] : after) {
        const auto found = before.find(name);
        if (found == before.end()) {
            ADD_FAILURE() << name << " was created";
        } else if (found->second != contents) {
            ADD_FAILURE() << name << " was changed";
        }
    }
    for (const auto& [name, contents] : before) {
        if (name != punched && !after.count(name)) ADD_FAILURE() << name << " was removed";
    }
}

// Runs the simulator in `work` on `commands`, with zero store images unless the directory
// already holds images, and checks what every hostile run keeps: it ends by itself, not by a
// signal, changes no file, and says `err` on standard error, with status 1 when it says
// anything and 0 otherwise.
fixture::RunResult commands_run(const fixture::ScratchDirectory& work, const std::string& commands,
                                const std::string& err = "") {
    fixture::file_write(work.path() / "ElliottIn.dat", commands);
    if (!fs::exists(work.path() / "Quenmark-NT.M0.dat"))
        fixture::store_images_write("", work.path());
    const auto before = fixture::directory_snapshot(work.path());
    fixture::RunResult run = fixture::program_run(QUENMARK_PATH, {}, work.path(), "", 600);
    EXPECT_FALSE(run.timed_out) << "the simulator did not end";
    EXPECT_EQ(run.signal, 0) << "the simulator was ended by a signal";
    EXPECT_EQ(run.status, err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, err);
    others_unchanged(before, work.path());
    run.out = fixture::clock_masked(run.out);
    return run;
}

struct LongLineCase {
    const char* what;
    std::string commands;
    std::string expected;  // the console after the start-up lines
    std::string err = "";  // standard error
};

TEST(LongCommandLines, AreReadWholeAndObeyedLikeShortOnes) {
    const std::string text(100000, 'x');
    std::string copied;  // the console breaks a line after its 72nd character
    for (std::size_t at = 0; at < text.size(); at += 72) copied += text.substr(at, 72) + "\n";
    const std::string letters(100000, 'W');  // no command begins with W

    const LongLineCase cases[] = {
        {"COPY of 100,000 characters", "COPY " + text + "\nQUIT\n", copied + run_completed(0)},
        {"a comment of 100,000 characters with a command after it",
         "(" + std::string(100000, 'c') + ")QUIT\n", run_completed(0)},
        {"100,000 blanks before a command", std::string(100000, ' ') + "QUIT\n", run_completed(0)},
        // 10 to the 99,999th is a multiple of 2 to the 32nd: the datum is 0.
        {"reader data of 100,000 digits", "1" + std::string(99999, '0') + "\nQUIT\n",
         message("Blank Ignored") + run_completed(0)},
        // Eighty characters give no name; the rest of the line is a comment.
        {"a tape name of 100,000 characters",
         "CTAPE " + std::string(80, 't') + "(" + std::string(99918, 'u') + ")\nQUIT\n",
         run_completed(0)},
        {"batch: 100,000 letters that are no command end the run at the first",
         letters + "\nQUIT\n", message("Unknown Command") + run_completed(0),
         "Quenmark-NT: ElliottIn.dat:1:1: Unknown Command in \"" + std::string(200, 'W') +
             "...\"\n"},
        {"interactive: one report for each of 100,000 letters that are no command",
         "INTER\n" + letters + "\nQUIT\n",
         message("What Next?") + repeated(message("Unknown Command"), 100000) +
             message("What Next?") + run_completed(0)},
    };
    for (const LongLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::ScratchDirectory work;
        EXPECT_EQ(commands_run(work, c.commands, c.err).out, run_start + c.expected);
    }
}

// A line of a mebibyte is still read whole; one byte more ends the run as an error in batch
// mode does, with the report and a line on standard error, whatever is being read.
TEST(LongCommandLines, PastAMebibyteEndTheRun) {
    const std::size_t mebibyte = 1 << 20;
    const LongLineCase cases[] = {
        {"a comment line of exactly a mebibyte",
         "(" + std::string(mebibyte - 2, 'c') + ")\nQUIT\n", run_completed(0)},
        {"a comment line one byte longer", "(" + std::string(mebibyte, 'c') + ")\nQUIT\n",
         run_completed(0),
         "Quenmark-NT: ElliottIn.dat:1: a line longer than 1048576 bytes in \"(" +
             std::string(199, 'c') + "...\"\n"},
        {"a long line after INTER", "INTER\n" + std::string(mebibyte + 1, ' ') + "\nQUIT\n",
         message("What Next?") + run_completed(0),
         "Quenmark-NT: ElliottIn.dat:2: a line longer than 1048576 bytes in \"" +
             std::string(200, ' ') + "...\"\n"},
    };
    for (const LongLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::ScratchDirectory work;
        EXPECT_EQ(commands_run(work, c.commands, c.err).out, run_start + c.expected);
    }
}

// A keyboard that never ends a line (here /dev/zero) must not take all memory.
TEST(LongCommandLines, KeyboardWithoutLineEndsEndsTheRun) {
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(), "KEYB\n");
    const std::string command = std::string("exec '") + QUENMARK_PATH + "' < /dev/zero";
    const fixture::RunResult run =
        fixture::program_run("/bin/sh", {"-c", command}, work.path(), "", 120);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(fixture::clock_masked(run.out), run_start + run_completed(0));
    EXPECT_EQ(run.err, "Quenmark-NT: keyboard:1: a line longer than 1048576 bytes in \"" +
                           repeated("\\x00", 200) + "...\"\n");
    EXPECT_EQ(run.status, 1);
}

struct StoreImageCase {
    const char* what;
    std::string m0, m1;
    std::string commands;
    std::string expected;  // the console after the start-up lines
};

TEST(StoreImages, HostileNumbersLoadAsWordsModuloTwoToTheEighteenth) {
    // 10 to the 18th is a multiple of 2 to the 18th: only the last 18 digits count.
    const std::string top = std::string(9982, '9') + "000000000000000005";
    const std::string bot = std::string(9999, '0') + "3";

    const StoreImageCase cases[] = {
        {"numbers of 10,000 digits", top + " " + bot + "\n" + zero_pairs(8191), zero_pairs(8192),
         "DISPLAY 0 0\nQUIT\n",
         display_line({"(0)", "5 3;", "+40963", "&120003", "#* #"}) + run_completed(0)},
        {"negative numbers", "-1 -1\n0 -1\n-1 0\n-0 -0\n-262144 +5\n" + zero_pairs(8187),
         zero_pairs(8192), "DISPLAY 0 4\nQUIT\n",
         display_line({"(0)", "/14 8191;", "-8193", "&757777", "#]__"}) +
             display_line({"(1)", "/15 8191;", "-1", "&777777", "#___"}) +
             display_line({"(2)", "/15 0;", "-8192", "&760000", "#^"}) +
             display_line({"(3)", "0 0;", "+0", "&000000", "#"}) +
             display_line({"(4)", "0 5;", "+5", "&000005", "#  %"}) + run_completed(0)},
        // The accumulator starts as the last word read, shown by the trace.
        {"a million numbers after the last word", zero_pairs(8192),
         zero_pairs(8191) + "1 2\n" + repeated("3 4\n", 500000) + "and then no number at all\n",
         "^100\n8 100\nTRACE\nJUMP 100\nDISPLAY 16383 16383\nQUIT\n",
         display_line({"(100)", "8 100;", "A = +8194", "Q = +0", "B = +0"}) + first_stop(100) +
             display_line({"(8191^1)", "1 2;", "+8194", "&020002", "#\" \""}) + run_completed(1)},
    };
    for (const StoreImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::ScratchDirectory work;
        fixture::file_write(work.path() / "Quenmark-NT.M0.dat", c.m0);
        fixture::file_write(work.path() / "Quenmark-NT.M1.dat", c.m1);
        EXPECT_EQ(commands_run(work, c.commands).out, run_start + c.expected);
    }
}

struct StreamsRun {
    std::string out, err;
    int status = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;
    bool timed_out = false;
};

// Runs the simulator in `directory` with the standard streams numbered in `closed` closed before
// it starts. An open standard input is empty; open output streams are caught in files kept apart
// from the directory.
StreamsRun run_with_streams_closed(const fs::path& directory, const std::vector<int>& closed) {
    const fixture::ScratchDirectory streams;
    const fs::path in_path = streams.path() / "stdin";
    const fs::path out_path = streams.path() / "stdout";
    const fs::path err_path = streams.path() / "stderr";
    for (const fs::path& path : {in_path, out_path, err_path}) fixture::file_write(path, "");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY);
        const int err = open(err_path.c_str(), O_WRONLY);
        if (in < 3 || out < 3 || err < 3) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        for (int fd : closed) close(fd);
        execl(QUENMARK_PATH, QUENMARK_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    StreamsRun result;
    int wait_status = 0;
    result.timed_out = fixture::child_wait(child, 120, wait_status);
    result.out = fixture::file_read(out_path);
    result.err = fixture::file_read(err_path);
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    return result;
}

class ClosedStandardStreams : public testing::TestWithParam<std::vector<int>> {
   protected:
    bool is_closed(int fd) const {
        return std::find(GetParam().begin(), GetParam().end(), fd) != GetParam().end();
    }
};

// A stream closed at start must not lend its number to a file the simulator opens: the command
// file would be read as the keyboard, and console text would be written into the punch file.
TEST_P(ClosedStandardStreams, KeyboardEndsAndThePunchHoldsOnlyPunchedBytes) {
    fixture::ScratchDirectory work;
    fixture::store_images_write("", work.path());
    std::string commands =
        "(punch three bytes, then read the keyboard)\n"
        "CTAPE p.tape\n"
        "OPASC\n"
        "^100\n"
        "4 110\n15 6144\n4 111\n15 6144\n4 112\n15 6144\n8 106\n"
        "^110\n"
        "+1\n+2\n+3\n"
        "JUMP 100\n"
        "KEYB\n";
    // Lines well past the command reader's first block of the file: a keyboard that had taken
    // the command file's number would read on from there.
    for (int line = 1; line <= 300; ++line) {
        commands += "COPY line " + std::to_string(line) + " of the command file, never read\n";
    }
    commands += "QUIT\n";
    fixture::file_write(work.path() / "ElliottIn.dat", commands);
    const auto before = fixture::directory_snapshot(work.path());

    const StreamsRun run = run_with_streams_closed(work.path(), GetParam());

    ASSERT_FALSE(run.timed_out) << "the simulator did not end";
    EXPECT_EQ(run.signal, 0) << "the simulator was ended by a signal";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(fixture::file_read(work.path() / "p.tape"), std::string("\1\2\3", 3));
    others_unchanged(before, work.path(), "p.tape");
    if (!is_closed(1)) {
        EXPECT_EQ(fixture::clock_masked(run.out),
                  run_start + message("Punching to file p.tape.") + first_stop(106) +
                      message("Read Beyond File") +
                      run_completed(7));
    }
    if (!is_closed(2)) {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStandardStreams,
                         testing::Values(std::vector<int>{0}, std::vector<int>{1},
                                         std::vector<int>{0, 1}, std::vector<int>{0, 1, 2}),
                         [](const testing::TestParamInfo<std::vector<int>>& streams) {
                             std::string name = "Closed";
                             for (int fd : streams.param) name += std::to_string(fd);
                             return name;
                         });

}  // namespace
