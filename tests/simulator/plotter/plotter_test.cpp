// The plotter without a window: the pen-step rule, the pen position outputs, the strokes in the
// picture, the picture's size rule, the off-screen report and the calls that must not touch GTK
// while no window is open.
#include "plotter/plotter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/end_of_run.h"
#include "peripherals/peripherals.h"
#include "simulator_test_support.h"

namespace {

using Pixel = std::pair<int, int>;  // x, y

// The plot as it is once the window is open: the first pen step then opens nothing, and the
// strokes go to a blank white picture of the window's size (or to none at all).
void window_opened(PlotState& plot, bool with_picture) {
    plot.plot = true;
    if (with_picture) picture_fit(plot, 640, 480);
}

void picture_release(PlotState& plot) {
    if (plot.pixmap != nullptr) cairo_surface_destroy(plot.pixmap);
    plot.pixmap = nullptr;
}

// The pixels of the picture that are black; `others` counts those neither black nor white.
std::set<Pixel> black_pixels(cairo_surface_t* picture, int* others = nullptr) {
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    std::set<Pixel> black;
    int other = 0;
    for (int y = 0; y < cairo_image_surface_get_height(picture); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < cairo_image_surface_get_width(picture); ++x) {
            const std::uint32_t colour = row[x] & 0xFFFFFF;
            if (colour == 0) {
                black.insert({x, y});
            } else if (colour != 0xFFFFFF) {
                ++other;
            }
        }
    }
    if (others != nullptr) *others = other;
    return black;
}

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

TEST(PlotterOutput, PositionTakesTheWholeAccumulatorAndOpensNoWindow) {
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
        PlotState& plot = state->plotter;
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
        EXPECT_FALSE(plot.picchanged);
        EXPECT_EQ(plot.window, nullptr);
        EXPECT_EQ(console_text(*state), "");
    }
}

TEST(PlotterOutput, PositionThenStepsMoveFromThere) {
    auto state = state_new();
    PlotState& plot = state->plotter;
    window_opened(plot, true);
    state->machine.accumulator = 100;
    plotter_output(*state, 4865);
    state->machine.accumulator = 50;
    plotter_output(*state, 4866);
    EXPECT_TRUE(black_pixels(plot.pixmap).empty());  // placing the pen draws nothing
    state->peripherals.peripheral_data = 32 + 1;
    plotter_output(*state, 4864);
    EXPECT_EQ(black_pixels(plot.pixmap), (std::set<Pixel>{{100, 50}, {101, 50}}));
    picture_release(plot);
}

// The function-15 decode hands the plotter the accumulator's low 8 bits: the bits above change
// nothing, so 33 and 289 make the same step.
TEST(PlotterOutput, AccumulatorBitsAboveTheLowEightChangeNothing) {
    for (Word accumulator : {33, 289, 33 + 64 + 128, 33 + 256 * 1000, 262144 - 256 + 33}) {
        SCOPED_TRACE(testing::Message() << "A = " << accumulator);
        auto state = state_new();
        PlotState& plot = state->plotter;
        window_opened(plot, false);
        state->peripherals.output_mode = ascii_mode;
        state->machine.accumulator = accumulator;
        state->machine.operand_address = 4864;
        EXPECT_FALSE(perform_input_output(*state));
        EXPECT_EQ(plot.x, 321);
        EXPECT_EQ(plot.y, 160);
        EXPECT_TRUE(plot.down);
        EXPECT_EQ(console_text(*state), "");
    }
}

