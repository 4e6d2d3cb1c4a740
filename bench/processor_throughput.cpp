// How fast the simulator executes instructions: runs the real Quenmark-NT on six looping
// programs (the workloads), each bounded by counters so that it ends in a dynamic stop and then
// QUIT, and prints two kinds of figures for each:
//
// - the simulated instructions per second of the child's processor time (user plus system, from
//   wait4), the median of several runs, and that rate divided by the rate of the first workload,
//   alu. The workloads take turns (alu, muldiv, ..., alu, muldiv, ...), so that other work on the
//   machine falls on all of them alike and the ratios hold better than the rates;
// - where valgrind is found: the host instructions per simulated instruction, counted by
//   callgrind on two runs of the same workload, one with twice the outer rounds of the other,
//   as the difference of their host instruction counts divided by the difference of their
//   simulated ones, so that start-up and shut-down cancel out. The count does not depend on the
//   load of the machine.
//
// Every instruction count is taken from the completion report and checked against the count the
// loops must execute, so a figure always stands for work really done.
//
//   processor_throughput [RUNS] [SIMULATOR]     RUNS: timed runs per workload (default 5)
//   processor_throughput --workload NAME FOLDER writes the store images and command file of the
//                                               workload's timed run into FOLDER, for another
//                                               simulator to run (the web page's benchmark)
#include <unistd.h>  // access

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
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

// A program that runs for any number of outer rounds, each of the same instructions.
struct Workload {
    std::string name;
    std::map<int, Word> store;  // the program and its data, the outer count apart
    std::string commands;       // given before the JUMP that starts the program
    int start = 0;
    int outer_count = 0;                  // the word that counts the outer rounds up to 0
    std::int64_t round_instructions = 0;  // what one outer round executes
    int timed_rounds = 0;                 // outer rounds of a timed run
    int counted_rounds = 0;  // outer rounds of the shorter callgrind run; the longer has twice
};

// What the program executes in `outer_rounds`, the final stop included.
std::int64_t instructions_of(const Workload& w, int outer_rounds) {
    return outer_rounds * w.round_instructions + 1;
}

// The two nested counting loops every workload shares, in module 0:
//   start:     ... the prologue ...
//              4 inner_init; 5 inner          inner := -inner_rounds
//   body:      ... the workload's instructions ...
//              10 inner; 4 inner; 9 body      until inner reaches 0
//              10 outer; 4 outer; 9 start     until outer reaches 0
//              8 self                         dynamic stop
// The program starts at `start`, 100, with the prologue (none unless given); the body follows
// at 102 plus the prologue's length. Data belong at 200 on.
Workload looped(const std::string& name, const std::vector<Word>& body, int inner_rounds,
                std::map<int, Word> data, const std::vector<Word>& prologue = {}) {
    const int start = 100;
    const int inner = start - 10, outer = start - 9, inner_init = start - 8;
    Workload w{name, std::move(data), "", start, outer, 0, 0, 0};
    int at = start;
    for (Word word : prologue) w.store[at++] = word;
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
    const std::int64_t round = static_cast<std::int64_t>(body.size()) + 3;
    w.round_instructions =
        static_cast<std::int64_t>(prologue.size()) + 2 + round * inner_rounds + 3;
    return w;
}

Workload with_rounds(Workload w, int timed_rounds, int counted_rounds) {
    w.timed_rounds = timed_rounds;
    w.counted_rounds = counted_rounds;
    return w;
}

