// How fast the simulator executes instructions: runs the real Quenmark-NT on small looping
// programs, each bounded by counters so that it ends in a dynamic stop and then QUIT, and prints
// for each the simulated instructions per second of the child's processor time (user plus
// system, from wait4), the median of several runs. The instruction count is taken from the
// completion report and checked against the count the loop structure gives.
//
//   processor_throughput [RUNS] [SIMULATOR]
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"

namespace fs = std::filesystem;

namespace {

using Word = std::int32_t;

constexpr Word ins(int function, int address, bool modified = false) {
    return (modified ? 131072 : 0) + function * 8192 + address;
}

constexpr Word minus(int n) { return 262144 - n; }

struct Workload {
    std::string name;
    std::map<int, Word> store;
    std::string commands;
    std::int64_t instructions;  // what the loops must execute, the final stop included
};

// The two nested counting loops every workload shares, in module 0:
//   start:     4 inner_init; 5 inner          inner := -inner_rounds
//   body:      ... the workload's instructions ...
//              10 inner; 4 inner; 9 body      until inner reaches 0
//              10 outer; 4 outer; 9 start     until outer reaches 0
//              8 self                         dynamic stop
// `body` holds the workload's instructions; the program starts at `start`.
Workload looped(const std::string& name, int start, const std::vector<Word>& body, int inner_rounds,
                int outer_rounds, std::map<int, Word> data, const std::string& before_jump = "") {
    const int inner = start - 10, outer = start - 9, inner_init = start - 8;
    Workload w{name, std::move(data), "", 0};
    int at = start;
    w.store[at++] = ins(4, inner_init);
    w.store[at++] = ins(5, inner);
    const int body_start = at;
    for (Word word : body) w.store[at++] = word;
    w.store[at++] = ins(10, inner);
    w.store[at++] = ins(4, inner);
    w.store[at++] = ins(9, body_start);
    w.store[at++] = ins(10, outer);
    w.store[at++] = ins(4, outer);
    w.store[at++] = ins(9, start);
    w.store[at] = ins(8, at);
    w.store[inner_init] = minus(inner_rounds);
    w.store[outer] = minus(outer_rounds);
    w.commands = before_jump + "JUMP " + std::to_string(start) + "\nQUIT\n";
    const std::int64_t round = static_cast<std::int64_t>(body.size()) + 3;
    w.instructions = outer_rounds * (2 + round * inner_rounds + 3) + 1;
    return w;
}

std::vector<Workload> workloads() {
    std::vector<Workload> list;

    // Functions 0 to 11, once each per round (data at 200 on).
    list.push_back(looped("functions 0 to 11", 100,
                          {ins(0, 200), ins(1, 201), ins(2, 202), ins(3, 203), ins(5, 204),
                           ins(6, 205), ins(7, 109), ins(11, 206), ins(8, 111)},
                          100000, 750, {{200, 0}, {201, 1}, {202, 12345}, {205, 262143}}));

    // Two multiplies and two divides per round, each divisor larger than its dividend, as programs
    // that work in fractions keep them.
    list.push_back(
        looped("multiply and divide", 100,
               {ins(4, 200), ins(12, 201), ins(13, 202), ins(12, 203), ins(13, 204)}, 100000, 400,
               {{200, 50000}, {201, 70000}, {202, 100000}, {203, 200001}, {204, 150000}}));

    // Short shifts both ways, and the longest ones.
    list.push_back(looped("short and long shifts", 100,
                          {ins(4, 200), ins(14, 1), ins(14, 8191), ins(14, 20), ins(14, 8172),
                           ins(14, 4095), ins(4, 200), ins(14, 4096), ins(14, 3)},
                          100000, 500, {{200, 171717}}));

    // B counts from -49152 up to 0, so the modified addresses walk word by word through modules
    // 2 to 7 (and module 0 for one of the loads); the stores never reach modules 0 and 1, where
    // the program sits.
    {
        const int rounds = 49152, outer_rounds = 2000;
        Workload w{"modified walk across modules", {}, "JUMP 7900\nQUIT\n", 0};
        const Word program[] = {
            ins(0, 7950),                                           // 7900: B := -rounds
            ins(4, 0, true),  ins(1, 8191, true), ins(5, 0, true),  // 7901: the walk
            ins(10, 0, true), ins(2, 4000, true), ins(10, 1),
            ins(4, 1),        ins(9, 7901),                      // until B reaches 0
            ins(10, 7951),    ins(4, 7951),       ins(9, 7900),  // outer rounds
            ins(8, 7912),                                        // 7912: stop
        };
        int at = 7900;
        for (Word word : program) w.store[at++] = word;
        w.store[7950] = minus(rounds);
        w.store[7951] = minus(outer_rounds);
        w.instructions = static_cast<std::int64_t>(outer_rounds) * (1 + 8 * rounds + 3) + 1;
        list.push_back(w);
    }

    // Output instructions to several devices with the output dropped.
    list.push_back(looped("output in sink mode", 100,
                          {ins(4, 200), ins(15, 6144), ins(15, 4096), ins(1, 201), ins(15, 5000)},
                          100000, 700, {{200, 65}, {201, 1}}, "OPSIN\n"));
    return list;
}

void store_images_write(const fs::path& directory, const std::map<int, Word>& store) {
    for (int module = 0; module < 2; ++module) {
        std::ofstream image(directory /
                            (module == 0 ? "Quenmark-NT.M0.dat" : "Quenmark-NT.M1.dat"));
        for (int address = module * 8192; address < (module + 1) * 8192; ++address) {
            const auto found = store.find(address);
            const Word word = found == store.end() ? 0 : found->second;
            image << word / 8192 << ' ' << word % 8192 << '\n';
        }
    }
}

struct Run {
    double cpu_seconds = 0;
    std::int64_t instructions = -1;
};

// Runs the simulator in `directory` with its console read through a pipe; the processor time is
// the child's own.
Run simulator_run(const std::string& simulator, const fs::path& directory) {
    const bench::ChildRun child = bench::child_run({simulator}, directory, "/dev/null");
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
        std::cerr << "the simulator failed (status " << child.status << ")\n";
        std::exit(1);
    }
    Run run;
    run.cpu_seconds = child.cpu_seconds;
    std::istringstream text(child.output_tail);
    std::string line;
    const std::string headline = "Quenmark-NT-R: Simulation Completed after ";
    while (std::getline(text, line)) {
        if (line.rfind(headline, 0) == 0) {
            std::istringstream(line.substr(headline.size())) >> run.instructions;
        }
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string simulator = argc > 2 ? argv[2] : QUENMARK_PATH;

    char pattern[] = "/tmp/processor_throughput_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path directory = pattern;
    int status = 0;
    std::printf("%-30s %14s %10s %12s\n", "workload", "instructions", "cpu s", "M instr/s");
    std::fflush(stdout);
    for (const Workload& w : workloads()) {
        store_images_write(directory, w.store);
        std::ofstream(directory / "ElliottIn.dat") << w.commands;
        std::vector<double> rates;
        std::vector<double> seconds;
        std::int64_t reported = -1;
        for (int i = 0; i < runs; ++i) {
            const Run run = simulator_run(simulator, directory);
            reported = run.instructions;
            if (run.instructions != w.instructions) break;
            seconds.push_back(run.cpu_seconds);
            rates.push_back(static_cast<double>(run.instructions) / run.cpu_seconds / 1e6);
        }
        if (reported != w.instructions) {
            std::printf("%-30s reported %lld instructions, the program executes %lld\n",
                        w.name.c_str(), static_cast<long long>(reported),
                        static_cast<long long>(w.instructions));
            status = 1;
            continue;
        }
        std::sort(rates.begin(), rates.end());
        std::sort(seconds.begin(), seconds.end());
        std::printf("%-30s %14lld %10.3f %12.1f\n", w.name.c_str(),
                    static_cast<long long>(w.instructions), seconds[seconds.size() / 2],
                    rates[rates.size() / 2]);
        std::fflush(stdout);
    }
    fs::remove_all(directory);
    return status;
}
