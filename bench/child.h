// Running the real programs the benchmarks measure, with what the parent needs to judge a run:
// its wait status, its times and memory, and the end of what it wrote; the scratch folder they
// run in, the count the simulator reports, and the median of the timed runs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    int status = -1;  // as wait4 gives it
    double wall_seconds = 0;
    double cpu_seconds = 0;  // user plus system, the child's own
    long peak_kilobytes = 0;
    std::uint64_t output_bytes = 0;  // of standard output, when it is read
    std::string output_tail;         // the last 4096 bytes of standard output, when it is read
};

// Starts `arguments` (the program first; a name without a folder is looked up in PATH) in
// `directory`, its standard input read from the file `input` and its standard output on the
// descriptor `output`. Ends the benchmark if no process can be made.
inline pid_t child_start(const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const std::filesystem::path& input,
                         int output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || dup2(in, 0) != 0 || dup2(output, 1) != 1) _exit(126);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs `arguments` as `child_start` does and waits for it. With `output_read`, its standard
// output is read through a pipe as it comes and only the end of it is kept, so that a program
// may write any amount; otherwise it goes to /dev/null, which costs the program nothing.
inline ChildRun child_run(const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory,
                          const std::filesystem::path& input, bool output_read = true) {
    int output = -1;      // the child's standard output
    int output_end = -1;  // where the parent reads it, with `output_read`
    if (output_read) {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        output_end = pipe_ends[0];
        output = pipe_ends[1];
    } else {
        output = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (output < 0) {
            std::perror("/dev/null");
            std::exit(1);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = child_start(arguments, directory, input, output);
    close(output);
    ChildRun run;
    if (output_read) {
        static char block[1 << 16];
        for (;;) {
            const ssize_t got = read(output_end, block, sizeof block);
            if (got <= 0) break;
            run.output_bytes += static_cast<std::uint64_t>(got);
            run.output_tail.append(block, static_cast<std::size_t>(got));
            if (run.output_tail.size() > 4096) {
                run.output_tail.erase(0, run.output_tail.size() - 4096);
            }
        }
        close(output_end);
    }
    rusage usage{};
    if (wait4(pid, &run.status, 0, &usage) != pid) {
        std::perror("wait4");
        std::exit(1);
    }
    run.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peak_kilobytes = usage.ru_maxrss;
    return run;
}

// A fresh folder in the temporary directory, named from `prefix`. Ends the benchmark if none can
// be made.
inline std::filesystem::path scratch_make(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// The instruction count of the simulator's completion report at the end of its console output;
// -1 when there is none.
inline std::int64_t reported_instructions(const std::string& console_tail) {
    const std::string headline = "Quenmark-NT-R: Simulation Completed after ";
    std::istringstream text(console_tail);
    std::int64_t count = -1;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(headline, 0) == 0) std::istringstream(line.substr(headline.size())) >> count;
    }
    return count;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
