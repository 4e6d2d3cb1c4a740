// The one record of the simulator's state, alive from start-up until the program returns.
#pragma once

#include <cstdint>
#include <ctime>

#include "console/console_state.h"
#include "peripherals/peripheral_state.h"
#include "plotter/plot_state.h"
#include "processor/machine_state.h"

// A reading of the local clock: seconds since the epoch and nanoseconds.
struct CalendarTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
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

    CalendarTime (*clock)() = nullptr;  // the local clock; tests put a fixed one here
};
