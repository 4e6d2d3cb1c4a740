// The machine: the store operations, the registers' arithmetic (instruction_set.h), the level
// switch, the time stamp and the clock. It may use the console output below it.
#pragma once

#include <cstdint>
#include <string>

#include "../simulator_state.h"

// Store words 0..last become 0; a `last` below 0 clears nothing, one past the store clears it all.
void clear_store(SimulatorState& state, int last);
// Writes the twelve initial instructions into words 8180..8191.
void establish_initial_instructions(SimulatorState& state);
// Writes `item`, reduced to 18 bits, at the amend address and advances it. An amend address
// outside the store is taken modulo 65536.
void store_in_memory(SimulatorState& state, int item);
// Saves the current level's SCR, selects level 1's B register and makes the machine runnable at
// `to`, taken modulo 65536 so that the machine never fetches outside the store.
void prepare_to_jump(SimulatorState& state, int to);

// The A and Q registers shifted as one 36-bit register by one place.
void combined_left_shift(MachineState& machine);
void combined_right_shift(MachineState& machine);

// Function 15 address 7168: the switch to interrupt level 4.
void level_switch(SimulatorState& state);
// Function 15 address 123: the time stamp message.
void time_stamp(SimulatorState& state);

// The local clock, or the one a test has put into the state.
CalendarTime clock_now(const SimulatorState& state);

struct LocalDate {
    std::int32_t year = 0, month = 0, day = 0;
    std::int64_t seconds_since_midnight = 0;  // whole seconds
};

LocalDate local_date_of(const CalendarTime& time);

// "JAN" to "DEC" for the months 1 to 12.
std::string month_name(int month);
