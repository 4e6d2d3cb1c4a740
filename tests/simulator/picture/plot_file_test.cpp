// The plotter's whole paper as a picture file, written by the real simulator: drawings whose
// marks are worked out by hand from the pen's rules, read back from PNG, SVG and PDF alike; every
// way the run can end writes the file; a plot needs no display when it goes to a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "picture_reading.h"

namespace fs = std::filesystem;
using picture_reading::Marks;
using picture_reading::Pixel;

namespace {

// One output of A to a plotter address: 4864 a pen step (the value's bits: 1 right, 2 left,
// 4 up, 8 down, 16 pen up, 32 pen down), 4865 x := A, 4866 y := A.
struct Action {
    int address;
    int value;
};

constexpr int step = 4864, set_x = 4865, set_y = 4866;
constexpr int right = 1, left = 2, up = 4, down = 8, pen_up = 16, pen_down = 32;

// A command file whose program, from word 8, loads each action's value and outputs it, then
// stops; `after` follows the JUMP that runs it.
std::string plot_program(const std::vector<Action>& actions, const std::string& after) {
    const int data = 8 + 2 * static_cast<int>(actions.size()) + 1;
    std::string commands = "OPASC\n^8\n";
    for (std::size_t i = 0; i < actions.size(); ++i) {
        commands += "4 " + std::to_string(data + static_cast<int>(i)) + "\n15 " +
                    std::to_string(actions[i].address) + "\n";
    }
    commands += "8 " + std::to_string(data - 1) + "\n";  // a jump to itself: the stop
    for (const Action& action : actions) commands += "+" + std::to_string(action.value) + "\n";
    return commands + "JUMP 8\n" + after;
}

std::vector<Action> repeated(int times, Action action) {
    return std::vector<Action>(static_cast<std::size_t>(times), action);
}

std::vector<Action> operator+(std::vector<Action> first, const std::vector<Action>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The pixels of a straight line from (x1, y1) to (x2, y2), both ends included: level, upright
// or at 45 degrees.
std::set<Pixel> line(int x1, int y1, int x2, int y2) {
    std::set<Pixel> pixels;
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= steps; ++i) {
        pixels.insert({x1 + (x2 > x1 ? i : x2 < x1 ? -i : 0), y1 + (y2 > y1 ? i : y2 < y1 ? -i : 0)});
    }
    return pixels;
}

std::set<Pixel> operator|(std::set<Pixel> first, const std::set<Pixel>& second) {
    first.insert(second.begin(), second.end());
    return first;
}

std::set<Pixel> moved(const std::set<Pixel>& pixels, int dx, int dy) {
    std::set<Pixel> result;
    for (const auto& [x, y] : pixels) result.insert({x + dx, y + dy});
    return result;
}

struct Drawing {
    const char* what;
    std::string commands;
    int width, height;         // the picture's size
    std::set<Pixel> marks;     // in the picture's pixels
    std::string note;          // standard error
};

fixture::RunResult plot_run(const fs::path& work, const std::string& commands,
                            const std::vector<std::string>& arguments, bool with_display = false) {
    fixture::commands_lay_out(work, commands);
    std::string command = "exec ";
    if (!with_display) command += "env -u DISPLAY -u WAYLAND_DISPLAY ";
    command += std::string("'") + QUENMARK_PATH + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    return fixture::program_run("/bin/sh", {"-c", command}, work, "", 60);
}

TEST(PlotFile, DrawingsShowExactlyTheirMarksInEveryFormat) {
    const std::set<Pixel> square_and_diagonal = line(320, 160, 420, 160) |
                                                line(420, 160, 420, 260) |
                                                line(420, 260, 320, 260) |
                                                line(320, 260, 320, 160) | line(320, 160, 420, 260);
    const Drawing drawings[] = {
        {"the demo's square and diagonal",
         fixture::file_read(fs::path(DEMO_DIR) / "plotter" / "ElliottIn.dat"), 640, 480,
         square_and_diagonal, ""},
        // From (3, 2) six steps left and five up: the picture reaches 3 pixels further left and
        // up, and the window's origin lies at (3, 3) in it.
        {"a drawing across the left and top edges",
         plot_program(std::vector<Action>{{set_x, 3}, {set_y, 2}} +
                          repeated(6, {step, left + pen_down}) +
                          repeated(5, {step, up + pen_down}),
                      "QUIT\n"),
         643, 483, moved(line(3, 2, -3, 2) | line(-3, 2, -3, -3), 3, 3), ""},
        // Pen up: no marks. Pen down on the spot: a dot. Pen up and right on one step: the
        // change counts for that move, so nothing. Pen down and down on one step: both ends.
        // Setting x and y with the pen down: no mark; the next step marks from there.
        {"pen changes, steps and jumps",
         plot_program(repeated(3, {step, right}) +
                          std::vector<Action>{{step, pen_down},
                                              {step, pen_up + right},
                                              {step, pen_down + down},
                                              {set_x, 100},
                                              {set_y, 100},
                                              {step, right}},
                      "QUIT\n"),
         640, 480, {{323, 160}, {324, 160}, {324, 161}, {100, 100}, {101, 100}}, ""},
        // A dot at x = 16383 makes the picture 16384 wide, the most it may be; dots at 16384 and
        // at -1 would make it wider, and are left out.
        {"marks beyond the largest picture",
         plot_program({{set_x, 16383},
                       {step, pen_down},
                       {step, pen_up},
                       {set_x, 16384},
                       {step, pen_down},
                       {step, pen_up},
                       {set_x, 0},
                       {step, pen_down + left}},
                      "QUIT\n"),
         16384, 480, {{16383, 160}, {0, 160}},
         "Quenmark-NT: 2 pen marks lay beyond the 16384 by 16384 pixels a plot file can hold and "
         "are not in plot.EXT\n"},
    };
    for (const Drawing& drawing : drawings) {
        for (const std::string extension : {"png", "svg", "pdf"}) {
            SCOPED_TRACE(std::string(drawing.what) + ", " + extension);
            fixture::ScratchDirectory work;
            const std::string name = "plot." + extension;
            const fixture::RunResult run =
                plot_run(work.path(), drawing.commands, {"--no-window", "--plot-file", name});
            EXPECT_EQ(run.status, 0) << run.err;
            std::string note = drawing.note;
            if (!note.empty()) note.replace(note.find("EXT"), 3, extension);
            EXPECT_EQ(run.err, note);
            const Marks marks = picture_reading::picture_read(work.path() / name);
            EXPECT_EQ(marks.width, drawing.width);
            EXPECT_EQ(marks.height, drawing.height);
            EXPECT_EQ(marks.black, drawing.marks);
            // The PDF is judged as rendered, its edges smoothed, thresholded at half grey.
            if (extension != "pdf") {
                EXPECT_EQ(marks.neither_black_nor_white, 0);
            }
        }
    }
}

// However the run ends, the paper reaches the file: a dot at (320, 160), then each ending.
TEST(PlotFile, EveryWayOutWritesTheFile) {
    struct Ending {
        const char* what;
        std::string after;                   // the commands after the run
        std::vector<std::string> arguments;  // besides the plot file
        int status;
    };
    const Ending endings[] = {
        {"QUIT", "QUIT\n", {"--no-window"}, 0},
        {"the end of the command file", "", {"--no-window"}, 0},
        {"an error in batch mode", "HELLO\n", {"--no-window"}, 1},
        {"the emergency stop", "DISPLAY 16384 16384\n", {"--no-window"}, 1},
        {"the instruction limit", "GO\n", {"--no-window", "--max-instructions", "2"}, 1},
        // No display to open, and no --no-window: the plot goes to the file alone, no report.
        {"no display", "QUIT\n", {}, 0},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        fixture::ScratchDirectory work;
        std::vector<std::string> arguments = ending.arguments;
        arguments.insert(arguments.end(), {"--plot-file", "dot.png"});
        const fixture::RunResult run =
            plot_run(work.path(), plot_program({{step, pen_down}}, ending.after), arguments);
        EXPECT_EQ(run.status, ending.status) << run.err;
        EXPECT_EQ(run.out.find("Plotter needs a display"), std::string::npos);
        ASSERT_TRUE(fs::exists(work.path() / "dot.png"));
        const Marks marks = picture_reading::png_read(work.path() / "dot.png");
        EXPECT_EQ(marks.black, (std::set<Pixel>{{320, 160}}));
    }
}

// Without --plot-file, --no-window plots to nothing: the pen moves, the run goes on.
TEST(PlotFile, NoWindowWithoutAFileOnlyMovesThePen) {
    fixture::ScratchDirectory work;
    const fixture::RunResult run = plot_run(
        work.path(), plot_program({{step, pen_down + right}}, "DISPLAY 0 0\nQUIT\n"),
        {"--no-window"}, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(fixture::clock_masked(run.out),
              fixture::console_start + fixture::first_stop_lines(10) +
                  "(0)            0 0;           +0             &000000        #\n" +
                  fixture::completion_report(3));
}

TEST(PlotFile, NamesThatCannotTakeAPictureAreUsageErrors) {
    struct Case {
        std::string name;
        std::string complaint;
    };
    const Case cases[] = {
        {"plot.jpg", "a plot file's name ends in .png, .pdf or .svg, not \"plot.jpg\""},
        {"plot", "a plot file's name ends in .png, .pdf or .svg, not \"plot\""},
        {"missing/plot.png",
         "the plot file \"missing/plot.png\" cannot be created: No such file or directory"},
        {"folder.svg", "the plot file \"folder.svg\" is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::ScratchDirectory work;
        fs::create_directory(work.path() / "folder.svg");
        const fixture::RunResult run = plot_run(work.path(), "QUIT\n", {"--plot-file", c.name});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Quenmark-NT: " + c.complaint + "\nusage: Quenmark-NT [OPTION...]\n");
    }
}

}  // namespace
