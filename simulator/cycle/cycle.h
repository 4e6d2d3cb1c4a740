// The execution cycle: runs the machine until it stops, reaches the breakpoint or waits for
// input. It may use the devices, the machine and the console output below it.
#pragma once

#include "../simulator_state.h"

// Fetches the instruction at the SCR, forms its operand address and obeys it, with the code the
// execution cycle runs but without counting it or any end-of-instruction check. Returns true for
// function 15, which is left to the caller (the cycle hands it to the peripherals).
bool instruction_step(SimulatorState& state);

// Runs the machine from the SCR until it stops, reaches the breakpoint or waits for input. A host
// (cycle_host.h) gets its turn when it asks, between two instructions; when its turn says the
// operator asked to end the run, FATAL_EXCEPTION ends it there.
void execute(SimulatorState& state);
