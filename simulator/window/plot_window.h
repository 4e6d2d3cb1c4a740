// The plot window: the plotter's paper shown in a GTK 3 window with a "Kill Elliott" button,
// behind the plotter's display seam. The only part of the simulator that includes GTK; it uses
// only the devices' display seam, and main.cpp alone puts it in place.
#pragma once

#include "../devices/plot_display.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;

// The window's widgets and the off-screen picture of the paper that it shows. Its handlers
// reach it through their user data.
struct PlotWindowState {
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

class PlotWindow final : public PlotDisplay {
   public:
    PlotWindow() = default;
    ~PlotWindow() override;
    PlotWindow(const PlotWindow&) = delete;
    PlotWindow& operator=(const PlotWindow&) = delete;

    // Opens the window on the display GTK finds (gtk_init_check); false when there is none.
    bool open() override;
    void line_mark(int x1, int y1, int x2, int y2) override;
    bool service() override;
    void wait_for_close() override;

    PlotWindowState& state() { return window_; }

   private:
    PlotWindowState window_;
};

// Gives the window a picture of this size: the picture is kept when it has that size already,
// otherwise it is replaced by a blank white one. Touches no window.
void picture_fit(PlotWindowState& window, int width, int height);
// Blackens the pixels of a pen-down step's line in the picture, clipped to it, and marks the
// picture changed. Touches no window.
void picture_line_mark(PlotWindowState& window, int x1, int y1, int x2, int y2);
