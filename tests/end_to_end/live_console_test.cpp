// What a running program prints reaches the console while it still runs, on a pipe and on a
// terminal alike, not only when the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "fixture.h"

namespace {

// Prints HI and a line end on the teleprinter, then loops at 14 and 15 for ever (never a jump
// to itself, so the machine never stops). The parity holes: H (72) is even, I (73) is not: 201.
const char* const print_then_loop =
    "OPASC\n"
    "^8\n"
    "4 20\n15 6148\n4 21\n15 6148\n4 22\n15 6148\n"
    "8 15\n8 14\n"
    "^20\n+72\n+201\n+10\n"
    "JUMP 8\n";

enum class Console { pipe, terminal };

class LiveConsole : public testing::TestWithParam<Console> {};

TEST_P(LiveConsole, LinePrintedBeforeALongLoopIsReadableWhileItRuns) {
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(), print_then_loop);

    int console = -1;  // our end of the simulator's standard output
    pid_t child = -1;
    if (GetParam() == Console::pipe) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        child = fork();
        if (child == 0) {
            dup2(ends[1], 1);
            close(ends[0]);
            close(ends[1]);
        } else {
            close(ends[1]);
            console = ends[0];
        }
    } else {
        child = forkpty(&console, nullptr, nullptr, nullptr);
    }
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(work.path().c_str()) != 0) _exit(126);
        const int nothing = ::open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        execl(QUENMARK_PATH, QUENMARK_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }

    // Everything up to and including the printed line, read as it comes.
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown.find("HI") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{console, POLLIN, 0};
        if (poll(&ready, 1, 100) == 1) {
            char block[4096];
            const ssize_t n = read(console, block, sizeof block);
            if (n <= 0) break;
            shown.append(block, static_cast<std::size_t>(n));
        }
    }
    int wait_status = 0;
    const bool still_running = waitpid(child, &wait_status, WNOHANG) == 0;
    kill(child, SIGKILL);
    waitpid(child, &wait_status, 0);
    close(console);

    EXPECT_NE(shown.find("Quenmark-NT-R: Simulation Starting"), std::string::npos) << shown;
    EXPECT_NE(shown.find("HI"), std::string::npos) << shown;
    EXPECT_TRUE(still_running) << "the program stopped looping";
}

INSTANTIATE_TEST_SUITE_P(Consoles, LiveConsole, testing::Values(Console::pipe, Console::terminal),
                         [](const testing::TestParamInfo<Console>& console) {
                             return console.param == Console::pipe ? "Pipe" : "Terminal";
                         });

}  // namespace
