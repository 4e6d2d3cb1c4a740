// The run: start-up, the operator's command loop, the end of the run and its report. The top
// layer of the simulator; it may use every layer below (cycle, devices, machine, command input,
// output).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../simulator_state.h"

// Start-up after the state exists: clears the store, announces the version, loads the store
// images, opens the command file and starts the run clock.
void start_up(SimulatorState& state);

// Obeys commands from the current command input, running the machine when a command starts it,
// until QUIT, which prints the completion report and returns. Every other end of the run is
// thrown.
void command_loop(SimulatorState& state);

// The two report lines: the headline with the instruction count, then the time elapsed.
void run_report_put(SimulatorState& state, std::string_view headline);

// The elapsed time as the report writes it: sign or blank, seconds, and nine decimal places.
std::string elapsed_image(std::int64_t nanoseconds);

// Starts the simulator up and runs its commands until the run ends, whichever way it ends;
// prints the report of that end and returns the program's exit status: 0 after QUIT, the end
// of the command input or the operator closing the plot window; 1 after every other end, with
// one line on standard error saying what ended the run and where, and whenever console or
// punch output could not be written. Whatever is thrown, the console and the punch file keep
// everything written to them.
int simulator_run(SimulatorState& state);
