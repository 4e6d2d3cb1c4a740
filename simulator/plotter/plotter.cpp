// The plotter's pen. (The window comes with the plotter's own change.)
#include "plotter.h"

#include "../console/console.h"

// Only 4865 and 4866 are acted on here. Setting both ends of the last move to the new coordinate
// makes the off-screen report see the new position.
void plotter_output(SimulatorState& state, int address) {
    PlotState& plot = state.plotter;
    const Word a = state.machine.accumulator;
    if (address == 4865) {
        plot.x = plot.x1 = plot.x2 = a;
    } else if (address == 4866) {
        plot.y = plot.y1 = plot.y2 = a;
    }
}

void plot_window_service(SimulatorState&) {}

void plot_wait_for_close(SimulatorState&) {}

// Tests the end of the last move, so both lines can appear when it went off at a corner.
void plot_off_screen_report(SimulatorState& state) {
    if (state.plotter.x2 < 0) message_put(state, "Off to left of screen");
    if (state.plotter.y2 < 0) message_put(state, "Off above screen");
}
