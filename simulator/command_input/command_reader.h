// The command reader: the current command input (the command file, the keyboard or the library)
// as characters with one character of look-ahead. It may use the console output below it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "../simulator_state.h"

inline constexpr int line_end_code = 10;
inline constexpr int end_of_input_code = 20;
// A command line longer than this ends the run as an error in batch mode does.
inline constexpr std::size_t longest_command_line = 1 << 20;

// The current character (0..255), reading a new line when none is held.
int character_look(SimulatorState& state);
// Passes the current character; passing the end-of-input marker ends the run.
void character_get(SimulatorState& state);
bool character_match(SimulatorState& state, char item);
// Matches a command word, each character also in its form 32 codes higher (lower case);
// consumes nothing when it fails.
bool string_match(SimulatorState& state, std::string_view item);
// The digits in `base` from the current character on, as 32-bit arithmetic; "Bad Parameter"
// and 0 when there is no digit.
std::int32_t natural_get(SimulatorState& state, int base);
// A decimal number after any blanks, control characters and line ends.
std::int32_t parameter_get(SimulatorState& state);
// Skips a comment whose "(" has been passed, nested comments included.
void ignore_comments(SimulatorState& state);

// Makes `input` the source of the next line read.
void command_input_select(SimulatorState& state, CommandInput input);
