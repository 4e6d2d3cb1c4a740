// The operator's command language.
#pragma once

#include "../simulator_state.h"

// Obeys commands from the current command input, running the machine when a command starts it,
// until QUIT, which prints the completion report and returns. Every other end of the run is
// thrown.
void command_loop(SimulatorState& state);
