// Runs of the real simulator that a case folder cannot describe: links to files the simulator
// holds open, files without permission, and interrupts from outside while a program punches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string& version_and_start = fixture::console_start;
using fixture::completion_report;

// Runs the simulator to its end in `directory` with the given command file and zero store images.
fixture::RunResult run_with_commands(const fs::path& directory, const std::string& commands) {
    fixture::commands_lay_out(directory, commands);
    return fixture::program_run(QUENMARK_PATH, {}, directory, "", 60);
}

// ---- Files the simulator holds open are never opened a second time, whatever the name.

enum class Alias { symbolic_link, hard_link, other_path };

struct HeldFileCase {
    const char* command;  // CTAPE or IPRAW
    const char* target;   // the held file the alias leads to
    Alias alias;
};

std::string alias_make(const fs::path& directory, const HeldFileCase& c) {
    switch (c.alias) {
        case Alias::symbolic_link:
            fs::create_symlink(c.target, directory / "alias");
            return "alias";
        case Alias::hard_link:
            fs::create_hard_link(directory / c.target, directory / "alias");
            return "alias";
        case Alias::other_path:
            fs::create_directory(directory / "sub");
            return std::string("sub/../") + c.target;
    }
    return "";
}

class HeldFile : public testing::TestWithParam<HeldFileCase> {};

