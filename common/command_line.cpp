// Option reading shared by the programs, on getopt_long.
#include "command_line.h"

#include <getopt.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "version.h"

// Defined from the build's QUENMARK_PROJECT_VERSION; --version prints it after the program's name.
const char* const project_version = QUENMARK_PROJECT_VERSION;

namespace {

// Keys for the two options every program gets; they differ from -1, '?' and ':', which getopt_long
// also returns and the loop below tests for.
constexpr int help_key = -1000;
constexpr int version_key = -1001;

// The one form of every refusal: "NAME: complaint" on one line, then the usage line.
void usage_refusal_put(const ProgramDescription& program, const std::string& complaint,
                       std::FILE* err) {
    std::fprintf(err, "%s: %s\n%s\n", program.name, complaint.c_str(), program.usage);
}

}  // namespace

// Builds a writable argv and an option table from `options` plus --help and --version, then lets
// getopt_long walk them; --help, --version or a refusal returns at once with exit_status set, and
// only a clean scan reaches the operand list.
ParsedCommandLine command_line_parse(const ProgramDescription& program,
                                     const std::vector<std::string>& arguments,
                                     std::span<const ProgramOption> options,
                                     const std::function<void(int key, const char* value)>& take,
                                     std::FILE* out, std::FILE* err) {
    // getopt_long works on a writable argv of its own.
    std::vector<std::string> copies(arguments);
    // These pointers lead into `copies`, which must not change size while they are used; the
    // trailing nullptr is the terminator getopt expects, and argc below leaves it out.
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<option> table;
    for (const ProgramOption& program_option : options) {
        // With a null flag pointer, getopt_long returns the key itself when this option matches.
        table.push_back({program_option.name,
                         program_option.takes_value ? required_argument : no_argument, nullptr,
                         program_option.key});
    }
    table.push_back({"help", no_argument, nullptr, help_key});
    table.push_back({"version", no_argument, nullptr, version_key});
    // The all-zero entry ends the table for getopt_long; the refusal check below skips it by its
    // null name.
    table.push_back({nullptr, 0, nullptr, 0});

    ParsedCommandLine parsed;
    // "+": options end at the first operand, as POSIX has it; ":": a missing value is reported
    // here, in our words, rather than by getopt itself.
    optind = 0;  // a fresh scan, also when called again in one process
    // Keeps getopt silent, so that every refusal is printed by this function alone.
    opterr = 0;
    const int argc = static_cast<int>(argv.size()) - 1;
    for (;;) {
        // The index of the argument this call starts on, so that a refusal can quote it as
        // written, "--leader=30" whole; optind is 0 only before the first call, when the scan
        // starts at argv[1].
        const int previous = optind == 0 ? 1 : optind;
        const int key = getopt_long(argc, argv.data(), "+:", table.data(), nullptr);
        if (key == -1) break;
        if (key == help_key || key == version_key) {
            if (key == help_key) {
                std::fprintf(out, "%s\n%s", program.usage, program.help);
            } else {
                std::fprintf(out, "%s %s\n", program.name, project_version);
            }
            // A full disk must not pass for help given.
            parsed.exit_status = std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
            if (*parsed.exit_status != 0) {
                std::fprintf(err, "%s: standard output could not be written\n", program.name);
            }
            return parsed;
        }
        // An empty text when `previous` lies past the last argument, so the index never reaches
        // the nullptr terminator.
        const std::string given = previous < argc ? argv[previous] : "";
        if (key == '?') {
            // "--name=value" for an option that takes no value, or an unknown option.
            bool known = false;
            const std::size_t equals = given.find('=');
            // Known only when the text before '=' is "--" and a table name: "--help=1" gives
            // "option --help=1 takes no value", while "--nosuch=1" and "--helpx" (no '=') are
            // unknown options.
            for (const option& entry : table) {
                known = known || (entry.name != nullptr && equals != std::string::npos &&
                                  given.compare(0, equals, std::string("--") + entry.name) == 0);
            }
            usage_refusal_put(program,
                              known ? "option " + given + " takes no value"
                                    : "unknown option \"" + given + "\"",
                              err);
            parsed.exit_status = 2;
            return parsed;
        }
        if (key == ':') {
            usage_refusal_put(program, "option " + given + " needs a value", err);
            parsed.exit_status = 2;
            return parsed;
        }
        // With no program options, as in tape_list_program_main, every key is handled above, so a
        // null `take` is never called.
        try {
            take(key, optarg);
        } catch (const USAGE_ERROR& refusal) {
            usage_refusal_put(program, refusal.complaint, err);
            parsed.exit_status = 2;
            return parsed;
        }
    }
    // Because of "+", everything from the first operand on is an operand: "prog --leader 30 a -b"
    // gives "a" and "-b".
    for (int at = optind; at < argc; ++at) parsed.operands.emplace_back(argv[at]);
    return parsed;
}

// Takes no options beyond --help and --version; the operands are joined into one text, each
// followed by a line end, so `run` reads them exactly as it reads lines of standard input.
int tape_list_program_main(const ProgramDescription& program, int argc, char** argv,
                           int (*run)(std::istream& names, std::ostream& out, std::ostream& err)) {
    const ParsedCommandLine command_line = command_line_parse(
        program, std::vector<std::string>(argv, argv + argc), {}, nullptr, stdout, stderr);
    if (command_line.exit_status) return *command_line.exit_status;
    std::string listed;
    for (const std::string& name : command_line.operands) {
        // Such a name would come out of the joined text as two names.
        if (name.find('\n') != std::string::npos) {
            std::fprintf(stderr, "%s: a tape name cannot hold a line end\n%s\n", program.name,
                         program.usage);
            return 2;
        }
        listed += name + '\n';
    }
    // Every path that reaches this line has written nothing yet, which matters because the effect
    // of this call is implementation-defined once the standard streams have been used.
    std::ios::sync_with_stdio(false);  // the tools write in large blocks of their own
    if (command_line.operands.empty()) return run(std::cin, std::cout, std::cerr);
    std::istringstream names(listed);
    return run(names, std::cout, std::cerr);
}
