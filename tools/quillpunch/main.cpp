// Quillpunch: UTF-8 text on standard input, a paper tape on standard output.
#include <iostream>
#include <string>
#include <vector>

#include "quillpunch.h"

int main(int argc, char** argv) {
    const CommandLine command_line =
        command_line_get(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
    if (command_line.exit_status) return *command_line.exit_status;
    std::ios::sync_with_stdio(false);  // the tape goes out in one block
    return quillpunch_run(command_line, std::cin, std::cout, std::cerr);
}