// The workloads; the first, alu, is the one the others' rates are divided by.
std::vector<Workload> workloads() {
    std::vector<Workload> list;

    // Functions 0 to 11, each once in a round of 12 with the loop's own load, count and jump;
    // the body starts at 102, and its two jumps go to the instruction after them.
    list.push_back(
        with_rounds(looped("alu",
                           {ins(0, 200), ins(1, 201), ins(2, 202), ins(3, 203), ins(5, 204),
                            ins(6, 205), ins(7, 109), ins(11, 206), ins(8, 111)},
                           100000, {{200, 0}, {201, 1}, {202, 12345}, {205, 262143}}),
                    400, 2));

    // Five multiplies and three divides in a round of 20, on operands of all signs and sizes:
    // x and y are changed by every round, and some dividends are not smaller in magnitude than
    // their divisors, so that the divide overflows.
    {
        enum : int { x = 200, y, k1, c1, m2, m3, m4, d1, d2, d3, t, r1, r2 };
        // clang-format off
        list.push_back(with_rounds(
            looped("muldiv",
                   {ins(4, x),   ins(12, k1), ins(3, t),   ins(4, t),   ins(1, c1),  ins(5, x),
                    ins(13, d1), ins(5, r1),  ins(12, m2), ins(13, d2), ins(12, m3), ins(1, y),
                    ins(5, y),   ins(12, x),  ins(13, d3), ins(12, m4), ins(5, r2)},
                   100000,
                   {{x, 54321},          {y, minus(33333)}, {k1, 49381}, {c1, 77777},
                    {m2, minus(70001)},  {m3, 123457},      {m4, 91234}, {d1, 100003},
                    {d2, minus(120001)}, {d3, 65539}}),
            50, 1));
        // clang-format on
    }

    // Twelve shifts of 1 to 8 places either way, one of 18 places left and one of 36 right, in
    // a round of 25; v is negative, so that right shifts bring in ones.
    {
        enum : int { v = 200, w, s1, s2, s3, s4 };
        const auto left = [](int places) { return ins(14, places); };
        const auto right = [](int places) { return ins(14, 8192 - places); };
        // clang-format off
        list.push_back(with_rounds(
            looped("shift",
                   {ins(4, v),  left(1),  right(1), left(2),    right(3),   left(4),  right(5),
                    ins(5, s1), ins(4, w), left(6), right(7),   left(8),    right(8), left(3),
                    right(6),   ins(5, s2), ins(4, v), left(18), ins(5, s3), ins(4, w), right(36),
                    ins(5, s4)},
                   100000, {{v, 171717}, {w, 54321}}),
            100, 1));
        // clang-format on
    }

    // Eight outputs to the punch address 6144 in a round of 21, the bytes counting up; once
    // dropped (sink form), once printed on the console as decimal numbers (binary form).
    {
        enum : int { c = 200, one };
        std::vector<Word> body{ins(4, c)};
        for (int i = 0; i < 8; ++i) {
            body.push_back(ins(15, 6144));
            body.push_back(ins(1, one));
        }
        body.push_back(ins(5, c));
        Workload sink = looped("output-sink", body, 100000, {{c, 0}, {one, 1}});
        Workload binary = sink;
        sink.commands = "OPSIN\n";
        binary.name = "output-bin";
        binary.commands = "OPBIN\n";
        list.push_back(with_rounds(sink, 100, 1));
        list.push_back(with_rounds(binary, 40, 1));
    }

    // B walks from 16384 to 65519, through modules 2 to 7: each round of 8 loads the word at B,
    // subtracts it from the word 8 above (negate and add), stores the difference at B, counts
    // the word 8 above and counts B, so that the walk covers words 16384 to 65527 and never
    // reaches the program in module 0.
    {
        enum : int { first = 200 };
        const int words = 65519 - 16384 + 1;
        list.push_back(with_rounds(looped("bmod",
                                          {ins(4, 0, true), ins(2, 8, true), ins(5, 0, true),
                                           ins(10, 8, true), ins(10, 1)},
                                          words, {{first, 16384}}, {ins(0, first)}),
                                   1200, 6));
    }
    return list;
}

// Writes the store images, with the outer count set, and the command file of a run of
// `outer_rounds` into `directory`.
void program_put(const fs::path& directory, const Workload& w, int outer_rounds) {
    fs::create_directories(directory);
    std::map<int, Word> store = w.store;
    store[w.outer_count] = minus(outer_rounds);
    for (int module = 0; module < 2; ++module) {
        std::ofstream image(directory /
                            (module == 0 ? "Quenmark-NT.M0.dat" : "Quenmark-NT.M1.dat"));
        for (int address = module * 8192; address < (module + 1) * 8192; ++address) {
            const auto found = store.find(address);
            const Word word = found == store.end() ? 0 : found->second;
            image << word / 8192 << ' ' << word % 8192 << '\n';
        }
    }
    std::ofstream(directory / "ElliottIn.dat") << w.commands << "JUMP " << w.start << "\nQUIT\n";
}

// Whether `run` of the workload `name` ended well; says why not.
bool ended_well(const bench::ChildRun& run, const std::string& name) {
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) return true;
    std::printf("%-12s the simulator failed (wait status %d)\n", name.c_str(), run.status);
    return false;
}

