// The run from start-up to its end: every way the run can end is caught here, once, and reported.
#include "run.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "../devices/peripherals.h"
#include "../devices/plotter.h"
#include "../machine/machine.h"
#include "../output/console.h"
#include "../picture/picture_file.h"
#include "../run_signals.h"

namespace {

void missing_files_advice_put(SimulatorState& state) {
    message_put(state, "Either ElliottIn.dat (Input File), one of the memory files");
    message_put(state, "Quenmark-NT.M0.dat or Quenmark-NT.M1.dat or a valid library");
    message_put(state, "Quenmark-NT.LIBRARY.dat is missing. Provide the missing");
    message_put(state, "File(s) and try again.");
}

void store_dump_put(SimulatorState& state) {
    for (int address = 0; address <= 7; ++address) {
        state.machine.operand_address = address;
        information_put(state, address, false);
    }
    information_put(state, 135, true);
}

// A standard stream that was closed when the program started is opened on /dev/null. Otherwise
// the next file opened takes its number: the command file would then be read as the keyboard,
// and the console would write into the punch file.
void standard_streams_hold() {
    for (int fd = 0; fd <= 2; ++fd) {
        // The numbers below are open by now, so the lowest free number, which open takes, is
        // this one.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        }
    }
}

// The line on standard error for a file the run needed and did not find.
std::string missing_files_failure(const MISSING_FILE& missing) {
    std::string failure = missing.names.size() > 1 ? "missing files: " : "missing file: ";
    for (std::size_t i = 0; i < missing.names.size(); ++i) {
        failure += (i == 0 ? "" : ", ") + missing.names[i];
    }
    return failure;
}

// What the run's failure says when the plot file could not be written.
std::string plot_file_failure(const SimulatorState& state, const std::string& why) {
    return "the plot file " + state.plot_file + " could not be written: " + why;
}

// Writes the plotter's paper to the plot file, once, if one was asked for: before the end-of-run
// wait where there is one, otherwise as the run ends, however it ends. Marks left out of the
// picture get a note on standard error.
void plot_file_write(SimulatorState& state) {
    RunEnding& ending = state.ending;
    if (state.plot_file.empty() || ending.plot_file_written) return;
    ending.plot_file_written = true;
    const Paper& paper = *state.plotter.paper;
    console_flush(state);
    if (paper.left_out > 0) {
        std::fprintf(stderr,
                     "Quenmark-NT: %lld pen marks lay beyond the %d by %d pixels a plot file can "
                     "hold and are not in %s\n",
                     static_cast<long long>(paper.left_out), paper_largest_side,
                     paper_largest_side, state.plot_file.c_str());
    }
    if (const auto failure = picture_file_write(paper, state.plot_file)) {
        if (ending.output_failure.empty()) {
            ending.output_failure = plot_file_failure(state, *failure);
        }
    }
}

// The ends of the run that the simulator itself knows, each reported as its own way of ending
// asks. Anything else thrown passes through to the caller.
void run_ends_handle(SimulatorState& state) {
    try {
        start_up(state);
        command_loop(state);
    } catch (const FATAL_EXCEPTION&) {
        prepare_to_jump(state, 0);
        plot_file_write(state);
        plot_wait_for_close(state);
        run_report_put(state, "Simulation Completed after");
    } catch (const TROUBLE&) {
        store_dump_put(state);
        run_report_put(state, "Simulation EMERGENCY stopped after");
    } catch (const MISSING_FILE& missing) {
        missing_files_advice_put(state);
        state.ending.failure = missing_files_failure(missing);
    } catch (const RANGE_FAILURE&) {
        plot_off_screen_report(state);
        run_failure_record(state, "the plotter's pen left the range of its coordinates");
    } catch (const INSTRUCTION_LIMIT&) {
        state.ending.failure = "the limit of " + std::to_string(state.instruction_limit) +
                               " instructions was reached; the next instruction was at " +
                               std::to_string(state.machine.sequence_control_register);
        run_report_put(state, "Simulation Completed after");
    } catch (const UNUSABLE_FILE& failure) {
        state.ending.failure = failure.file + ": " + failure.reason;
    }
}

}  // namespace

int simulator_run(SimulatorState& state) {
    standard_streams_hold();
    // Whatever else ends the run (no memory left, a fault of our own), the console and the punch
    // keep what they were given, and the run fails with a word on what happened.
    try {
        run_ends_handle(state);
    } catch (const std::exception& failure) {
        state.ending.failure = std::string("unexpected failure: ") + failure.what();
    } catch (...) {
        state.ending.failure = "unexpected failure";
    }
    try {
        plot_file_write(state);
    } catch (const std::exception& failure) {
        state.ending.output_failure = plot_file_failure(state, failure.what());
    }
    punch_flush(state);
    console_flush(state);
    const RunEnding& ending = state.ending;
    const std::string& failure = ending.failure.empty() ? ending.output_failure : ending.failure;
    if (!failure.empty()) std::fprintf(stderr, "Quenmark-NT: %s\n", failure.c_str());
    return failure.empty() && !ending.punch_failed ? 0 : 1;
}
