// The plot window of the real simulator on a virtual display: what a pen-down program shows, what
// the mouse draws, how closing the window or pressing "Kill Elliott" ends a run, how the end of
// the run waits for the window, and a run without any display.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "picture_reading.h"
#include "window_session.h"

namespace {

using namespace plot_window;

constexpr milliseconds patience{20000};  // for anything the simulator or the X server must do

const std::string& start_lines = fixture::console_start;
const std::string elapsed_line = "Quenmark-NT-R: time elapsed: #.#s on #-MON-#.\n";

const auto& stop_lines = fixture::first_stop_lines;

std::string completed_line(const std::string& count) {
    return "Quenmark-NT-R: Simulation Completed after " + count + " instructions,\n";
}

// The output with its clock masked and the instruction count of the completion report replaced
// by "N"; the count itself goes to `count`.
std::string count_masked(const std::string& output, long long* count) {
    static const std::regex completed("Simulation Completed after ([0-9]+) instructions,");
    std::smatch found;
    if (std::regex_search(output, found, completed)) *count = std::stoll(found[1]);
    return std::regex_replace(fixture::clock_masked(output), completed,
                              "Simulation Completed after N instructions,");
}

// 44 instruction words: a square of side 10 drawn with the pen down from where the pen stands,
// right, down, left and up, taking its four step words from store words 200 to 203.
std::string square_instructions() {
    std::string lines;
    for (int side = 0; side < 4; ++side) {
        lines += "4 " + std::to_string(200 + side) + "\n";
        for (int step = 0; step < 10; ++step) lines += "15 4864\n";
    }
    return lines;
}
const std::string square_step_words = "^200\n+33\n+40\n+34\n+36\n";  // each with the pen down

// The square's outline when the pen starts at (320, 160): an 11 by 11 pixel frame.
std::set<Pixel> square_pixels() {
    std::set<Pixel> pixels;
    for (int i = 0; i <= 10; ++i) {
        pixels.insert({320 + i, 160});
        pixels.insert({330, 160 + i});
        pixels.insert({320 + i, 170});
        pixels.insert({320, 160 + i});
    }
    return pixels;
}

bool shows_exactly(const Picture& picture, const std::set<Pixel>& black) {
    return picture.neither_black_nor_white() == 0 && picture.black() == black;
}

// A circle of diameter 30 round each centre and nothing else: every black pixel lies on the ring
// of one centre (inside its 31 by 31 pixel box, 14 to 16 pixels from the centre), and each ring
// reaches the middle of all four sides of its box.
bool circles_only(const Picture& picture, const std::vector<Pixel>& centres) {
    if (picture.neither_black_nor_white() != 0) return false;
    for (const Pixel& pixel : picture.black()) {
        bool on_a_ring = false;
        for (const Pixel& centre : centres) {
            const int dx = pixel.first - centre.first, dy = pixel.second - centre.second;
            const double distance = std::hypot(dx, dy);
            if (std::abs(dx) <= 15 && std::abs(dy) <= 15 && distance >= 14 && distance <= 16) {
                on_a_ring = true;
            }
        }
        if (!on_a_ring) return false;
    }
    for (const auto& [x, y] : centres) {
        if (picture.at(x - 15, y) != 0 || picture.at(x + 15, y) != 0 ||
            picture.at(x, y - 15) != 0 || picture.at(x, y + 15) != 0) {
            return false;
        }
    }
    return true;
}

// For a failure message: which of the circles are there, and how much else is black.
std::string circles_described(const std::optional<Picture>& picture,
                              const std::vector<Pixel>& centres) {
    if (!picture) return "the picture could not be read";
    std::string text;
    for (const auto& [x, y] : centres) {
        const bool there = picture->at(x - 15, y) == 0 && picture->at(x + 15, y) == 0;
        text += "circle at (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                (there ? "there" : "missing") + "; ";
    }
    return text + std::to_string(picture->black().size()) + " black pixels, " +
           std::to_string(picture->neither_black_nor_white()) + " neither black nor white";
}

// Each window test has its own virtual display with a window manager.
class PlotWindow : public testing::Test {
   protected:
    void SetUp() override {
        try {
            display_ = std::make_unique<VirtualDisplay>();
        } catch (const std::exception& failure) {
            GTEST_FAIL() << failure.what();
        }
    }
    Display* x() const { return display_->connection(); }
    const std::string& display_name() const { return display_->name(); }

