// The tape tools on a 100 MB tape of random rows: runs the real Lumtrace and Vellumscan on it and
// prints each one's wall time and peak memory (the child's maximum resident set, from wait4).
// The tape opens with a line feed, so that Lumtrace reads all of it as 903 code; its count of
// parity errors is checked against the tape, so the figure stands for the whole tape read.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "child.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t tape_rows = 100'000'000;

struct Run {
    int status = -1;
    double seconds = 0;
    long peak_kilobytes = 0;
    std::uint64_t output_bytes = 0;
    std::string output_tail;  // the last lines of standard output
};

// Runs `program` in `directory` with `names` as its standard input; its standard output is
// read through a pipe as it comes, and only its end is kept.
Run tool_run(const std::string& program, const fs::path& directory, const fs::path& names) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench::child_start(program, directory, names, pipe_ends[1]);
    close(pipe_ends[1]);
    Run run;
    static char block[1 << 16];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], block, sizeof block);
        if (got <= 0) break;
        run.output_bytes += static_cast<std::uint64_t>(got);
        run.output_tail.append(block, static_cast<std::size_t>(got));
        if (run.output_tail.size() > 4096) run.output_tail.erase(0, run.output_tail.size() - 4096);
    }
    close(pipe_ends[0]);
    rusage usage{};
    if (wait4(pid, &run.status, 0, &usage) != pid) {
        std::perror("wait4");
        std::exit(1);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kilobytes = usage.ru_maxrss;
    return run;
}

void report(const char* tool, const Run& run) {
    std::printf("%-10s %7.2f s  peak memory %6.1f MB  %13llu bytes of output\n", tool, run.seconds,
                static_cast<double>(run.peak_kilobytes) / 1024,
                static_cast<unsigned long long>(run.output_bytes));
}

[[noreturn]] void failed(const char* tool, const Run& run) {
    std::cerr << tool << " failed (wait status " << run.status << "); its output ended:\n"
              << run.output_tail << '\n';
    std::exit(1);
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "random_tape_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path directory = pattern;

    std::string tape(tape_rows, '\0');
    tape[0] = '\n';  // a 903 line feed: even parity as it stands
    std::mt19937_64 random(903);
    std::uint64_t parities = 0;
    for (std::size_t i = 1; i < tape.size(); ++i) {
        const auto row = static_cast<unsigned char>(random());
        tape[i] = static_cast<char>(row);
        parities += std::popcount(row) % 2;
    }
    std::ofstream(directory / "random.tape", std::ios::binary)
        .write(tape.data(), static_cast<std::streamsize>(tape.size()));
    std::ofstream(directory / "names") << "random.tape\n";
    tape.clear();
    tape.shrink_to_fit();

    std::printf("a tape of %zu random rows\n", tape_rows);
    const Run lumtrace = tool_run(LUMTRACE_PATH, directory, directory / "names");
    const std::string parity_line = "<! " + std::to_string(parities) + " Parity Errors &";
    if (lumtrace.status != 0 || lumtrace.output_tail.find(parity_line) == std::string::npos) {
        failed("Lumtrace", lumtrace);
    }
    report("Lumtrace", lumtrace);

    const Run vellumscan = tool_run(VELLUMSCAN_PATH, directory, directory / "names");
    if (vellumscan.status != 0 || vellumscan.output_bytes == 0) failed("Vellumscan", vellumscan);
    report("Vellumscan", vellumscan);

    fs::remove_all(directory);
    return 0;
}
