// An end of the run that the simulator does not expect (no memory left, a fault of its own) still
// writes out every console character and every punched byte, and fails the run with a word on
// standard error.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <new>
#include <string>

#include "devices/paper.h"
#include "run/run.h"
#include "simulator_test_support.h"

namespace {

int clock_readings = 0;

// The run's clock: the start of the run reads it once; the next reading finds no memory left.
CalendarTime clock_out_of_memory() {
    if (clock_readings++ > 0) throw std::bad_alloc();
    return {1700000000, 0};
}

// Punches bytes 1 and 2, prints OK, then asks for the time stamp, whose clock reading fails:
// all of it is still in the buffers when the failure comes.
const char* const punch_print_then_fail =
    "CTAPE p.tape\n"
    "OPASC\n"
    "^8\n"
    "4 30\n15 6144\n4 31\n15 6144\n"  // punch 1 and 2
    "4 32\n15 6148\n4 33\n15 6148\n"  // print O (79, with its parity hole 207) and K (75)
    "15 123\n"                        // the time stamp
    "8 17\n"
    "^30\n+1\n+2\n+207\n+75\n"
    "JUMP 8\n"
    "QUIT\n";

// simulator_run in a child process on the files of `work`, with the state made ready by
// `prepare` (and a plot file "plot.svg" on the paper `prepare` may draw on).
ChildRun run_in_child(const fixture::ScratchDirectory& work,
                      const std::function<void(SimulatorState&)>& prepare) {
    return child_run_in(work.path(), [&] {
        auto state = state_new();
        Paper paper;
        state->plotter.paper = &paper;
        state->plotter.display_optional = true;
        state->plot_file = "plot.svg";
        prepare(*state);
        return simulator_run(*state);
    });
}

TEST(EndOfRun, UnexpectedFailureKeepsConsolePunchAndPlotAndFails) {
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(), punch_print_then_fail);
    const ChildRun run = run_in_child(work, [](SimulatorState& state) {
        state.clock = clock_out_of_memory;
        // The pen has already drawn a dot when the failure comes.
        paper_pixel_mark(*state.plotter.paper, 320, 160);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, fixture::console_start +
                           fixture::message_line("Punching to file p.tape.") + "OK");
    EXPECT_EQ(run.err, "Quenmark-NT: unexpected failure: std::bad_alloc\n");
    EXPECT_EQ(fixture::file_read(work.path() / "p.tape"), std::string("\1\2", 2));
    EXPECT_NE(fixture::file_read(work.path() / "plot.svg")
                  .find("<rect x=\"320\" y=\"160\" width=\"1\" height=\"1\"/>"),
              std::string::npos);
}

// A pen step past the lowest coordinate is the off-screen report: the run fails, and the plot
// file is still written, its two marks so far off that the picture leaves them out.
TEST(EndOfRun, OffScreenReportFailsTheRunAndWritesThePlotFile) {
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(),
                              "OPASC\n^8\n4 20\n15 4864\n15 4864\n8 11\n^20\n+34\nJUMP 8\nQUIT\n");
    const ChildRun run = run_in_child(work, [](SimulatorState& state) {
        state.plotter.x = state.plotter.x1 = state.plotter.x2 =
            std::numeric_limits<std::int32_t>::min() + 1;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, fixture::console_start + "Quenmark-NT-R: Off to left of screen\n");
    EXPECT_EQ(run.err,
              "Quenmark-NT: 2 pen marks lay beyond the 16384 by 16384 pixels a plot file can hold "
              "and are not in plot.svg\n"
              "Quenmark-NT: address 10, instruction 3: the plotter's pen left the range of its "
              "coordinates\n");
    const std::string svg = fixture::file_read(work.path() / "plot.svg");
    EXPECT_NE(svg.find("width=\"640\" height=\"480\""), std::string::npos);
    EXPECT_EQ(svg.find("height=\"1\""), std::string::npos);  // no marks
}

}  // namespace
