// The plotter: pen steps from the program and the window that shows the paper.
#pragma once

#include "../simulator_state.h"

// Output to 4864 (pen step), 4865 (x := A) or 4866 (y := A).
void plotter_output(SimulatorState& state, int address);
// Every thousandth instruction: one pending window event, the quit test, the repaint.
void plot_window_service(SimulatorState& state);
// At the orderly end of a run: waits until the operator closes an open plot window.
void plot_wait_for_close(SimulatorState& state);
// The report of a range failure: where the pen left the picture.
void plot_off_screen_report(SimulatorState& state);
