// The simulator's entry point: the options, the state record, the interrupt handler, and the run.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "devices/paper.h"
#include "output/console.h"
#include "picture/picture_file.h"
#include "run/run.h"
#include "simulator_state.h"
#ifdef QUENMARK_PLOT_WINDOW
#include "window/plot_window.h"
#endif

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

// Appends the decimal digits of `value` at `at`; returns the end. Safe in a signal handler.
char* decimal_append(char* at, std::int64_t value) {
    char digits[24];
    int n = 0;
    auto magnitude = static_cast<std::uint64_t>(value < 0 ? 0 : value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) *at++ = digits[--n];
    return at;
}

char* text_append(char* at, const char* text) {
    while (*text != '\0') *at++ = *text++;
    return at;
}

// The operator interrupted the run or closed its terminal, or the console's reader went away:
// keep every byte punched and every character that can still be printed, say where the machine
// was (as of its last thousandth-instruction service), then end as the signal would have ended
// the program.
extern "C" void interrupt_handler(int signal_number) {
    SimulatorState& state = *interrupted_state;
    ByteFile& tape = state.peripherals.tape;
    if (tape.fd >= 0 && !tape.failed) write_all(tape.fd, tape.buffer, tape.end);
    write_all(state.console.writer.fd, state.console.writer.buffer, state.console.writer.used);
    char line[160];
    char* end = text_append(line, "Quenmark-NT: ended by signal ");
    end = decimal_append(end, signal_number);
    end = text_append(end, " at address ");
    end = decimal_append(end, state.machine.sequence_control_register);
    end = text_append(end, ", instruction ");
    end = decimal_append(end, state.instcount);
    *end++ = '\n';
    write_all(2, line, static_cast<std::size_t>(end - line));
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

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

constexpr ProgramDescription simulator_program = {
    "Quenmark-NT",
    "usage: Quenmark-NT [OPTION...]",
    "Runs the Elliott 18-bit computer on the files of the current directory: the store images\n"
    "Quenmark-NT.M0.dat and Quenmark-NT.M1.dat, the command file ElliottIn.dat, and the\n"
    "program library and tapes the commands name. Everything the machine prints goes to\n"
    "standard output; a run that fails says why on standard error and ends with status 1.\n"
    "  --plot-file FILE      write the plotter's whole paper to FILE (.png, .pdf or .svg)\n"
    "                        when the run ends, with or without a display\n"
    "  --no-window           open no plot window, whatever the display\n"
    "  --max-instructions N  end the run, as a failure, once N instructions have been executed\n"
    "  --help                print this help and exit\n"
    "  --version             print the version and exit\n"};

enum OptionKey { max_instructions_key, plot_file_key, no_window_key };

constexpr ProgramOption simulator_options[] = {
    {"max-instructions", true, max_instructions_key},
    {"plot-file", true, plot_file_key},
    {"no-window", false, no_window_key},
};

std::int64_t instruction_count_get(const char* value) {
    const std::string text = value;
    std::int64_t count = -1;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        error != std::errc() || stop != text.data() + text.size() ||
        count == std::numeric_limits<std::int64_t>::max()) {
        throw USAGE_ERROR{"--max-instructions wants a number of instructions, not \"" + text +
                          "\""};
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    auto state = std::make_unique<SimulatorState>();
    bool window_wanted = true;
    const ParsedCommandLine command_line = command_line_parse(
        simulator_program, std::vector<std::string>(argv, argv + argc), simulator_options,
        [&](int key, const char* value) {
            switch (static_cast<OptionKey>(key)) {
                case max_instructions_key:
                    state->instruction_limit = instruction_count_get(value);
                    break;
                case plot_file_key:
                    if (const auto refusal = picture_file_refusal(value)) {
                        throw USAGE_ERROR{*refusal};
                    }
                    state->plot_file = value;
                    break;
                case no_window_key:
                    window_wanted = false;
                    break;
            }
        },
        stdout, stderr);
    if (command_line.exit_status) return *command_line.exit_status;
    if (!command_line.operands.empty()) {
        std::fprintf(stderr,
                     "Quenmark-NT: unexpected argument \"%s\"; the simulator works on the files "
                     "of the current directory\n%s\n",
                     command_line.operands.front().c_str(), simulator_program.usage);
        return 2;
    }
    // A plot that goes to a picture file, or that no window was wanted for, needs no display.
    Paper paper;
    if (!state->plot_file.empty()) state->plotter.paper = &paper;
    state->plotter.display_optional = !state->plot_file.empty() || !window_wanted;
#ifdef QUENMARK_PLOT_WINDOW
    // Plots are shown in a window; a build without GTK has nothing to show them on.
    PlotWindow plot_window;
    if (window_wanted) state->plotter.display = &plot_window;
#endif
    interrupt_handlers_install(*state);
    const int status = simulator_run(*state);
    interrupt_handlers_remove();
    return status;
}
