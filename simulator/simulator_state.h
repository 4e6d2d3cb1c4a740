// The one record of the simulator's state, alive from start-up until the program returns.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "output/console_state.h"
#include "devices/peripheral_state.h"
#include "devices/plot_state.h"
#include "machine/machine_state.h"

class CycleHost;

// A reading of the local clock: seconds since the epoch and nanoseconds.
struct CalendarTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// How the run is going to end, for the exit status and the line on standard error. The
// console is never told: what it shows is the same whichever way the run ends.
struct RunEnding {
    std::string failure;          // what ended the run and where; empty while nothing failed
    std::string output_failure;  // standard output or the plot file could not be written, and why
    bool punch_failed = false;    // punched bytes were lost (and reported when it happened)
    bool plot_file_written = false;
};

struct SimulatorState {
    ConsoleState console;
    MachineState machine;
    PeripheralState peripherals;
    PlotState plotter;

    std::int64_t instcount = 0;  // instruction steps begun since start-up
    CalendarTime simstart;
    CalendarTime simstop;
    std::int32_t year = 0, month = 0, day = 0;  // local date of simstop
    std::int64_t stop = 0;                      // elapsed nanoseconds, simstop minus simstart

    // The run ends once this many instructions have been executed (--max-instructions).
    std::int64_t instruction_limit = std::numeric_limits<std::int64_t>::max();
    bool executing = false;  // the machine runs (rather than the command loop)
    std::string plot_file;   // where the plotter's paper goes when the run ends (--plot-file)
    RunEnding ending;

    CycleHost* host = nullptr;          // the program hosting the run, if it needs the cycle
    CalendarTime (*clock)() = nullptr;  // the local clock; tests put a fixed one here
    // Words 0 to 16383 as the store images would load them, read once by whoever runs the
    // simulator many times on the same images (the fuzz target); null: start-up reads the files.
    const Word* loaded_store = nullptr;
};
