// The tape header viewer: for each tape file named on its input it draws 253 rows, from the
// tape's first non-blank row on, as a picture of the holes with column numbers beneath.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

constexpr int header_length = 253;  // tape rows in one picture

// One picture's rows: position 0 is the tape's first non-zero row, positions past the end of the
// tape hold 0.
using TapeHeader = std::array<std::uint8_t, header_length>;

// A tape file that cannot be opened or read; it ends the run.
struct UNREADABLE_TAPE {
    std::string name;
    std::string reason;  // the system's words for the failure
};

// Reads the named tape up to its header's last row and no further. Empty when the tape has no
// non-zero row (an empty file included). Throws UNREADABLE_TAPE.
std::optional<TapeHeader> tape_header_get(const std::string& name);

// The four picture lines, bit values 1 and 2 on the first and 64 and 128 on the last, each of
// 253 characters and a line end.
void header_picture_put(std::ostream& out, const TapeHeader& header);

// Three lines of 253 digits, the hundreds, tens and units of each position.
void column_numbers_put(std::ostream& out);

// Shows each tape named on a line of `names` (the whole line, less its line end) on `out`; a blank
// tape gets a note on `err` and the run goes on. Returns the exit status: 0, or 1 after a tape
// that cannot be read, which is named on `err` and ends the run.
int show_tape_headers(std::istream& names, std::ostream& out, std::ostream& err);