TEST(PlotterOutput, PenDownStepBlackensBothEndsOfItsMoveClippedToThePicture) {
    struct Case {
        const char* what;
        std::int32_t x, y;
        bool down_before;
        int bits;
        std::set<Pixel> black;
    };
    const Case cases[] = {
        {"pen lowered on the same step draws that move",
         320,
         160,
         false,
         33,
         {{320, 160}, {321, 160}}},
        {"pen lifted on the same step moves without drawing", 320, 160, true, 16 + 1, {}},
        {"pen up moves without drawing", 320, 160, false, 1, {}},
        {"no movement draws the pen's pixel", 320, 160, true, 0, {{320, 160}}},
        {"diagonal", 320, 160, true, 2 + 8, {{320, 160}, {319, 161}}},
        {"top left corner, moving off", 0, 0, true, 2 + 4, {{0, 0}}},
        {"bottom right corner, moving off", 639, 479, true, 1 + 8, {{639, 479}}},
        {"coming back onto the picture", -1, 240, true, 1, {{0, 240}}},
        {"just below the picture", 100, 480, true, 1, {}},
        {"far off the picture", 262143, 160, true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = state_new();
        PlotState& plot = state->plotter;
        window_opened(plot, true);
        plot.x = plot.x1 = plot.x2 = c.x;
        plot.y = plot.y1 = plot.y2 = c.y;
        plot.down = c.down_before;
        state->peripherals.peripheral_data = c.bits;
        plotter_output(*state, 4864);
        int others = 0;
        EXPECT_EQ(black_pixels(plot.pixmap, &others), c.black);
        EXPECT_EQ(others, 0);
        EXPECT_EQ(plot.picchanged, plot.down);  // only a pen-down step changes the picture
        picture_release(plot);
    }
}

TEST(PlotterOutput, PenDownStepBeforeThePictureExistsOnlyMoves) {
    auto state = state_new();
    PlotState& plot = state->plotter;
    window_opened(plot, false);
    state->peripherals.peripheral_data = 32 + 1;
    plotter_output(*state, 4864);
    EXPECT_EQ(plot.x, 321);
    EXPECT_TRUE(plot.down);
    EXPECT_EQ(plot.pixmap, nullptr);
}

// ---- The picture's size

// GTK 3 may configure the drawing area again with the size it already has: the strokes stay.
// A real change of size starts a blank white picture of the new size.
TEST(PictureFit, SameSizeKeepsThePictureANewSizeBlanksIt) {
    auto state = state_new();
    PlotState& plot = state->plotter;
    window_opened(plot, true);
    EXPECT_EQ(cairo_image_surface_get_width(plot.pixmap), 640);
    EXPECT_EQ(cairo_image_surface_get_height(plot.pixmap), 480);
    int others = -1;
    EXPECT_TRUE(black_pixels(plot.pixmap, &others).empty());
    EXPECT_EQ(others, 0);

    state->peripherals.peripheral_data = 32;
    plotter_output(*state, 4864);
    picture_fit(plot, 640, 480);
    EXPECT_EQ(black_pixels(plot.pixmap), (std::set<Pixel>{{320, 160}}));

    picture_fit(plot, 700, 500);
    EXPECT_EQ(cairo_image_surface_get_width(plot.pixmap), 700);
    EXPECT_EQ(cairo_image_surface_get_height(plot.pixmap), 500);
    EXPECT_TRUE(black_pixels(plot.pixmap, &others).empty());
    EXPECT_EQ(others, 0);
    picture_release(plot);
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

// Before the first pen step there is no window and GTK has not been started: the service and
// the wait must leave it alone, whatever the flags say.
TEST(PlotWindowService, DoesNothingWhileNoWindowWasOpened) {
    auto state = state_new();
    state->plotter.guiquit = true;
    state->plotter.picchanged = true;
    EXPECT_NO_THROW(plot_window_service(*state));
    EXPECT_TRUE(state->plotter.picchanged);
    plot_wait_for_close(*state);
    EXPECT_FALSE(state->plotter.plot);
    EXPECT_EQ(console_text(*state), "");
}

// Once the operator has closed the window the wait neither waits nor repaints the window, which
// may be gone; it only marks the plot as over.
TEST(PlotWaitForClose, AfterTheOperatorClosedTheWindowDoesNotWait) {
    auto state = state_new();
    PlotState& plot = state->plotter;
    window_opened(plot, true);
    plot.guiquit = true;
    plot.picchanged = true;
    plot_wait_for_close(*state);
    EXPECT_FALSE(plot.plot);
    EXPECT_FALSE(plot.waitquit);
    picture_release(plot);
}

}  // namespace
