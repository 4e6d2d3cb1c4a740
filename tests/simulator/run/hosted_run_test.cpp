// A whole run hosted by another program, as a browser page hosts it: the keyboard's lines come
// from the host, the host takes its turns while the machine runs, and the operator's "Kill
// Elliott" ends the run as closing the plot window does: the completion report and status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "command_input/keyboard_source.h"
#include "cycle/cycle_host.h"
#include "devices/plot_display.h"
#include "run/run.h"
#include "simulator_test_support.h"

namespace {

// Its turn is due at every thousandth instruction; the operator presses "Kill Elliott" during
// the first.
class KillingHost final : public CycleHost {
   public:
    bool turn_due() override { return true; }
    bool turn() override { return true; }
};

// A plot display that shows nothing and says when the run waited for it to be closed.
class SilentDisplay final : public PlotDisplay {
   public:
    bool open() override { return true; }
    void line_mark(int, int, int, int) override {}
    bool service() override { return false; }
    void wait_for_close() override { (void)!::write(2, "waited\n", 7); }
};

struct Seams {
    KeyboardSource* keyboard = nullptr;
    CycleHost* host = nullptr;
    PlotDisplay* display = nullptr;
};

// Runs the simulator on `commands` with zero store images, with the console's clock digits
// masked.
ChildRun hosted_run(const std::string& commands, Seams seams) {
    fixture::ScratchDirectory work;
    fixture::commands_lay_out(work.path(), commands);
    ChildRun run = child_run_in(work.path(), [&] {
        auto state = state_new();
        state->console.keyboard = seams.keyboard;
        state->host = seams.host;
        state->plotter.display = seams.display;
        return simulator_run(*state);
    });
    run.out = fixture::clock_masked(run.out);
    return run;
}

TEST(HostedRun, KeyboardLinesComeFromTheHostUntilItsInputEnds) {
    LinesKeyboard keyboard({"^100", "+7", "DISPLAY 100 100"});
    const ChildRun run = hosted_run("KEYB\n", {&keyboard, nullptr, nullptr});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, fixture::console_start +
                           "(100)          0 7;           +7             &000007        #  '\n" +
                           fixture::message_line("Read Beyond File") +
                           fixture::completion_report(0));
    EXPECT_EQ(run.err, "");
}

TEST(HostedRun, KillElliottEndsAProgramThatNeverStopsAsClosingThePlotWindowDoes) {
    // Words 8 and 9 jump to each other for ever; the host's first turn, at the thousandth
    // instruction, ends the run before that instruction is obeyed: 1000 counted.
    KillingHost host;
    const ChildRun run = hosted_run("^8\n8 9\n8 8\nJUMP 8\nQUIT\n", {nullptr, &host, nullptr});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, fixture::console_start + fixture::completion_report(1000));
    EXPECT_EQ(run.err, "");
}

TEST(HostedRun, KillElliottWithAPlotOpenEndsTheRunAfterTheDisplaysEndOfRun) {
    // One pen step opens the display; then the program loops as above.
    KillingHost host;
    SilentDisplay display;
    const ChildRun run =
        hosted_run("OPASC\n^8\n4 20\n15 4864\n8 11\n8 10\n^20\n+33\nJUMP 8\nQUIT\n",
                   {nullptr, &host, &display});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, fixture::console_start + fixture::completion_report(1000));
    EXPECT_EQ(run.err, "waited\n");
}

}  // namespace
