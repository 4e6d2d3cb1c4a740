// The plot window's picture without a screen: the pixels a pen-down step blackens, clipped to
// the picture, and the picture's size rule.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "window/plot_window.h"

namespace {

using Pixel = std::pair<int, int>;  // x, y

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

TEST(PictureLineMark, BlackensBothEndsOfTheLineClippedToThePicture) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        std::set<Pixel> black;
    };
    const Case cases[] = {
        {"a step to the right", 320, 160, 321, 160, {{320, 160}, {321, 160}}},
        {"no movement", 320, 160, 320, 160, {{320, 160}}},
        {"diagonal", 320, 160, 319, 161, {{320, 160}, {319, 161}}},
        {"top left corner, moving off", 0, 0, -1, -1, {{0, 0}}},
        {"bottom right corner, moving off", 639, 479, 640, 480, {{639, 479}}},
        {"coming back onto the picture", -1, 240, 0, 240, {{0, 240}}},
        {"just below the picture", 100, 480, 101, 480, {}},
        {"far off the picture", 262143, 160, 262144, 160, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotWindow window;
        picture_fit(window.state(), 640, 480);
        window.line_mark(c.x1, c.y1, c.x2, c.y2);
        int others = 0;
        EXPECT_EQ(black_pixels(window.state().pixmap, &others), c.black);
        EXPECT_EQ(others, 0);
        EXPECT_TRUE(window.state().picchanged);
    }
}

// Before the drawing area's first configure there is no picture: a mark only asks for a repaint.
TEST(PictureLineMark, BeforeThePictureExistsOnlyAsksForARepaint) {
    PlotWindow window;
    window.line_mark(320, 160, 321, 160);
    EXPECT_EQ(window.state().pixmap, nullptr);
    EXPECT_TRUE(window.state().picchanged);
}

// GTK 3 may configure the drawing area again with the size it already has: the strokes stay.
// A real change of size starts a blank white picture of the new size.
TEST(PictureFit, SameSizeKeepsThePictureANewSizeBlanksIt) {
    PlotWindow window;
    PlotWindowState& plot = window.state();
    picture_fit(plot, 640, 480);
    EXPECT_EQ(cairo_image_surface_get_width(plot.pixmap), 640);
    EXPECT_EQ(cairo_image_surface_get_height(plot.pixmap), 480);
    int others = -1;
    EXPECT_TRUE(black_pixels(plot.pixmap, &others).empty());
    EXPECT_EQ(others, 0);

    window.line_mark(320, 160, 320, 160);
    picture_fit(plot, 640, 480);
    EXPECT_EQ(black_pixels(plot.pixmap), (std::set<Pixel>{{320, 160}}));

    picture_fit(plot, 700, 500);
    EXPECT_EQ(cairo_image_surface_get_width(plot.pixmap), 700);
    EXPECT_EQ(cairo_image_surface_get_height(plot.pixmap), 500);
    EXPECT_TRUE(black_pixels(plot.pixmap, &others).empty());
    EXPECT_EQ(others, 0);
}

// Once the operator has closed the window the wait neither waits nor repaints the window, which
// may be gone.
TEST(PlotWindowWait, AfterTheOperatorClosedTheWindowDoesNotWait) {
    PlotWindow window;
    picture_fit(window.state(), 640, 480);
    window.state().guiquit = true;
    window.state().picchanged = true;
    window.wait_for_close();
    EXPECT_FALSE(window.state().waitquit);
}

}  // namespace
