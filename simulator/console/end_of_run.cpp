// The run from start-up to its end: every way the run can end is caught here, once, and reported.
#include "end_of_run.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "../peripherals/peripherals.h"
#include "../plotter/plotter.h"
#include "../processor/processor.h"
#include "command_set.h"
#include "console.h"
#include "run_report.h"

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

}  // namespace

int simulator_run(SimulatorState& state) {
    standard_streams_hold();
    int status = 0;
    try {
        start_up(state);
        command_loop(state);
    } catch (const FATAL_EXCEPTION&) {
        prepare_to_jump(state, 0);
        plot_wait_for_close(state);
        run_report_put(state, "Simulation Completed after");
    } catch (const TROUBLE&) {
        store_dump_put(state);
        run_report_put(state, "Simulation EMERGENCY stopped after");
    } catch (const MISSING_FILE&) {
        missing_files_advice_put(state);
    } catch (const RANGE_FAILURE&) {
        plot_off_screen_report(state);
    } catch (const UNUSABLE_FILE& failure) {
        console_flush(state);
        std::fprintf(stderr, "Quenmark-NT: %s: %s\n", failure.file.c_str(), failure.reason.c_str());
        status = 1;
    }
    punch_flush(state);
    console_flush(state);
    return status;
}
