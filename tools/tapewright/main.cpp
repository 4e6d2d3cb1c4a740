// Tapewright: Tapewright source assembled into amend lines, store images, a load tape or a
// listing; or store images and load tapes disassembled into source.
#include <iostream>
#include <string>
#include <vector>

#include "tapewright.h"

int main(int argc, char** argv) {
    const TapewrightOptions options =
        tapewright_options_get(std::vector<std::string>(argv, argv + argc), stdout, stderr);
    if (options.exit_status) return *options.exit_status;
    std::ios::sync_with_stdio(false);  // the outputs go out in one block each
    return tapewright_run(options, std::cin, std::cout, std::cerr);
}