   private:
    std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(PlotWindow, PenDownSquareShowsExactlyItsPixelsAndTheReportWaitsForTheClose) {
    // Words 8 to 51 draw the square, 52 stops; the command file then ends.
    SimulatorSession run(
        "^8\n" + square_instructions() + "8 52\n" + square_step_words + "OPASC\nJUMP 8\n",
        display_name());
    const Window window = plot_window_await(x(), patience);
    ASSERT_NE(window, 0u) << run.output() << run.errors();
    const auto picture = picture_await(
        x(), window, [](const Picture& p) { return shows_exactly(p, square_pixels()); }, patience);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->black(), square_pixels());  // the first line starts at (320, 160)
    EXPECT_EQ(picture->neither_black_nor_white(), 0);

    // The end of the command input ends the run, but the report waits for the window; the
    // reason for the end is already on the console.
    const std::string before_close =
        start_lines + stop_lines(52) + "Quenmark-NT-R: Read Beyond File\n";
    ASSERT_TRUE(run.output_shows_within(before_close, patience)) << run.output();
    EXPECT_FALSE(run.ended_within(milliseconds(500)));
    EXPECT_EQ(run.output(), before_close);

    close_box_press(x(), window);
    ASSERT_TRUE(run.ended_within(patience));
    EXPECT_EQ(fixture::clock_masked(run.output()),
              before_close + completed_line("45") + elapsed_line);
    EXPECT_EQ(run.errors(), "");
    EXPECT_EQ(run.exit_status(), 0);
}

// With a display the window behaves as ever and the plot file is written too, before the wait
// at the end of the run: inside the window area it holds exactly what the window shows.
TEST_F(PlotWindow, PlotFileHoldsWhatTheWindowShowsWrittenBeforeTheWait) {
    SimulatorSession run(fixture::file_read(std::string(DEMO_DIR) + "/plotter/ElliottIn.dat"),
                         display_name(), {"--plot-file", "plot.png"});
    const Window window = plot_window_await(x(), patience);
    ASSERT_NE(window, 0u) << run.output() << run.errors();
    ASSERT_TRUE(run.output_shows_within("Quenmark-NT-R: Read Beyond File\n", patience));
    const std::filesystem::path plot = run.directory() / "plot.png";
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!std::filesystem::exists(plot) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(plot)) << "the file is not written before the wait";
    EXPECT_FALSE(run.ended_within(milliseconds(0)));
    const picture_reading::Marks file = picture_reading::png_read(plot);
    EXPECT_EQ(file.width, picture_width);
    EXPECT_EQ(file.height, picture_height);
    // Four sides of 101 pixels sharing their corners, and the diagonal between two of them.
    EXPECT_EQ(file.black.size(), 400u + 99u);
    const auto shown = picture_await(
        x(), window, [&](const Picture& p) { return p.black() == file.black; }, patience);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->black(), file.black);

    close_box_press(x(), window);
    ASSERT_TRUE(run.ended_within(patience));
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_EQ(run.errors(), "");
}

// A program that only opens the window, then the end-of-run wait: the mouse draws meanwhile.
const std::string blank_window_program = "^8\n15 4864\n8 9\nOPASC\nJUMP 8\n";

