// The plotter's pen: where the program's steps and coordinates put it, and where a range
// failure reports it. Nothing here touches a display.
#include <cstdint>
#include <limits>

#include "../output/console.h"
#include "../run_signals.h"
#include "plotter.h"

void pen_step(PlotState& plot, int bits) {
    std::int64_t x2 = plot.x, y2 = plot.y;
    bool down = plot.down;
    if (bits & 1) x2 = plot.x + std::int64_t{1};  // right
    if (bits & 2) x2 = plot.x - std::int64_t{1};  // left
    if (bits & 4) y2 = plot.y - std::int64_t{1};  // up the picture
    if (bits & 8) y2 = plot.y + std::int64_t{1};  // down the picture
    if (bits & 16) down = false;
    if (bits & 32) down = true;
    // Bits 64 and 128 do nothing.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    if (x2 < lowest || x2 > highest || y2 < lowest || y2 > highest) throw RANGE_FAILURE{};
    plot.down = down;
    plot.x2 = static_cast<std::int32_t>(x2);
    plot.y2 = static_cast<std::int32_t>(y2);
    plot.x1 = plot.x;
    plot.y1 = plot.y;
    plot.x = plot.x2;
    plot.y = plot.y2;
}

void pen_position_put(PlotState& plot, int address, Word a) {
    if (address == 4865) {
        plot.x = plot.x1 = plot.x2 = a;
    } else {
        plot.y = plot.y1 = plot.y2 = a;
    }
}

void plot_off_screen_report(SimulatorState& state) {
    if (state.plotter.x2 < 0) message_put(state, "Off to left of screen");
    if (state.plotter.y2 < 0) message_put(state, "Off above screen");
}
