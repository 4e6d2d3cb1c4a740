// Procedures of the peripherals that the processor and the command set call.
#pragma once

#include "../simulator_state.h"

// Function 15: carries out the instruction whose operand address the fetch has formed. Returns
// true when the machine must wait for reader input; the cycle then goes back to the commands.
bool perform_input_output(SimulatorState& state);

// True when `peripheral_data` is above 0 and has an odd number of one bits.
bool odd_parity(const SimulatorState& state);

// One reader datum typed in the command input. Returns true when the waiting input instruction
// is to be executed again.
bool reader_data_accept(SimulatorState& state);

// The commands that name a file: the reader tape and the punch file.
void ipraw_command(SimulatorState& state);
void ctape_command(SimulatorState& state);

enum class FeedOutcome { continues, stops, not_applicable };

// The end-of-instruction check for a jump to itself and for arrival at 7943.
FeedOutcome library_feed_check(SimulatorState& state);

// True when the file open as `fd` is one the simulator already holds (the reader tape, the punch
// file, the command file or the library), judged by device and inode so that links count too.
bool held_open(const SimulatorState& state, int fd);

// Writes out what is waiting for the punch file; used on every way out of the program.
void punch_flush(SimulatorState& state);
