// Procedures of the processor that other subsystems call.
#pragma once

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

// Fetches the instruction at the SCR, forms its operand address and obeys it, with the code the
// execution cycle runs but without counting it or any end-of-instruction check. Returns true for
// function 15, which is left to the caller (the cycle hands it to the peripherals).
bool instruction_step(SimulatorState& state);

// Function 15 address 7168: the switch to interrupt level 4.
void level_switch(SimulatorState& state);
// Function 15 address 123: the time stamp message.
void time_stamp(SimulatorState& state);

// Runs the machine from the SCR until it stops, reaches the breakpoint or waits for input.
void execute(SimulatorState& state);

// The local clock, or the one a test has put into the state.
CalendarTime clock_now(const SimulatorState& state);
