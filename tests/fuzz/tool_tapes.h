// The tape tools' fuzz inputs: a list of names, then up to three tapes.
#pragma once

#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "fuzz_workspace.h"

namespace fuzz {

// Names read from the list at most: a further name only repeats the work of one already read,
// and a list of a thousand copies of one name would read its tape a thousand times in a run.
inline constexpr int names_kept = 6;

// Lays out the tapes "a", "b" and "c" from the parts after the name list (a part that is absent
// leaves its tape absent) and returns the name list, cut to its first `names_kept` lines and
// confined to the working directory.
inline std::string tool_tapes_lay_out(std::string_view input) {
    static const char* const tape_names[] = {"a", "b", "c"};
    const auto parts = input_split(input, 4);
    workspace_clear({});
    for (std::size_t i = 1; i < parts.size(); ++i) file_put(tape_names[i - 1], parts[i]);
    std::string_view names = parts[0];
    std::size_t end = 0;
    for (int line = 0; line < names_kept && end < names.size(); ++line) {
        const std::size_t line_end = names.find('\n', end);
        end = line_end == std::string_view::npos ? names.size() : line_end + 1;
    }
    return tape_names_confine(names.substr(0, end));
}

}  // namespace fuzz
