// The signals that end a run. They are thrown deep inside the simulator and caught once, in main.
#pragma once

#include <string>
#include <vector>

#include "../simulator_state.h"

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

// Starts the simulator up and runs its commands until the run ends, whichever way it ends;
// prints the report of that end and returns the program's exit status: 0 after QUIT, the end
// of the command input or the operator closing the plot window; 1 after every other end, with
// one line on standard error saying what ended the run and where, and whenever console or
// punch output could not be written. Whatever is thrown, the console and the punch file keep
// everything written to them.
int simulator_run(SimulatorState& state);
