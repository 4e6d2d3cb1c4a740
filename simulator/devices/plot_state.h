// The incremental plotter's pen, and the display that shows its paper.
#pragma once

#include <cstdint>

class PlotDisplay;
struct Paper;

struct PlotState {
    bool plot = false;                // the display has been opened in this run
    bool down = false;                // pen down: moves draw
    std::int32_t x = 320, y = 160;    // pen position in picture pixels, y grows downwards
    std::int32_t x1 = 320, y1 = 160;  // start of the last move
    std::int32_t x2 = 320, y2 = 160;  // end of the last move
    PlotDisplay* display = nullptr;   // what shows the paper to the operator, if anything
    Paper* paper = nullptr;           // the paper kept for a picture file, if one was asked for
    bool display_optional = false;    // a plot that no display shows is no failure
};