TEST_P(HeldFile, IsRefusedAndLeftAsItWas) {
    const HeldFileCase& c = GetParam();
    fixture::ScratchDirectory work;
    const std::string commands_ctape = "IPRAW in.tape\nCTAPE NAME\nQUIT\n";
    const std::string commands_ipraw = "CTAPE p.tape\nIPRAW NAME\nQUIT\n";
    const bool ctape = std::string(c.command) == "CTAPE";
    std::string commands = ctape ? commands_ctape : commands_ipraw;
    fixture::file_write(work.path() / "in.tape", fixture::bytes_parse("1 2 3 0 255"));
    fixture::file_write(work.path() / "p.tape", fixture::bytes_parse("9 9"));
    // The command file must exist before a hard link to it is made.
    fixture::file_write(work.path() / "ElliottIn.dat", commands);
    const std::string name = alias_make(work.path(), c);
    commands.replace(commands.find("NAME"), 4, name);

    const fixture::RunResult run = run_with_commands(work.path(), commands);

    ASSERT_FALSE(run.timed_out);
    const std::string expected = version_and_start +
                                 (ctape ? "Quenmark-NT-R: Loaded tape in.tape into reader.\n"
                                          "Quenmark-NT-R: Error opening Tape-File\n"
                                        : "Quenmark-NT-R: Punching to file p.tape.\n"
                                          "Quenmark-NT-R: File Not Found\n") +
                                 completion_report(0);
    EXPECT_EQ(fixture::clock_masked(run.out), expected);
    // The refusal ends the batch run as a failure, named on standard error where it arose.
    const std::string command_line = std::string(c.command) + " " + name;
    EXPECT_EQ(run.err, "Quenmark-NT: ElliottIn.dat:2:" + std::to_string(command_line.size() + 1) +
                           ": " + (ctape ? "Error opening Tape-File" : "File Not Found") +
                           " in \"" + command_line + "\" (" + name +
                           ": the simulator already holds it open)\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(fixture::file_read(work.path() / "ElliottIn.dat"), commands);
    EXPECT_EQ(fixture::file_read(work.path() / "in.tape"), fixture::bytes_parse("1 2 3 0 255"));
    if (!ctape) {
        EXPECT_EQ(fixture::file_read(work.path() / "p.tape"), "");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Aliases, HeldFile, testing::Values(
    HeldFileCase{"CTAPE", "ElliottIn.dat", Alias::symbolic_link},
    HeldFileCase{"CTAPE", "ElliottIn.dat", Alias::hard_link},
    HeldFileCase{"CTAPE", "ElliottIn.dat", Alias::other_path},
    HeldFileCase{"CTAPE", "in.tape",       Alias::symbolic_link},
    HeldFileCase{"CTAPE", "in.tape",       Alias::hard_link},
    HeldFileCase{"CTAPE", "in.tape",       Alias::other_path},
    HeldFileCase{"IPRAW", "ElliottIn.dat", Alias::symbolic_link},
    HeldFileCase{"IPRAW", "ElliottIn.dat", Alias::hard_link},
    HeldFileCase{"IPRAW", "p.tape",        Alias::symbolic_link},
    HeldFileCase{"IPRAW", "p.tape",        Alias::hard_link}),
    [](const testing::TestParamInfo<HeldFileCase>& held) {
        const HeldFileCase& c = held.param;
        std::string name = std::string(c.command) + "_" + c.target + "_" +
            (c.alias == Alias::symbolic_link ? "symbolic_link"
             : c.alias == Alias::hard_link   ? "hard_link"
                                             : "other_path");
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });
// clang-format on

// ---- Permissions

TEST(FilePermissions, UnreadableTapeIsNotFoundAndReadOnlyFileIsNotPunched) {
    fixture::ScratchDirectory work;
    const fs::path locked = work.path() / "locked.tape";
    const fs::path read_only = work.path() / "read-only.tape";
    fixture::file_write(locked, fixture::bytes_parse("1 2 3"));
    fixture::file_write(read_only, fixture::bytes_parse("4 5 6"));
    fs::permissions(locked, fs::perms::none);
    fs::permissions(read_only, fs::perms::owner_read);
    const int probe = ::open(locked.c_str(), O_RDONLY);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "this user reads files whatever their permission bits (root)";
    }

    const fixture::RunResult run = run_with_commands(
        work.path(), "INTER\nIPRAW locked.tape\nCTAPE read-only.tape\nBATCH\nQUIT\n");

    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(fixture::clock_masked(run.out), version_and_start +
                                                  "Quenmark-NT-R: What Next?\n"
                                                  "Quenmark-NT-R: File Not Found\n"
                                                  "Quenmark-NT-R: What Next?\n"
                                                  "Quenmark-NT-R: Error opening Tape-File\n"
                                                  "Quenmark-NT-R: What Next?\n" +
                                                  completion_report(0));
    fs::permissions(read_only, fs::perms::owner_all);
    EXPECT_EQ(fixture::file_read(read_only), fixture::bytes_parse("4 5 6"));
}

// ---- Interrupts from outside

// Punches 50000 bytes, the low eight bits of -50000 counting up (176, 177, ... 255, 0, 1, ...),
// then prints the letter A 70000 times and loops for ever without stopping.
// clang-format off
const std::string punch_then_loop =
    "CTAPE punch.tape\n"
    "OPASC\n"
    "^100\n"
    "4 200\n"     // 100: A := -50000
    "5 202\n"     // 101: N := A
    "15 6144\n"   // 102: punch A
    "10 202\n"    // 103: N := N + 1
    "4 202\n"     // 104: A := N
    "9 102\n"     // 105: again while N is negative
    "4 201\n"     // 106: A := -70000
    "5 202\n"     // 107: N := A
    "4 203\n"     // 108: A := 65, the letter A
    "15 6148\n"   // 109: print it
    "10 202\n"    // 110: N := N + 1
    "4 202\n"     // 111: A := N
    "9 108\n"     // 112: again while N is negative
    "8 114\n"     // 113: run on for ever,
    "8 113\n"     // 114: never jumping to itself
    "^200\n"
    "-50000\n"
    "-70000\n"
    "+0\n"
    "+65\n"
    "JUMP 100\n";
// clang-format on

std::string punched_bytes() {
    std::string bytes;
    for (int i = 0; i < 50000; ++i) bytes.push_back(static_cast<char>((176 + i) % 256));
    return bytes;
}

// The console breaks its lines after 72 characters; the program never ends the last one.
std::string printed_text() {
    std::string text = version_and_start + "Quenmark-NT-R: Punching to file punch.tape.\n";
    for (int i = 1; i <= 70000; ++i) {
        text.push_back('A');
        if (i % 72 == 0 && i != 70000) text.push_back('\n');
    }
    return text;
}

// Where two long texts first differ, so that a failure does not print them whole.
std::string first_difference(const std::string& actual, const std::string& expected) {
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    if (i == actual.size() && i == expected.size()) return "";
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(i);
}

enum class Console {
    file,           // a file of the test's own, read back afterwards
    abandoned_pipe  // a pipe whose reading end is already closed
};

class RunningSimulator {
   public:
    // Starts the simulator in `directory`.
    RunningSimulator(const fs::path& directory, Console console, bool hangup_ignored) {
        out_path_ = streams_.path() / "stdout";
        const fs::path err_path = streams_.path() / "stderr";
        int pipe_ends[2] = {-1, -1};
        if (console == Console::abandoned_pipe) {
            if (pipe(pipe_ends) != 0) return;
            // Closed before the child exists: were the parent still holding it while the child
            // printed, the first text would go into the pipe instead of ending the program.
            ::close(pipe_ends[0]);
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Start from the usual dispositions, whatever this test process inherited.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
            if (hangup_ignored) ::signal(SIGHUP, SIG_IGN);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = console == Console::abandoned_pipe
                                ? pipe_ends[1]
                                : ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(directory.c_str()) != 0 || in < 0 || out < 0 || err < 0) _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            execl(QUENMARK_PATH, QUENMARK_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (console == Console::abandoned_pipe) ::close(pipe_ends[1]);
    }
    ~RunningSimulator() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningSimulator(const RunningSimulator&) = delete;
    RunningSimulator& operator=(const RunningSimulator&) = delete;

    bool started() const { return pid_ > 0; }

    // True once the console has shown something: the running program's text reaches it within
    // a tenth of a second.
    bool console_shows_output() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code error;
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::file_size(out_path_, error) > 0 && !error) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void signal(int signal_number) { ::kill(pid_, signal_number); }

    // The wait status once the process has ended, or nothing if it is still running after
    // `milliseconds`.
    std::optional<int> ended_within(int milliseconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (ended_) return status_;
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                ended_ = true;
                return status_;
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string out() const { return fixture::file_read(out_path_); }
    std::string err() const { return fixture::file_read(streams_.path() / "stderr"); }

   private:
    fixture::ScratchDirectory streams_;
    fs::path out_path_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;  // the wait status once ended
};

// The program finishes its punching and printing well within this once the first console text
// has appeared; it then only loops.
constexpr int settle_milliseconds = 500;

class Interrupted : public testing::TestWithParam<int> {};

TEST_P(Interrupted, KeepsEveryPunchedByteAndPrintedCharacter) {
    const int signal_number = GetParam();
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(), punch_then_loop);
    RunningSimulator simulator(work.path(), Console::file, false);
    ASSERT_TRUE(simulator.started());
    ASSERT_TRUE(simulator.console_shows_output()) << "the program never got to its printing";
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_milliseconds));
    ASSERT_FALSE(simulator.ended_within(0)) << "the program should still be looping";

    simulator.signal(signal_number);
    const auto status = simulator.ended_within(30000);

    ASSERT_TRUE(status) << "the signal did not end the simulator";
    EXPECT_TRUE(WIFSIGNALED(*status)) << "ended with exit status " << WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), signal_number);
    }
    const std::string punched = fixture::file_read(work.path() / "punch.tape");
    EXPECT_EQ(first_difference(punched, punched_bytes()), "");
    EXPECT_EQ(first_difference(simulator.out(), printed_text()), "");
    // Where the machine was: the endless loop at 113 and 114, some way into the run.
    const std::regex where("Quenmark-NT: ended by signal " + std::to_string(signal_number) +
                           " at address 11[34], instruction [1-9][0-9]{5,}\n");
    EXPECT_TRUE(std::regex_match(simulator.err(), where)) << simulator.err();
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal_info) {
                             return std::string(sigabbrev_np(signal_info.param));
                         });

