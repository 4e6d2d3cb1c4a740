// Lumtrace: tape files named as arguments or on standard input, their annotated text on
// standard output.
#include "command_line.h"
#include "lumtrace.h"

namespace {

constexpr ProgramDescription lumtrace_program = {
    "Lumtrace",
    "usage: Lumtrace [TAPE...]",
    "Writes each tape file as annotated text: the code it is punched in (920 FlexoWriter or\n"
    "903 TeleType), its characters, every parity error and unknown character, its halt codes,\n"
    "and two lines of counts at the end. The tapes are named as arguments or, when there are\n"
    "none, one per line on standard input.\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
    return tape_list_program_main(lumtrace_program, argc, argv, lumtrace_run);
}
