// Starting the real programs the benchmarks measure.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// Starts `program` in `directory`, its standard input read from the file `input` and its
// standard output on the descriptor `output`. Ends the benchmark if no process can be made.
inline pid_t child_start(const std::string& program, const std::filesystem::path& directory,
                         const std::filesystem::path& input, int output) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || dup2(in, 0) != 0 || dup2(output, 1) != 1) _exit(126);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

}  // namespace bench
