// Quillpunch: UTF-8 text on standard input, a paper tape on standard output.
#include <iostream>
#include <string>
#include <vector>

#include "quillpunch.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);  // the tape goes out in one block
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return quillpunch_run(arguments, std::cin, std::cout, std::cerr);
}
