// The plotter: pen steps from the program and the window that shows the paper.
#pragma once

#include "../simulator_state.h"

// Output to 4864 (pen step), 4865 (x := A) or 4866 (y := A). The first pen step of the run opens
// the plot window; without a display it ends the run with FATAL_EXCEPTION. A step that would
// take the pen beyond the 32-bit range of its coordinates throws RANGE_FAILURE.
void plotter_output(SimulatorState& state, int address);
// Every thousandth instruction: one pending window event, the quit test, the repaint. Throws
// FATAL_EXCEPTION once the operator has closed the window or pressed "Kill Elliott". Returns at
// once while no window has been opened.
void plot_window_service(SimulatorState& state);
// At the orderly end of a run: waits until the operator closes an open plot window.
void plot_wait_for_close(SimulatorState& state);
// The report of a range failure: where the pen left the picture.
void plot_off_screen_report(SimulatorState& state);

// The pen-step rule on its own: moves the pen as the step's bits (the low 8 bits of the
// accumulator) say and lifts or lowers it. Draws nothing and touches no window.
void pen_step(PlotState& plot, int bits);
// Output to 4865 or 4866 on its own: x, or y, and the ends of the last move, become A.
void pen_position_put(PlotState& plot, int address, Word a);
// Gives the plot a picture of this size: the picture is kept when it has that size already,
// otherwise it is replaced by a blank white one. Touches no window.
void picture_fit(PlotState& plot, int width, int height);
