// The signals that end a run: thrown wherever in the simulator the run must end, and caught
// once, at the top, where each way of ending is reported.
#pragma once

#include <string>
#include <vector>

struct FATAL_EXCEPTION {};  // orderly end: wait for the plot window, then the completion report
struct TROUBLE {};          // emergency stop: store dump, then the report

// A file the run needs does not exist: the advice about missing files.
struct MISSING_FILE {
    std::vector<std::string> names;  // every file of those the run needed then that is missing
};

// A value left its range: the plotter's off-screen report.
struct RANGE_FAILURE {};

// The run has executed as many instructions as --max-instructions allows: the completion
// report at once, with no wait for the plot window.
struct INSTRUCTION_LIMIT {};

// A file that exists but cannot be used (a store image too short or not numbers, a directory,
// no permission): named on standard error, failure status.
struct UNUSABLE_FILE {
    std::string file;
    std::string reason;
};
