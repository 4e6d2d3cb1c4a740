// A tape tool on arbitrary tapes and name lists: built once as lumtrace_fuzz (TOOL_LUMTRACE
// defined) and once as vellumscan_fuzz.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "tool_tapes.h"

#ifdef TOOL_LUMTRACE
#include "lumtrace.h"
constexpr auto tool_run = lumtrace_run;
constexpr const char* target_name = "lumtrace_fuzz";
#else
#include "vellumscan.h"
constexpr auto tool_run = show_tape_headers;
constexpr const char* target_name = "vellumscan_fuzz";
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::workspace_enter(argc, argv, target_name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream names(
        fuzz::tool_tapes_lay_out(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::ostringstream out, err;
    fuzz::descriptors_mark();
    tool_run(names, out, err);
    fuzz::descriptors_check();
    return 0;
}
