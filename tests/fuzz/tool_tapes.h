// The tape tools' fuzz inputs: a list of names, then up to three tapes.
#pragma once

#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "fuzz_workspace.h"

namespace fuzz {

// Lays out the tapes "a", "b" and "c" from the parts after the name list (a part that is absent
// leaves its tape absent) and returns the name list, confined to the working directory.
inline std::string tool_tapes_lay_out(std::string_view input) {
    static const char* const tape_names[] = {"a", "b", "c"};
    const auto parts = input_split(input, 4);
    workspace_clear({});
    for (std::size_t i = 1; i < parts.size(); ++i) file_put(tape_names[i - 1], parts[i]);
    return tape_names_confine(parts[0]);
}

}  // namespace fuzz
