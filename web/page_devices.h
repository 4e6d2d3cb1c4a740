// The simulator's seams as a browser page fills them: the plotter's picture on the page's canvas,
// the cycle's host that gives the page its turn, and the page's input line as the keyboard.
// The only folder of the project that knows it runs in a browser; what the page does with each
// call is in its JavaScript (page/machine.js).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command_input/keyboard_source.h"
#include "cycle/cycle_host.h"
#include "devices/plot_display.h"
#include "simulator_state.h"

// What the operator has asked of the run from the page.
struct PageOperator {
    bool kill_requested = false;  // "Kill Elliott" was pressed during this run
};

// The plotter's canvas: the 640 by 480 picture it shows, kept here as the canvas's own pixels.
// The whole paper, for its picture files, is the plotter's own (devices/paper.h).
class PagePlotter final : public PlotDisplay {
   public:
    static constexpr int width = 640, height = 480;

    explicit PagePlotter(const PageOperator& page_operator) : operator_(page_operator) {}

    // A new run's blank picture (the page blanks its canvas when the run starts).
    void picture_clear();
    // The canvas shows the picture, if it changed since it last did.
    void show();

    // The canvas, blank since the run started, shows the picture from now on; a page always has
    // one.
    bool open() override;
    void line_mark(int x1, int y1, int x2, int y2) override;
    // "Kill Elliott" ends the run as closing the plot window does.
    bool service() override { return operator_.kill_requested; }
    // There is no wait at the end of a run in the page: the canvas simply stays, showing the
    // picture as the run leaves it.
    void wait_for_close() override {}

   private:
    void pixel_mark(std::int32_t x, std::int32_t y);

    const PageOperator& operator_;
    std::vector<std::uint32_t> picture_ = std::vector<std::uint32_t>(width * height, 0xffffffff);
    bool changed_ = false;
};

// Gives the page its turn every few milliseconds while the machine runs: the console's text
// and the plotter's picture are shown, the page hears the operator, and "Kill Elliott" ends the
// run.
class PageHost final : public CycleHost {
   public:
    PageHost(SimulatorState& state, PagePlotter& plotter, PageOperator& page_operator)
        : state_(state), plotter_(plotter), operator_(page_operator) {}

    bool turn_due() override;
    bool turn() override;
    // What the page is shown before it gets its turn.
    void page_update();

   private:
    SimulatorState& state_;
    PagePlotter& plotter_;
    PageOperator& operator_;
    double last_turn_ = 0;  // milliseconds, the page's clock, when the page last had its turn
};

// The keyboard is the page's input line: each line the operator sends, or, once "Kill Elliott"
// is pressed while the run waits for a line, the end of the keyboard's input.
class PageKeyboard final : public KeyboardSource {
   public:
    PageKeyboard(PageHost& host, PageOperator& page_operator)
        : host_(host), operator_(page_operator) {}

    bool line_get(std::string& line) override;

   private:
    PageHost& host_;
    PageOperator& operator_;
};
