// The plotter: pen steps from the program, and the display they are reported to
// (plot_display.h).
#pragma once

#include "../simulator_state.h"

// Output to 4864 (pen step), 4865 (x := A) or 4866 (y := A). The first pen step of the run opens
// the display; when there is none, or it cannot open, the run ends with the no-display report
// and FATAL_EXCEPTION, unless a display is optional (the plot goes on without one). A pen-down
// step marks the paper, when one is kept, and the display. A step that would take the pen
// beyond the 32-bit range of its coordinates throws RANGE_FAILURE.
void plotter_output(SimulatorState& state, int address);
// Every thousandth instruction: the display's service. Throws FATAL_EXCEPTION once the operator
// has closed the display or pressed "Kill Elliott". Returns at once while no display is open.
void plot_window_service(SimulatorState& state);
// At the orderly end of a run: the console is written out, then the run waits until the
// operator closes an open display.
void plot_wait_for_close(SimulatorState& state);
// The report of a range failure: where the pen left the picture.
void plot_off_screen_report(SimulatorState& state);

// The pen-step rule on its own: moves the pen as the step's bits (the low 8 bits of the
// accumulator) say and lifts or lowers it. Marks nothing.
void pen_step(PlotState& plot, int bits);
// Output to 4865 or 4866 on its own: x, or y, and the ends of the last move, become A.
void pen_position_put(PlotState& plot, int address, Word a);
