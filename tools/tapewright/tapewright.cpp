// The run: read the input whole, refuse it with every complaint or make every output in memory,
// and only then write the files, each first under a temporary name beside it.
#include "tapewright.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "assembler.h"
#include "command_line.h"
#include "disassembler.h"
#include "file_replace.h"
#include "load_tape.h"
#include "outputs.h"

namespace {

// Name, usage and help text for the shared command-line reader; usage_refuse prints the usage
// again after its own complaints.
const ProgramDescription tapewright_program = {
    "Tapewright",
    "usage: Tapewright [--commands FILE] [--jump] [--images FOLDER] [--tape FILE] "
    "[--listing FILE] [SOURCE]\n"
    "       Tapewright --disassemble [FOLDER | TAPE]",
    "Assembles a program for Quenmark-NT from SOURCE (standard input when it is missing or \"-\")\n"
    "into the outputs asked for; FILE \"-\" is standard output. With no output asked for, the\n"
    "amend lines go to standard output.\n"
    "  --commands FILE  amend lines that deposit the program, for ElliottIn.dat\n"
    "  --jump           end the amend lines with JUMP to the entry point\n"
    "  --images FOLDER  the store images Quenmark-NT.M0.dat and Quenmark-NT.M1.dat\n"
    "  --tape FILE      a tape that IPRAW and LOAD bring into the store and start\n"
    "  --listing FILE   each source line with its addresses and words\n"
    "  --disassemble    write source for the store images in FOLDER (the current folder when\n"
    "                   none is named), or for a tape that Tapewright made\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"};

enum OptionKey { commands_key, images_key, tape_key, listing_key, jump_key, disassemble_key };

// The flag is true for options that take a value, matching the usage text. Each key comes back to
// the callback in tapewright_options_get.
constexpr ProgramOption tapewright_option_table[] = {
    {"commands", true, commands_key}, {"images", true, images_key},
    {"tape", true, tape_key},         {"listing", true, listing_key},
    {"jump", false, jump_key},        {"disassemble", false, disassemble_key},
};

// Status 2 matches the shared reader's usage errors, and setting it is what makes
// tapewright_options_get stop before filling in `input`.
void usage_refuse(TapewrightOptions& options, const std::string& complaint, std::FILE* err) {
    std::fprintf(err, "Tapewright: %s\n%s\n", complaint.c_str(), tapewright_program.usage);
    options.exit_status = 2;
}

// Binary mode keeps tape bytes and carriage returns exactly as they are. On failure `read` is
// false and the returned text must be ignored.
std::string file_read(const std::string& name, std::istream& in, bool& read) {
    std::ostringstream text;
    // "-" reads the caller's stream and stands for standard input whether the input is a source or
    // a tape.
    if (name == "-") {
        text << in.rdbuf();
        read = !in.bad();
        return text.str();
    }
    std::ifstream file(name, std::ios::binary);
    // A folder must not pass as a readable file, even where a stream opens one.
    read = file.is_open() && !std::filesystem::is_directory(name);
    if (read) text << file.rdbuf();
    read = read && !file.bad();
    return text.str();
}

void complaints_put(std::ostream& err, const std::string& name,
                    const std::vector<Diagnostic>& complaints) {
    for (const Diagnostic& complaint : complaints) {
        err << name << ":" << complaint.at.line << ":" << complaint.at.column << ": "
            << complaint.message << "\n";
    }
}

struct OutputFile {
    std::string name;
    std::string contents;
};

// Writes every file or none: each goes to a temporary file beside it first, and the temporary
// files take their names only once all have been written. Returns the complaint, if any.
std::optional<std::string> files_write(const std::vector<OutputFile>& files) {
    // Holds only the temporaries actually created, so after an early failure it is shorter than
    // `files`.
    std::vector<std::string> temporaries;
    std::optional<std::string> complaint;
    for (const OutputFile& file : files) {
        std::string temporary;
        std::optional<std::string> failure = temporary_beside(file.name, temporary);
        if (!failure) {
            temporaries.push_back(temporary);
            failure = file_contents_write(temporary, file.contents);
        }
        // Stops at the first failure; the renaming loop below then never runs, so no final name is
        // touched.
        if (failure) {
            complaint = "cannot write \"" + file.name + "\": " + *failure;
            break;
        }
    }
    // Runs only once every file has a written temporary, so temporaries[i] belongs to files[i].
    for (std::size_t i = 0; !complaint && i < files.size(); ++i) {
        if (const auto failure = temporary_settle(temporaries[i], files[i].name)) {
            complaint = "cannot write \"" + files[i].name + "\": " + *failure;
        }
    }
    // Each temporary name is removed at the end, whether or not the run got as far as settling it.
    for (const std::string& temporary : temporaries) std::remove(temporary.c_str());
    return complaint;
}

int disassemble_run(const TapewrightOptions& options, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    StoreContents store;
    // A folder is read as the two store images, each filling its own half of one StoreContents.
    // Any other input is read as a tape.
    if (std::filesystem::is_directory(options.input)) {
        for (int image = 0; image < 2; ++image) {
            const std::string name =
                (std::filesystem::path(options.input) / store_image_names[image]).string();
            bool read = false;
            const std::string text = file_read(name, in, read);
            if (!read) {
                err << "Tapewright: cannot read \"" << name << "\"\n";
                return 1;
            }
            // Only one complaint comes back per image; the run stops at the first image that has
            // one.
            if (const std::optional<Diagnostic> complaint = store_image_read(text, image, store)) {
                complaints_put(err, name, {*complaint});
                return 1;
            }
        }
    } else {
        bool read = false;
        const std::string bytes = file_read(options.input, in, read);
        if (!read) {
            err << "Tapewright: cannot read \"" << options.input << "\"\n";
            return 1;
        }
        // load_tape_read reports trouble only by throwing TAPE_FAULT, whose row is printed as
        // given.
        try {
            store = load_tape_read(TapeRows(bytes.begin(), bytes.end()));
        } catch (const TAPE_FAULT& fault) {
            err << options.input << ": row " << fault.row << ": " << fault.complaint << "\n";
            return 1;
        }
    }
    // Flushing before the check makes a failed write show up in the stream state, so the exit
    // status reflects it.
    out << store_disassemble(store);
    out.flush();
    if (!out) {
        err << "Tapewright: standard output could not be written\n";
        return 1;
    }
    return 0;
}

int assemble_run(const TapewrightOptions& options, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    // Complaints about standard input name it "<stdin>", since "-" alone would say nothing in
    // "name:line:column".
    const std::string name = options.input == "-" ? "<stdin>" : options.input;
    bool read = false;
    const std::string source = file_read(options.input, in, read);
    if (!read) {
        err << "Tapewright: cannot read \"" << options.input << "\"\n";
        return 1;
    }
    // Assembly errors and the checks for each requested output are gathered into one list, so a
    // single run reports every complaint.
    Assembly assembly = program_assemble(source);
    std::vector<Diagnostic> complaints = assembly.errors;
    const auto complaints_add = [&complaints](const std::vector<Diagnostic>& more) {
        complaints.insert(complaints.end(), more.begin(), more.end());
    };
    const bool any_output = options.commands || options.images || options.tape || options.listing;
    // With no output asked for, the amend lines go to standard output. When other outputs are
    // asked for without --commands, the empty name means no amend lines; with just "--tape t", the
    // jump check below is skipped.
    const std::string commands = any_output ? options.commands.value_or("") : "-";
    // The entry point matters only when amend lines are actually made, including the default ones
    // on standard output.
    if (!commands.empty() && options.jump) complaints_add(jump_check(assembly.program));
    if (options.images) complaints_add(store_images_check(assembly.program));
    if (options.tape) complaints_add(load_tape_check(assembly.program));
    // Returns before any output is even made, so refused input leaves every file untouched.
    if (!complaints.empty()) {
        diagnostics_sort(complaints);
        complaints_put(err, name, complaints);
        return 1;
    }

    const Program& program = assembly.program;
    std::vector<OutputFile> files;
    std::string standard_output;
    // At most one output is named "-", which tapewright_options_get ensures, so standard_output is
    // never overwritten here.
    const auto output_add = [&](const std::string& file, std::string contents) {
        if (file == "-") {
            standard_output = std::move(contents);
        } else {
            files.push_back({file, std::move(contents)});
        }
    };
    if (!commands.empty()) output_add(commands, amend_lines_make(program, options.jump));
    if (options.images) {
        const std::array<std::string, 2> images = store_images_make(program_store(program));
        for (int image = 0; image < 2; ++image) {
            output_add((std::filesystem::path(*options.images) / store_image_names[image]).string(),
                       images[image]);
        }
    }
    if (options.tape) {
        const TapeRows tape = load_tape_make(program);
        output_add(*options.tape, std::string(tape.begin(), tape.end()));
    }
    if (options.listing) output_add(*options.listing, listing_make(program));

    // Files are written first, and standard output only if they all succeed; a file failure leaves
    // standard output empty.
    if (const std::optional<std::string> complaint = files_write(files)) {
        err << "Tapewright: " << *complaint << "\n";
        return 1;
    }
    out << standard_output;
    out.flush();
    if (!out) {
        err << "Tapewright: standard output could not be written\n";
        return 1;
    }
    return 0;
}

}  // namespace

