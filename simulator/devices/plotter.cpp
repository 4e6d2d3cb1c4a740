// The plotter's output instructions and the run's calls to its display.
#include "plotter.h"

#include "../output/console.h"
#include "../run_signals.h"
#include "paper.h"
#include "plot_display.h"

namespace {

// The run's first pen step. Without a display that opens, the plot goes on only where that is
// no failure (it goes to a picture file, or no window was wanted): otherwise the run ends with
// the no-display report.
void plot_display_open(SimulatorState& state) {
    PlotState& plot = state.plotter;
    plot.plot = true;
    if (plot.display != nullptr && plot.display->open()) return;
    plot.display = nullptr;
    if (plot.display_optional) return;
    plot.plot = false;
    message_put(state, "Plotter needs a display: none could be opened");
    run_failure_record(state, "the plotter needs a display and none could be opened");
    throw FATAL_EXCEPTION{};
}

}  // namespace

void plotter_output(SimulatorState& state, int address) {
    PlotState& plot = state.plotter;
    switch (address) {
        case 4864:
            if (!plot.plot) plot_display_open(state);
            pen_step(plot, state.peripherals.peripheral_data);
            if (plot.down) {
                if (plot.paper != nullptr) {
                    paper_line_mark(*plot.paper, plot.x1, plot.y1, plot.x2, plot.y2);
                }
                if (plot.display != nullptr) {
                    plot.display->line_mark(plot.x1, plot.y1, plot.x2, plot.y2);
                }
            }
            break;
        case 4865:
        case 4866:
            pen_position_put(plot, address, state.machine.accumulator);
            break;
    }
}

void plot_window_service(SimulatorState& state) {
    PlotState& plot = state.plotter;
    if (!plot.plot || plot.display == nullptr) return;
    if (plot.display->service()) throw FATAL_EXCEPTION{};
}

void plot_wait_for_close(SimulatorState& state) {
    PlotState& plot = state.plotter;
    if (!plot.plot || plot.display == nullptr) return;
    // The lines saying why the run ended are shown while the operator looks at the plot.
    console_flush(state);
    plot.display->wait_for_close();
    plot.plot = false;
}
