// The tape tools on a 100 MB tape of random rows: runs the real Lumtrace and Vellumscan on it and
// prints each one's wall time and peak memory (the child's maximum resident set, from wait4).
// The tape opens with a line feed, so that Lumtrace reads all of it as 903 code; its count of
// parity errors is checked against the tape, so the figure stands for the whole tape read.
#include <bit>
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

void report(const char* tool, const bench::ChildRun& run) {
    std::printf("%-10s %7.2f s  peak memory %6.1f MB  %13llu bytes of output\n", tool,
                run.wall_seconds, static_cast<double>(run.peak_kilobytes) / 1024,
                static_cast<unsigned long long>(run.output_bytes));
}

[[noreturn]] void failed(const char* tool, const bench::ChildRun& run) {
    std::cerr << tool << " failed (wait status " << run.status << "); its output ended:\n"
              << run.output_tail << '\n';
    std::exit(1);
}

}  // namespace

int main() {
    const fs::path directory = bench::scratch_make("random_tape");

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
    const bench::ChildRun lumtrace =
        bench::child_run({LUMTRACE_PATH}, directory, directory / "names");
    const std::string parity_line = "<! " + std::to_string(parities) + " Parity Errors &";
    if (lumtrace.status != 0 || lumtrace.output_tail.find(parity_line) == std::string::npos) {
        failed("Lumtrace", lumtrace);
    }
    report("Lumtrace", lumtrace);

    const bench::ChildRun vellumscan =
        bench::child_run({VELLUMSCAN_PATH}, directory, directory / "names");
    if (vellumscan.status != 0 || vellumscan.output_bytes == 0) failed("Vellumscan", vellumscan);
    report("Vellumscan", vellumscan);

    fs::remove_all(directory);
    return 0;
}