TEST_F(PlotWindow, ButtonOneDrawsACircleCentredOnTheClickButtonThreeNothing) {
    SimulatorSession run(blank_window_program, display_name());
    const Window window = plot_window_await(x(), patience);
    ASSERT_NE(window, 0u) << run.output() << run.errors();
    ASSERT_TRUE(run.output_shows_within("Read Beyond File", patience)) << run.output();
    ASSERT_TRUE(picture_await(
        x(), window, [](const Picture& p) { return shows_exactly(p, {}); }, patience));

    click(x(), window, 400, 300, 3);
    click(x(), window, 100, 200, 1);
    const auto picture = picture_await(
        x(), window,
        [](const Picture& p) {
            return circles_only(p, {{100, 200}});
        },
        patience);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(circles_only(*picture, {{100, 200}})) << circles_described(picture, {{100, 200}});
    EXPECT_EQ(picture->at(100, 200), 0xFFFFFFu);  // a ring, not a disc
    EXPECT_EQ(picture->at(400, 285), 0xFFFFFFu);  // button 3 drew nothing

    kill_button_click(x(), window);
    ASSERT_TRUE(run.ended_within(patience));
    EXPECT_EQ(fixture::clock_masked(run.output()), start_lines + stop_lines(9) +
                                                       "Quenmark-NT-R: Read Beyond File\n" +
                                                       completed_line("2") + elapsed_line);
    EXPECT_EQ(run.errors(), "");
}

TEST_F(PlotWindow, DraggingWithButtonOneDrawsWhereThePointerIsMovingWithoutDrawsNothing) {
    SimulatorSession run(blank_window_program, display_name());
    const Window window = plot_window_await(x(), patience);
    ASSERT_NE(window, 0u) << run.output() << run.errors();
    ASSERT_TRUE(run.output_shows_within("Read Beyond File", patience)) << run.output();

    pointer_move(x(), window, 150, 100);
    button_press(x(), 1);
    pointer_move(x(), window, 400, 120);
    // The window asks where the pointer is when it takes the motion: keep the button down
    // until the circle is there.
    const std::vector<Pixel> dragged = {{150, 100}, {400, 120}};
    const auto while_dragging = picture_await(
        x(), window, [&](const Picture& p) { return circles_only(p, dragged); }, patience);
    button_release(x(), 1);
    ASSERT_TRUE(while_dragging && circles_only(*while_dragging, dragged))
        << circles_described(while_dragging, dragged);
    pointer_move(x(), window, 500, 400);
    click(x(), window, 550, 300, 1);  // shows that the motion before it has been taken
    const std::vector<Pixel> centres = {{150, 100}, {400, 120}, {550, 300}};
    const auto picture = picture_await(
        x(), window, [&](const Picture& p) { return circles_only(p, centres); }, patience);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(circles_only(*picture, centres)) << circles_described(picture, centres);
    EXPECT_EQ(picture->at(500, 385), 0xFFFFFFu);

    kill_button_click(x(), window);
    ASSERT_TRUE(run.ended_within(patience));
    EXPECT_EQ(run.errors(), "");
}

// ---- Ending a running program from the window

