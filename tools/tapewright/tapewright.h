// Tapewright as a program: its command line, and a run that assembles one source into the
// outputs asked for, or disassembles store images or a load tape into source.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct TapewrightOptions {
    // Where each output goes; "-" is standard output. With none of the four given, the amend
    // lines go to standard output.
    std::optional<std::string> commands;  // amend lines
    std::optional<std::string> images;    // the folder for the two store images
    std::optional<std::string> tape;      // the load tape
    std::optional<std::string> listing;
    bool jump = false;  // the amend lines end with JUMP to the entry point
    bool disassemble = false;
    std::string input;               // the source ("-": standard input), or what to
                                     // disassemble: a folder of store images or a tape
    std::optional<int> exit_status;  // set when the program ends without a run
};

// The options from the program's arguments (the program name first), read with the shared
// command-line reader: --help and --version on `out`, usage errors on `err` with status 2.
TapewrightOptions tapewright_options_get(const std::vector<std::string>& arguments, std::FILE* out,
                                         std::FILE* err);

// One run. Every complaint goes to `err`, "name:line:column: message" for the source and the
// store images, "name: row N: message" for a tape. Returns 0, or 1 when anything is refused or
// cannot be read or written; then no output file has been written or changed.
int tapewright_run(const TapewrightOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);
