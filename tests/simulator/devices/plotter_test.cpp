// The plotter without a display of its own: the pen-step rule, the pen position outputs, what
// the pen reports to its display, the off-screen report, and the run's calls that must leave a
// display alone while none is open.
#include "devices/plotter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "devices/peripherals.h"
#include "devices/plot_display.h"
#include "output/console.h"
#include "run_signals.h"
#include "simulator_test_support.h"

namespace {

using Line = std::tuple<int, int, int, int>;  // x1, y1, x2, y2

// A display that remembers what the pen reported to it.
class RecordingDisplay final : public PlotDisplay {
   public:
    bool opens = true;        // whether open() succeeds
    bool operator_quits = false;  // what service() answers
    int opened = 0, services = 0, waits = 0;
    std::vector<Line> lines;

    bool open() override {
        ++opened;
        return opens;
    }
    void line_mark(int x1, int y1, int x2, int y2) override { lines.emplace_back(x1, y1, x2, y2); }
    bool service() override {
        ++services;
        return operator_quits;
    }
    void wait_for_close() override { ++waits; }
};

// ---- The pen-step rule

TEST(PenStep, EachBitMovesOrLiftsThePenAndTheLaterBitOfAPairWins) {
    struct Case {
        int bits;
        bool down_before;
        int x, y;  // from (320, 160)
        bool down;
    };
    // clang-format off
    const Case cases[] = {
        {0,   false, 320, 160, false},
        {1,   false, 321, 160, false},  // right
        {2,   false, 319, 160, false},  // left
        {3,   false, 319, 160, false},  // right and left: left
        {4,   false, 320, 159, false},  // up the picture
        {8,   false, 320, 161, false},  // down the picture
        {12,  false, 320, 161, false},  // up and down: down
        {9,   false, 321, 161, false},  // a diagonal step
        {6,   false, 319, 159, false},
        {16,  true,  320, 160, false},  // pen up
        {32,  false, 320, 160, true},   // pen down
        {48,  false, 320, 160, true},   // up and down: down
        {48,  true,  320, 160, true},
        {64,  true,  320, 160, true},   // bits 64 and 128 do nothing
        {128, false, 320, 160, false},
        {192, true,  320, 160, true},
        {97,  false, 321, 160, true},   // 64 + 32 + 1
        {255, false, 319, 161, true},   // every bit: left, down, pen down
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "bits " << c.bits << ", pen down before " << c.down_before);
        PlotState plot;
        plot.down = c.down_before;
        pen_step(plot, c.bits);
        EXPECT_EQ(plot.x, c.x);
        EXPECT_EQ(plot.y, c.y);
        EXPECT_EQ(plot.x2, c.x);
        EXPECT_EQ(plot.y2, c.y);
        EXPECT_EQ(plot.x1, 320);  // the move started where the pen stood
        EXPECT_EQ(plot.y1, 160);
        EXPECT_EQ(plot.down, c.down);
    }
}

TEST(PenStep, StepsGoOnPastTheEdgesOfThePicture) {
    PlotState plot;
    plot.x = plot.x1 = plot.x2 = 0;
    plot.y = plot.y1 = plot.y2 = 0;
    pen_step(plot, 2 + 4);  // left and up, off the picture
    EXPECT_EQ(plot.x, -1);
    EXPECT_EQ(plot.y, -1);
    pen_step(plot, 2);
    EXPECT_EQ(plot.x, -2);
    pen_step(plot, 1 + 8);  // and back again
    pen_step(plot, 1 + 8);
    EXPECT_EQ(plot.x, 0);
    EXPECT_EQ(plot.y, 1);
    EXPECT_EQ(plot.x1, -1);
    EXPECT_EQ(plot.y1, 0);
}

// A coordinate is a 32-bit integer: a step beyond its range is a value leaving its range, which
// ends the run with the off-screen report; the pen keeps the position it had.
TEST(PenStep, LeavingThe32BitRangeIsARangeFailure) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t x, y;
        int bits;
        const char* report;
    };
    const Case cases[] = {
        {highest, 0, 1, ""},
        {lowest, 0, 2, "Quenmark-NT-R: Off to left of screen\n"},
        {0, lowest, 4, "Quenmark-NT-R: Off above screen\n"},
        {0, highest, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits);
        auto state = state_new();
        PlotState& plot = state->plotter;
        plot.x = plot.x1 = plot.x2 = c.x;
        plot.y = plot.y1 = plot.y2 = c.y;
        EXPECT_THROW(pen_step(plot, c.bits + 32), RANGE_FAILURE);
        EXPECT_EQ(plot.x2, c.x);
        EXPECT_EQ(plot.y2, c.y);
        EXPECT_FALSE(plot.down);
        plot_off_screen_report(*state);
        EXPECT_EQ(console_text(*state), c.report);
    }
}

