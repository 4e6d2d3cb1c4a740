// The tape-to-text converter: for each tape file named on its input it writes a header line, the
// code it recognised, the decoded text and a note on everything wrong or unusual, and at the end
// two lines of counts for the whole run.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "flexowriter_code.h"

// The column a tab moves the text to from `column` (counted from 1): 11 from columns 1 to 10,
// then 17, 27, 37 and on every ten. Always to the right of `column`.
constexpr std::int64_t tab_stop_after(std::int64_t column) {
    return column <= 10 ? 11 : 10 * ((column + 3) / 10) + 7;
}

// Converts each tape named on a line of `names` (the whole line, less its line end and a carriage
// return before it) onto `out`, then writes the two summary lines. Returns the exit status: 0,
// or 1 after a tape that cannot be opened or read; that tape's header line is the last text on
// `out`, one line on `err` names it and the reason, and the summary lines are not written.
int lumtrace_run(std::istream& names, std::ostream& out, std::ostream& err);
