// The command line as every program of the project reads it: GNU long options through
// getopt_long, `--help` and `--version` answered alike, and a refused command line reported
// the same way everywhere (the complaint and the usage line on standard error, status 2).
#pragma once

#include <cstdio>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The project's version, set in one place (the top CMakeLists.txt).
extern const char* const project_version;

// What a program says about itself.
struct ProgramDescription {
    const char* name;   // "Lumtrace"
    const char* usage;  // the usage line without its line end: "usage: Lumtrace [TAPE...]"
    const char* help;   // the lines printed after the usage line by --help, each ended
};

// One option of a program, besides --help and --version.
struct ProgramOption {
    const char* name;  // the long name without its dashes: "leader"
    bool takes_value;  // "--leader 30" or "--leader=30"
    int key;           // handed to the program's option handler
};

// A value or an argument that the program refuses; ends the reading with status 2.
struct USAGE_ERROR {
    std::string complaint;  // "--leader wants a number of rows from 0 to 10000, not \"x\""
};

// The operands (arguments that are not options, in order) once the options have been taken.
struct ParsedCommandLine {
    std::vector<std::string> operands;
    std::optional<int> exit_status;  // set when the program must end at once with this status
};

// Reads `arguments` (the program name first, as main gets them). Each program option found is
// handed to `take` with its value (nullptr when it takes none); `take` may throw USAGE_ERROR.
// --help prints the usage and the help to `out`, --version the program's name and the
// project's version; both then end the program with status 0. An unknown option, a missing
// value or a USAGE_ERROR prints "NAME: complaint" and the usage line to `err` and ends it with
// status 2. Nothing else is printed, so a program that goes on has said nothing yet.
ParsedCommandLine command_line_parse(const ProgramDescription& program,
                                     const std::vector<std::string>& arguments,
                                     std::span<const ProgramOption> options,
                                     const std::function<void(int key, const char* value)>& take,
                                     std::FILE* out, std::FILE* err);

// The whole of a tool that reads tape names: its names are the operands, one name each, or,
// when there are none, the lines of standard input. `run` converts the names it reads from a
// stream, one per line, and returns the exit status.
int tape_list_program_main(const ProgramDescription& program, int argc, char** argv,
                           int (*run)(std::istream& names, std::ostream& out, std::ostream& err));
