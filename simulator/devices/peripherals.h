// Procedures of the peripherals that the processor and the command set call.
#pragma once

#include <optional>
#include <string>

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

// Why a file just opened as `fd` (-1 when the open failed, with errno set) for the reader (a
// tape or the library) or the punch cannot be used, or nothing when it can: the reader takes no
// directory, and no file is held twice (the reader tape, the punch file, the command file and the
// library are told apart by device and inode, so that links count too). A punch file is emptied
// only once it has been accepted.
std::optional<std::string> file_unusable(const SimulatorState& state, int fd, bool for_punch);

// Writes out what is waiting for the punch file; used on every way out of the program.
void punch_flush(SimulatorState& state);