struct Ending {
    const char* name;
    bool kill_button;  // otherwise the close box
    bool pen_steps;    // an endless loop of pen-down steps; otherwise a plain loop
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class PlotWindowWhileRunning : public PlotWindow, public testing::WithParamInterface<Ending> {};

TEST_P(PlotWindowWhileRunning, EndsTheRunAtTheNextThousandthInstructionWithoutWaiting) {
    const Ending& ending = GetParam();
    // The pen loop steps on the spot with the pen down (A = 32) at 9 and 10 for ever; the plain
    // loop opens the window with a pen-up step and then jumps between 9 and 10.
    const std::string program =
        ending.pen_steps ? "^8\n4 30\n15 4864\n8 9\n^30\n+32\n" : "^8\n15 4864\n8 10\n8 9\n";
    SimulatorSession run(program + "OPASC\nJUMP 8\nQUIT\n", display_name(),
                         {"--plot-file", "plot.png"});
    const Window window = plot_window_await(x(), patience);
    ASSERT_NE(window, 0u) << run.output() << run.errors();
    // While the program runs, the window is kept painted.
    const std::set<Pixel> shown =
        ending.pen_steps ? std::set<Pixel>{{320, 160}} : std::set<Pixel>{};
    ASSERT_TRUE(picture_await(
        x(), window, [&](const Picture& p) { return shows_exactly(p, shown); }, patience));
    EXPECT_FALSE(run.ended_within(milliseconds(0)));

    if (ending.kill_button) {
        kill_button_click(x(), window);
    } else {
        close_box_press(x(), window);
    }
    ASSERT_TRUE(run.ended_within(patience)) << run.output();
    long long count = -1;
    EXPECT_EQ(count_masked(run.output(), &count), start_lines + completed_line("N") + elapsed_line);
    EXPECT_GT(count, 0);
    EXPECT_EQ(count % 1000, 0) << count;
    EXPECT_EQ(run.errors(), "");  // pen steps after the window was destroyed left it alone
    EXPECT_EQ(run.exit_status(), 0);
    // The operator's end writes the plot file too.
    const picture_reading::Marks file = picture_reading::png_read(run.directory() / "plot.png");
    EXPECT_EQ(file.width, picture_width);
    EXPECT_EQ(file.black, shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(, PlotWindowWhileRunning, testing::Values(
    Ending{"KillButtonDuringPenSteps", true,  true},
    Ending{"KillButtonDuringPlainLoop", true,  false},
    Ending{"CloseBoxDuringPenSteps",   false, true},
    Ending{"CloseBoxDuringPlainLoop",  false, false}),
    [](const testing::TestParamInfo<Ending>& run) { return std::string(run.param.name); });
// clang-format on

// While the commands wait for the keyboard no window event is taken: the picture must already
// show every stroke made before the last thousandth instruction. QUIT then ends the run at once.
TEST_F(PlotWindow, PictureIsCurrentWhileTheCommandsWaitAndQuitDoesNotWait) {
    // 8 opens the window, 9 waits for the reader; then the square (10 to 53), a loop counting
    // word 300 up from -300 (54 to 57, about 1200 instructions, so a thousandth instruction
    // comes after the square), and the stop at 58.
    SimulatorSession run("^8\n15 4864\n15 2048\n" + square_instructions() +
                             "10 300\n4 300\n7 58\n8 54\n8 58\n" + square_step_words +
                             "^300\n-300\nOPASC\nJUMP 8\nKEYB\n",
                         display_name());
    const Window window = plot_window_await(x(), patience);
    ASSERT_NE(window, 0u) << run.output() << run.errors();
    run.keyboard_put("0\n");  // the reader's byte: the program goes on
    ASSERT_TRUE(run.output_shows_within(stop_lines(58), patience)) << run.output();
    const auto picture = picture_await(
        x(), window, [](const Picture& p) { return shows_exactly(p, square_pixels()); },
        milliseconds(5000));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->black(), square_pixels());
    EXPECT_EQ(picture->neither_black_nor_white(), 0);

    run.keyboard_put("QUIT\n");
    ASSERT_TRUE(run.ended_within(patience)) << run.output();
    long long count = -1;
    EXPECT_EQ(count_masked(run.output(), &count),
              start_lines + stop_lines(58) + completed_line("N") + elapsed_line);
    EXPECT_EQ(run.errors(), "");
}

// ---- No display at all

TEST(PlotWithoutDisplay, FirstPenStepEndsTheRunWithTheMessageAndTheReport) {
    // No DISPLAY, and a DISPLAY naming a server that is not there.
    for (const std::string display : {"", ":65000"}) {
        SCOPED_TRACE("DISPLAY=" + display);
        SimulatorSession run("^8\n4 30\n15 4864\n8 10\n^30\n+33\nOPASC\nJUMP 8\nQUIT\n", display);
        ASSERT_TRUE(run.ended_within(patience)) << run.output();
        EXPECT_EQ(fixture::clock_masked(run.output()),
                  start_lines + "Quenmark-NT-R: Plotter needs a display: none could be opened\n" +
                      completed_line("2") + elapsed_line);
        EXPECT_EQ(run.errors(),
                  "Quenmark-NT: address 9, instruction 2: the plotter needs a display and none "
                  "could be opened\n");
        EXPECT_EQ(run.exit_status(), 1);
    }
}

}  // namespace
