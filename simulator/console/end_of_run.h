// The signals that end a run. They are thrown deep inside the simulator and caught once, in main.
#pragma once

#include <string>

#include "../simulator_state.h"

struct FATAL_EXCEPTION {};  // orderly end: wait for the plot window, then the completion report
struct TROUBLE {};          // emergency stop: store dump, then the report

// A file the run needs does not exist: the advice about missing files.
struct MISSING_FILE {};

// A value left its range: the plotter's off-screen report.
struct RANGE_FAILURE {};

// A file that exists but cannot be used (a store image too short or not numbers, a directory,
// no permission): named on standard error, failure status.
struct UNUSABLE_FILE {
    std::string file;
    std::string reason;
};

// Starts the simulator up and runs its commands until the run ends, whichever way it ends;
// prints the report of that end and returns the program's exit status.
int simulator_run(SimulatorState& state);
