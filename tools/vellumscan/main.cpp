// Vellumscan: tape files named as arguments or on standard input, the pictures of their first
// rows on standard output.
#include "command_line.h"
#include "vellumscan.h"

namespace {

constexpr ProgramDescription vellumscan_program = {
    "Vellumscan",
    "usage: Vellumscan [TAPE...]",
    "Draws the first 253 rows of each tape file, from its first row with a hole on, as a\n"
    "picture of the holes with column numbers beneath. The tapes are named as arguments or,\n"
    "when there are none, one per line on standard input.\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
    return tape_list_program_main(vellumscan_program, argc, argv, show_tape_headers);
}