TapewrightOptions tapewright_options_get(const std::vector<std::string>& arguments, std::FILE* out,
                                         std::FILE* err) {
    TapewrightOptions options;
    const ParsedCommandLine parsed = command_line_parse(
        tapewright_program, arguments, tapewright_option_table,
        [&options](int key, const char* value) {
            switch (static_cast<OptionKey>(key)) {
                case commands_key:
                    options.commands = value;
                    break;
                case images_key:
                    // --images names a folder for two files, so "-" cannot mean standard output
                    // here; the refusal is thrown to the shared reader.
                    if (std::string(value) == "-") {
                        throw USAGE_ERROR{"--images wants a folder, not standard output"};
                    }
                    options.images = value;
                    break;
                case tape_key:
                    options.tape = value;
                    break;
                case listing_key:
                    options.listing = value;
                    break;
                case jump_key:
                    options.jump = true;
                    break;
                case disassemble_key:
                    options.disassemble = true;
                    break;
            }
        },
        out, err);
    // The shared reader sets a status for --help, --version or a usage error; then nothing else
    // here applies.
    options.exit_status = parsed.exit_status;
    if (options.exit_status) return options;

    // Each comparison adds 0 or 1, counting outputs sent to "-"; --images is left out because it
    // can never be "-".
    const int to_standard_output =
        (options.commands == "-") + (options.tape == "-") + (options.listing == "-");
    // Only the first broken rule in this chain is reported.
    if (parsed.operands.size() > 1) {
        usage_refuse(options, "one input at a time, not \"" + parsed.operands[1] + "\" as well",
                     err);
    } else if (options.disassemble && (options.commands || options.images || options.tape ||
                                       options.listing || options.jump)) {
        // In this mode, --jump counts as an output option too.
        usage_refuse(options,
                     "--disassemble writes source on standard output and takes no "
                     "other output",
                     err);
    } else if (options.jump && !options.commands &&
               (options.images || options.tape || options.listing)) {
        // With no output option at all, --jump is accepted, because the default amend lines go to
        // standard output and end with the JUMP.
        usage_refuse(options, "--jump ends the amend lines: ask for them with --commands", err);
    } else if (to_standard_output > 1) {
        // Two outputs on standard output would clash, since only one can be kept for it.
        usage_refuse(options, "only one output can go to standard output", err);
    }
    if (options.exit_status) return options;
    // With no operand, disassembly reads the current folder's store images, and assembly reads
    // standard input.
    options.input =
        parsed.operands.empty() ? (options.disassemble ? "." : "-") : parsed.operands.front();
    return options;
}

int tapewright_run(const TapewrightOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    // Exactly one of the two runs happens, chosen by --disassemble.
    return options.disassemble ? disassemble_run(options, in, out, err)
                               : assemble_run(options, in, out, err);
}
