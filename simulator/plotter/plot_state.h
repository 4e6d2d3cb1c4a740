// The incremental plotter and the window that shows its paper.
#pragma once

#include <cstdint>

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;

struct PlotState {
    bool plot = false;                // the window has been opened in this run
    bool down = false;                // pen down: moves draw
    std::int32_t x = 320, y = 160;    // pen position in picture pixels, y grows downwards
    std::int32_t x1 = 320, y1 = 160;  // start of the last move
    std::int32_t x2 = 320, y2 = 160;  // end of the last move
    GtkWidget* window = nullptr;
    GtkWidget* vbox = nullptr;
    GtkWidget* drawing_area = nullptr;
    GtkWidget* button = nullptr;
    cairo_surface_t* pixmap = nullptr;  // the off-screen picture
    int pixmap_width = 0, pixmap_height = 0;
    bool picchanged = false;  // changed since the window was last repainted
    bool guiquit = false;     // the operator closed the window or pressed "Kill Elliott"
    bool waitquit = false;    // the end-of-run wait is running
};
