// The plotter's paper: runs the real Quenmark-NT on a hatch of pen-down steps with no window,
// without and with a picture file, and prints the processor time of each (the median of several
// runs) and what the file costs; then a run of 10^8 steps spread as wide as the picture may be,
// with its peak memory, which the paper bounds however long the pen goes on. The instruction
// count is checked against the count the loops must execute.
//
//   plot_throughput [RUNS]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child.h"

namespace fs = std::filesystem;

namespace {

// The hatch: from (320, 160), `width` steps right, one down, `width` steps left, one down, for
// `rounds` rounds, every step with the pen down; then a stop. Words 8 to 29, data from 40.
std::string hatch_commands(int width, int rounds) {
    return "OPASC\n^8\n"
           "4 40\n5 45\n"                       // 8: K := -width
           "4 41\n15 4864\n10 45\n4 45\n9 10\n"  // 10: right until K reaches 0
           "4 42\n15 4864\n"                    // 15: down
           "4 40\n5 45\n"                       // 17: K := -width
           "4 43\n15 4864\n10 45\n4 45\n9 19\n"  // 19: left until K reaches 0
           "4 42\n15 4864\n"                    // 24: down
           "10 44\n4 44\n9 8\n"                 // 26: again until the rounds are done
           "8 29\n"                             // 29: stop
           "^40\n-" + std::to_string(width) + "\n+33\n+40\n+34\n-" + std::to_string(rounds) +
           "\n+0\nJUMP 8\nQUIT\n";
}

std::int64_t hatch_steps(int width, int rounds) { return 2 * (std::int64_t{width} + 1) * rounds; }

// Instructions: two to set K, five a step across, two a step down, three for the round's count,
// for both halves of each round, and the stop.
std::int64_t hatch_instructions(int width, int rounds) {
    return std::int64_t{rounds} * (2 * (2 + 5 * std::int64_t{width} + 2) + 3) + 1;
}

bench::ChildRun hatch_run(const fs::path& directory, const std::vector<std::string>& options,
                          std::int64_t instructions) {
    std::vector<std::string> arguments{QUENMARK_PATH, "--no-window"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const bench::ChildRun run = bench::child_run(arguments, directory, "/dev/null");
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 ||
        bench::reported_instructions(run.output_tail) != instructions) {
        std::fprintf(stderr, "the hatch did not run as counted; its output ended:\n%s\n",
                     run.output_tail.c_str());
        std::exit(1);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) {
        std::fprintf(stderr, "usage: plot_throughput [RUNS]\n");
        return 2;
    }
    const fs::path directory = bench::scratch_make("plot_throughput");
    std::string zeros;
    for (int i = 0; i < 8192; ++i) zeros += "0 0\n";
    std::ofstream(directory / "Quenmark-NT.M0.dat") << zeros;
    std::ofstream(directory / "Quenmark-NT.M1.dat") << zeros;

    // 10^7 steps, 1000 wide: every mark lands within the picture.
    const int width = 1000, rounds = 4995;
    std::ofstream(directory / "ElliottIn.dat") << hatch_commands(width, rounds);
    const std::int64_t instructions = hatch_instructions(width, rounds);
    std::vector<double> without, with_png, with_svg;
    for (int i = 0; i < runs; ++i) {  // interleaved, so that the machine's load falls alike
        without.push_back(hatch_run(directory, {}, instructions).cpu_seconds);
        with_png.push_back(
            hatch_run(directory, {"--plot-file", "hatch.png"}, instructions).cpu_seconds);
        with_svg.push_back(
            hatch_run(directory, {"--plot-file", "hatch.svg"}, instructions).cpu_seconds);
    }
    std::printf("%lld pen steps (%lld instructions), median of %d runs, processor time\n",
                static_cast<long long>(hatch_steps(width, rounds)),
                static_cast<long long>(instructions), runs);
    const double base = bench::median(without);
    std::printf("  no plot file        %7.3f s\n", base);
    std::printf("  --plot-file .png    %7.3f s  (%.2f times, %llu bytes)\n", bench::median(with_png),
                bench::median(with_png) / base,
                static_cast<unsigned long long>(fs::file_size(directory / "hatch.png")));
    std::printf("  --plot-file .svg    %7.3f s  (%.2f times, %llu bytes)\n", bench::median(with_svg),
                bench::median(with_svg) / base,
                static_cast<unsigned long long>(fs::file_size(directory / "hatch.svg")));

    // 10^8 steps, 16000 wide: the rows pass the picture's largest height, and the marks beyond
    // it are left out; the memory stays that of the largest picture.
    const int wide = 16000, many = 3124;
    std::ofstream(directory / "ElliottIn.dat") << hatch_commands(wide, many);
    const bench::ChildRun big =
        hatch_run(directory, {"--plot-file", "wide.png"}, hatch_instructions(wide, many));
    std::printf("%lld pen steps, 16000 wide: %.1f s, peak memory %.1f MB\n",
                static_cast<long long>(hatch_steps(wide, many)), big.cpu_seconds,
                static_cast<double>(big.peak_kilobytes) / 1024);
    fs::remove_all(directory);
    return 0;
}