// ---- The plotter's output instructions

TEST(PlotterOutput, PositionTakesTheWholeAccumulatorAndOpensNoDisplay) {
    struct Case {
        int address;
        Word accumulator;
        std::int32_t x, y;
    };
    const Case cases[] = {
        {4865, 100, 100, 160},
        {4866, 50, 320, 50},
        {4865, 262143, 262143, 160},  // far off the picture; nothing complains
        {4866, 131072, 320, 131072},  // a negative word is still a large positive position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address << " with A = " << c.accumulator);
        auto state = state_new();
        RecordingDisplay display;
        PlotState& plot = state->plotter;
        plot.display = &display;
        plot.down = true;
        state->machine.accumulator = c.accumulator;
        plotter_output(*state, c.address);
        EXPECT_EQ(plot.x, c.x);
        EXPECT_EQ(plot.x1, c.x);
        EXPECT_EQ(plot.x2, c.x);
        EXPECT_EQ(plot.y, c.y);
        EXPECT_EQ(plot.y1, c.y);
        EXPECT_EQ(plot.y2, c.y);
        EXPECT_TRUE(plot.down);
        EXPECT_FALSE(plot.plot);
        EXPECT_EQ(display.opened, 0);
        EXPECT_TRUE(display.lines.empty());
        EXPECT_EQ(console_text(*state), "");
    }
}

TEST(PlotterOutput, FirstPenStepOpensTheDisplayOnce) {
    auto state = state_new();
    RecordingDisplay display;
    state->plotter.display = &display;
    state->peripherals.peripheral_data = 1;
    plotter_output(*state, 4864);
    plotter_output(*state, 4864);
    EXPECT_TRUE(state->plotter.plot);
    EXPECT_EQ(display.opened, 1);
    EXPECT_EQ(state->plotter.x, 322);
    EXPECT_TRUE(display.lines.empty());  // the pen was up
}

// Without a display, or with one that cannot open, the first pen step ends the run with the
// no-display report, before the pen moves.
TEST(PlotterOutput, NoDisplayEndsTheRunAtTheFirstPenStep) {
    for (const bool display_given : {false, true}) {
        SCOPED_TRACE(display_given ? "a display that cannot open" : "no display");
        auto state = state_new();
        RecordingDisplay display;
        display.opens = false;
        if (display_given) state->plotter.display = &display;
        state->peripherals.peripheral_data = 32 + 1;
        EXPECT_THROW(plotter_output(*state, 4864), FATAL_EXCEPTION);
        EXPECT_FALSE(state->plotter.plot);
        EXPECT_EQ(state->plotter.x, 320);
        EXPECT_EQ(console_text(*state),
                  "Quenmark-NT-R: Plotter needs a display: none could be opened\n");
        EXPECT_NE(state->ending.failure.find("the plotter needs a display"), std::string::npos);
    }
}

TEST(PlotterOutput, PositionThenStepsMoveFromThere) {
    auto state = state_new();
    RecordingDisplay display;
    state->plotter.display = &display;
    state->machine.accumulator = 100;
    plotter_output(*state, 4865);
    state->machine.accumulator = 50;
    plotter_output(*state, 4866);
    EXPECT_TRUE(display.lines.empty());  // placing the pen marks nothing
    state->peripherals.peripheral_data = 32 + 1;
    plotter_output(*state, 4864);
    EXPECT_EQ(display.lines, (std::vector<Line>{{100, 50, 101, 50}}));
}

// The function-15 decode hands the plotter the accumulator's low 8 bits: the bits above change
// nothing, so 33 and 289 make the same step.
TEST(PlotterOutput, AccumulatorBitsAboveTheLowEightChangeNothing) {
    for (Word accumulator : {33, 289, 33 + 64 + 128, 33 + 256 * 1000, 262144 - 256 + 33}) {
        SCOPED_TRACE(testing::Message() << "A = " << accumulator);
        auto state = state_new();
        RecordingDisplay display;
        PlotState& plot = state->plotter;
        plot.display = &display;
        state->peripherals.output_mode = ascii_mode;
        state->machine.accumulator = accumulator;
        state->machine.operand_address = 4864;
        EXPECT_FALSE(perform_input_output(*state));
        EXPECT_EQ(plot.x, 321);
        EXPECT_EQ(plot.y, 160);
        EXPECT_TRUE(plot.down);
        EXPECT_EQ(display.lines, (std::vector<Line>{{320, 160, 321, 160}}));
        EXPECT_EQ(console_text(*state), "");
    }
}

