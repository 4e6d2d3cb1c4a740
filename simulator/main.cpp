// The simulator's entry point and its single place of exit: every way the run ends is caught
// here, once, and reported.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "console/command_set.h"
#include "console/console.h"
#include "console/end_of_run.h"
#include "console/run_report.h"
#include "peripherals/peripherals.h"
#include "plotter/plotter.h"
#include "processor/processor.h"
#include "simulator_state.h"

namespace {

// The one state the interrupt handler can reach: a signal handler has no user data.
SimulatorState* interrupted_state = nullptr;

void write_all(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The operator interrupted the run or closed its terminal: keep every byte punched and every
// character printed, then end as the signal would have ended the program.
extern "C" void interrupt_handler(int signal_number) {
    SimulatorState& state = *interrupted_state;
    ByteFile& tape = state.peripherals.tape;
    if (tape.fd >= 0 && !tape.failed) write_all(tape.fd, tape.buffer, tape.end);
    write_all(state.console.writer.fd, state.console.writer.buffer, state.console.writer.used);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void interrupt_handlers_install(SimulatorState& state) {
    interrupted_state = &state;
    struct sigaction action {};
    action.sa_handler = interrupt_handler;
    sigfillset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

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

}  // namespace

int main() {
    auto state = std::make_unique<SimulatorState>();
    interrupt_handlers_install(*state);
    int status = 0;
    try {
        start_up(*state);
        command_loop(*state);
    } catch (const FATAL_EXCEPTION&) {
        prepare_to_jump(*state, 0);
        plot_wait_for_close(*state);
        run_report_put(*state, "Simulation Completed after");
    } catch (const TROUBLE&) {
        store_dump_put(*state);
        run_report_put(*state, "Simulation EMERGENCY stopped after");
    } catch (const MISSING_FILE&) {
        missing_files_advice_put(*state);
    } catch (const RANGE_FAILURE&) {
        plot_off_screen_report(*state);
    } catch (const UNUSABLE_FILE& failure) {
        console_flush(*state);
        std::fprintf(stderr, "Quenmark-NT: %s: %s\n", failure.file.c_str(), failure.reason.c_str());
        status = 1;
    }
    punch_flush(*state);
    console_flush(*state);
    return status;
}
