// Lumtrace on arbitrary tapes and name lists.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "lumtrace.h"
#include "tool_tapes.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::workspace_enter(argc, argv, "lumtrace_fuzz");
    return 0;
}

// Descriptors are marked only after the tapes are laid out, so file_put's opens, already closed,
// never count; what the tool writes to out and err stays in memory and is discarded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream names(
        fuzz::tool_tapes_lay_out(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::ostringstream out, err;
    fuzz::descriptors_mark();
    lumtrace_run(names, out, err);
    fuzz::descriptors_check();
    return 0;
}
