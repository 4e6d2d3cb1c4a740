// The plotter as the fuzz targets link it: no window and no GTK. Its service, called every
// thousandth instruction, also ends every run after a fixed number of instructions, so that no
// input can keep the simulator busy for ever. Of the real plotter only the pen is linked.
#include "plotter_budget.h"

#include "console/end_of_run.h"
#include "plotter/plotter.h"

namespace {

int services_left = 0;

}  // namespace

void fuzz::instruction_budget_set(int thousands) { services_left = thousands; }

// The pen moves as it does with the window (a step beyond the coordinates' range is a range
// failure), so the end-of-run handlers meet every signal the real plotter can raise.
void plotter_output(SimulatorState& state, int address) {
    if (address == 4864) {
        pen_step(state.plotter, state.peripherals.peripheral_data);
    } else {
        pen_position_put(state.plotter, address, state.machine.accumulator);
    }
}

void plot_window_service(SimulatorState&) {
    if (--services_left < 0) throw FATAL_EXCEPTION{};
}

void plot_wait_for_close(SimulatorState&) {}
