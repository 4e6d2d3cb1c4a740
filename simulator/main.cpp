// The simulator's entry point: the state record, the interrupt handler, and the run.
#include <signal.h>
#include <unistd.h>

#include <memory>

#include "console/console.h"
#include "console/end_of_run.h"
#include "peripherals/peripheral_state.h"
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

// The operator interrupted the run or closed its terminal, or the console's reader went away:
// keep every byte punched and every character that can still be printed, then end as the
// signal would have ended the program.
extern "C" void interrupt_handler(int signal_number) {
    SimulatorState& state = *interrupted_state;
    ByteFile& tape = state.peripherals.tape;
    if (tape.fd >= 0 && !tape.failed) write_all(tape.fd, tape.buffer, tape.end);
    write_all(state.console.writer.fd, state.console.writer.buffer, state.console.writer.used);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A signal that was ignored when the program started (nohup, a background job) stays ignored.
void interrupt_handlers_install(SimulatorState& state) {
    interrupted_state = &state;
    struct sigaction action {};
    action.sa_handler = interrupt_handler;
    sigfillset(&action.sa_mask);
    for (int signal_number : interrupt_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signal_number, &action, nullptr);
    }
}

// Once everything has been written out the handler has nothing left to save, and the state it
// would reach is about to go: an interrupt from here on ends the program as usual.
void interrupt_handlers_remove() {
    for (int signal_number : interrupt_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 &&
            previous.sa_handler == interrupt_handler) {
            ::signal(signal_number, SIG_DFL);
        }
    }
    interrupted_state = nullptr;
}

}  // namespace

int main() {
    auto state = std::make_unique<SimulatorState>();
    interrupt_handlers_install(*state);
    const int status = simulator_run(*state);
    interrupt_handlers_remove();
    return status;
}