TEST(Interrupted, HangupIgnoredAtStartStaysIgnored) {
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(), punch_then_loop);
    RunningSimulator simulator(work.path(), Console::file, true);
    ASSERT_TRUE(simulator.started());
    ASSERT_TRUE(simulator.console_shows_output());

    simulator.signal(SIGHUP);
    EXPECT_FALSE(simulator.ended_within(settle_milliseconds)) << "a hangup under nohup ended it";

    simulator.signal(SIGTERM);
    const auto status = simulator.ended_within(30000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_EQ(first_difference(fixture::file_read(work.path() / "punch.tape"), punched_bytes()),
              "");
}

// Printing into a pipe nobody reads any more ends the program as it always has, but only after
// the punched bytes still waiting have reached their file. The console's first text goes out
// at the first thousandth-instruction service, when 250 bytes have been punched (two instructions
// to set up, then four a byte: the 250th is the 999th instruction) and none written to the file
// yet.
TEST(Interrupted, ConsoleReaderGoneKeepsEveryPunchedByte) {
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(), punch_then_loop);
    RunningSimulator simulator(work.path(), Console::abandoned_pipe, false);
    ASSERT_TRUE(simulator.started());

    const auto status = simulator.ended_within(30000);

    ASSERT_TRUE(status) << "the first console output should have ended the simulator";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE);
    const std::string punched = fixture::file_read(work.path() / "punch.tape");
    EXPECT_EQ(first_difference(punched, punched_bytes().substr(0, 250)), "");
}

}  // namespace