// Runs the simulator (or `arguments`, which end with it) in `directory`, whose program must
// execute `expected` instructions, with the console read back. Returns nothing, after saying
// why, when the run fails or its count is not the expected one.
std::optional<bench::ChildRun> checked_run(const std::vector<std::string>& arguments,
                                           const fs::path& directory, const std::string& name,
                                           std::int64_t expected) {
    bench::ChildRun run = bench::child_run(arguments, directory, "/dev/null");
    if (!ended_well(run, name)) return std::nullopt;
    const std::int64_t reported = bench::reported_instructions(run.output_tail);
    if (reported != expected) {
        std::printf("%-12s reported %lld instructions, the program executes %lld\n", name.c_str(),
                    static_cast<long long>(reported), static_cast<long long>(expected));
        return std::nullopt;
    }
    return run;
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path == nullptr ? "" : path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((fs::path(folder.empty() ? "." : folder) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The total of instructions executed (Ir) that callgrind wrote into `file`; -1 without one.
std::int64_t callgrind_total(const fs::path& file) {
    std::ifstream text(file);
    std::int64_t total = -1;
    for (std::string line; std::getline(text, line);) {
        for (const std::string key : {"totals:", "summary:"}) {
            if (line.rfind(key, 0) == 0) std::istringstream(line.substr(key.size())) >> total;
        }
    }
    return total;
}

// Timed runs, the workloads taking turns; true when every run counted what it should. Each
// program is run once first with its console read back, to check its count; the timed runs of
// the same program write the console to /dev/null, because a pipe would add the cost of
// carrying the console text (some 100 MB for output-bin) to the simulator's system time.
bool rates_put(const std::vector<Workload>& list, const std::string& simulator,
               const fs::path& scratch, int runs) {
    std::printf("Simulated instructions per second of processor time, median of %d runs\n", runs);
    std::printf("%-12s %14s %9s %11s %16s\n", "workload", "instructions", "cpu s", "M instr/s",
                "relative to alu");
    std::fflush(stdout);
    std::vector<std::vector<double>> seconds(list.size());
    std::vector<bool> failed(list.size(), false);
    const auto folder = [&](const Workload& w) { return scratch / ("timed-" + w.name); };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Workload& w = list[i];
        program_put(folder(w), w, w.timed_rounds);
        failed[i] =
            !checked_run({simulator}, folder(w), w.name, instructions_of(w, w.timed_rounds));
    }
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (failed[i]) continue;
            const bench::ChildRun done =
                bench::child_run({simulator}, folder(list[i]), "/dev/null", false);
            if (ended_well(done, list[i].name)) {
                seconds[i].push_back(done.cpu_seconds);
            } else {
                failed[i] = true;
            }
        }
    }
    double alu_rate = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (failed[i]) continue;
        const std::int64_t instructions = instructions_of(list[i], list[i].timed_rounds);
        const double cpu = bench::median(seconds[i]);
        const double rate = static_cast<double>(instructions) / cpu;
        if (i == 0) alu_rate = rate;
        std::printf("%-12s %14lld %9.3f %11.1f", list[i].name.c_str(),
                    static_cast<long long>(instructions), cpu, rate / 1e6);
        if (alu_rate > 0) std::printf(" %16.3f", rate / alu_rate);
        std::printf("\n");
    }
    std::fflush(stdout);
    return std::find(failed.begin(), failed.end(), true) == failed.end();
}

// Host instructions per simulated instruction under callgrind; true when every run counted
// what it should.
bool host_instructions_put(const std::vector<Workload>& list, const std::string& simulator,
                           const fs::path& scratch) {
    if (!on_path("valgrind")) {
        std::printf("valgrind not found: no host instructions per simulated instruction\n");
        return true;
    }
    std::printf(
        "Host instructions per simulated instruction (callgrind), from a run of N outer "
        "rounds and one of 2N\n");
    std::printf("%-12s %3s %14s %16s %14s\n", "workload", "N", "simulated 2N-N", "host 2N-N",
                "host/simulated");
    std::fflush(stdout);
    bool all_counted = true;
    for (const Workload& w : list) {
        std::int64_t simulated[2], host[2];
        bool counted = true;
        for (int k = 0; k < 2 && counted; ++k) {
            const int rounds = w.counted_rounds * (k + 1);
            const fs::path folder =
                scratch / ("callgrind-" + w.name + "-" + std::to_string(rounds));
            const fs::path out = folder / "callgrind.out";
            program_put(folder, w, rounds);
            simulated[k] = instructions_of(w, rounds);
            counted = checked_run({"valgrind", "--tool=callgrind", "--quiet",
                                   "--callgrind-out-file=" + out.string(), simulator},
                                  folder, w.name, simulated[k])
                          .has_value();
            host[k] = counted ? callgrind_total(out) : -1;
            if (counted && host[k] < 0) {
                std::printf("%-12s callgrind wrote no total into %s\n", w.name.c_str(),
                            out.c_str());
                counted = false;
            }
        }
        if (!counted) {
            all_counted = false;
            continue;
        }
        const std::int64_t simulated_difference = simulated[1] - simulated[0];
        const std::int64_t host_difference = host[1] - host[0];
        std::printf(
            "%-12s %3d %14lld %16lld %14.2f\n", w.name.c_str(), w.counted_rounds,
            static_cast<long long>(simulated_difference), static_cast<long long>(host_difference),
            static_cast<double>(host_difference) / static_cast<double>(simulated_difference));
        std::fflush(stdout);
    }
    return all_counted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--workload") {
        for (const Workload& w : workloads()) {
            if (w.name != argv[2]) continue;
            program_put(argv[3], w, w.timed_rounds);
            std::printf("%lld\n", static_cast<long long>(instructions_of(w, w.timed_rounds)));
            return 0;
        }
        std::fprintf(stderr, "processor_throughput: no workload named %s\n", argv[2]);
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Absolute, because the simulator runs in the scratch folder.
    const std::string simulator = fs::absolute(argc > 2 ? argv[2] : QUENMARK_PATH).string();

    const fs::path scratch = bench::scratch_make("processor_throughput");
    const std::vector<Workload> list = workloads();
    bool all_counted = rates_put(list, simulator, scratch, runs);
    std::printf("\n");
    all_counted = host_instructions_put(list, simulator, scratch) && all_counted;
    fs::remove_all(scratch);
    return all_counted ? 0 : 1;
}