TEST(PlotterOutput, PenDownStepReportsTheLineOfItsMove) {
    struct Case {
        const char* what;
        std::int32_t x, y;
        bool down_before;
        int bits;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"pen lowered on the same step marks that move", 320, 160, false, 33,
         {{320, 160, 321, 160}}},
        {"pen lifted on the same step moves without marking", 320, 160, true, 16 + 1, {}},
        {"pen up moves without marking", 320, 160, false, 1, {}},
        {"no movement marks the pen's pixel", 320, 160, true, 0, {{320, 160, 320, 160}}},
        {"diagonal", 320, 160, true, 2 + 8, {{320, 160, 319, 161}}},
        {"off the picture, the marks are the display's to clip", -1, 240, true, 2,
         {{-1, 240, -2, 240}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = state_new();
        RecordingDisplay display;
        PlotState& plot = state->plotter;
        plot.display = &display;
        plot.x = plot.x1 = plot.x2 = c.x;
        plot.y = plot.y1 = plot.y2 = c.y;
        plot.down = c.down_before;
        state->peripherals.peripheral_data = c.bits;
        plotter_output(*state, 4864);
        EXPECT_EQ(display.lines, c.lines);
    }
}

// ---- The end of the run

TEST(PlotOffScreenReport, NamesEachEdgeThePenIsBeyond) {
    struct Case {
        std::int32_t x2, y2;
        const char* report;
    };
    const Case cases[] = {
        {-1, 160, "Quenmark-NT-R: Off to left of screen\n"},
        {320, -1, "Quenmark-NT-R: Off above screen\n"},
        {-5, -7, "Quenmark-NT-R: Off to left of screen\nQuenmark-NT-R: Off above screen\n"},
        {0, 0, ""},
        {700, 500, ""},  // beyond the right and the bottom edge is not reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x2 << ", " << c.y2 << ")");
        auto state = state_new();
        state->plotter.x2 = c.x2;
        state->plotter.y2 = c.y2;
        plot_off_screen_report(*state);
        EXPECT_EQ(console_text(*state), c.report);
    }
}

TEST(PlotOffScreenReport, StartsOnAFreshLine) {
    auto state = state_new();
    state->plotter.x2 = -1;
    character_put(*state, 'A');
    plot_off_screen_report(*state);
    EXPECT_EQ(console_text(*state), "A\nQuenmark-NT-R: Off to left of screen\n");
}

// Before the first pen step no display has been opened: the service and the wait must leave it
// alone.
TEST(PlotWindowService, LeavesTheDisplayAloneWhileNoneWasOpened) {
    auto state = state_new();
    RecordingDisplay display;
    display.operator_quits = true;
    state->plotter.display = &display;
    EXPECT_NO_THROW(plot_window_service(*state));
    plot_wait_for_close(*state);
    EXPECT_EQ(display.services + display.waits, 0);
    EXPECT_FALSE(state->plotter.plot);
    EXPECT_EQ(console_text(*state), "");
}

// Once open, the service ends the run when the operator asked for it; the wait at the end of
// the run writes out the console first, then waits once.
TEST(PlotWindowService, EndsTheRunWhenTheOperatorAsksAndTheEndWaitsOnce) {
    auto state = state_new();
    RecordingDisplay display;
    state->plotter.display = &display;
    state->peripherals.peripheral_data = 0;
    plotter_output(*state, 4864);
    EXPECT_NO_THROW(plot_window_service(*state));
    display.operator_quits = true;
    EXPECT_THROW(plot_window_service(*state), FATAL_EXCEPTION);
    EXPECT_EQ(display.services, 2);

    state->console.writer.fd = ::open("/dev/null", O_WRONLY);
    character_put(*state, 'A');
    plot_wait_for_close(*state);
    EXPECT_EQ(display.waits, 1);
    EXPECT_EQ(state->console.writer.used, 0u);  // written out before the wait
    EXPECT_FALSE(state->plotter.plot);
    plot_wait_for_close(*state);
    EXPECT_EQ(display.waits, 1);
    ::close(state->console.writer.fd);
}

}  // namespace
