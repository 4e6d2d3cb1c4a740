// The plot window's picture without a screen: the pixels a pen-down step blackens, clipped to
// the picture, and the picture's size rule.
#include <cairo.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "picture_reading.h"
#include "window/plot_window.h"

namespace {

using picture_reading::Marks;
using picture_reading::Pixel;
using picture_reading::surface_marks;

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
        const Marks marks = surface_marks(window.state().pixmap);
        EXPECT_EQ(marks.black, c.black);
        EXPECT_EQ(marks.neither_black_nor_white, 0);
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
    Marks marks = surface_marks(plot.pixmap);
    EXPECT_TRUE(marks.black.empty());
    EXPECT_EQ(marks.neither_black_nor_white, 0);

    window.line_mark(320, 160, 320, 160);
    picture_fit(plot, 640, 480);
    EXPECT_EQ(surface_marks(plot.pixmap).black, (std::set<Pixel>{{320, 160}}));

    picture_fit(plot, 700, 500);
    EXPECT_EQ(cairo_image_surface_get_width(plot.pixmap), 700);
    EXPECT_EQ(cairo_image_surface_get_height(plot.pixmap), 500);
    marks = surface_marks(plot.pixmap);
    EXPECT_TRUE(marks.black.empty());
    EXPECT_EQ(marks.neither_black_nor_white, 0);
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
