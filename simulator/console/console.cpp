// Console output through one buffered writer. `output_column` counts what these routines wrote
// since their last line end; the stream's own column drives the automatic 72-character break,
// which a line end never triggers.
#include "console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "end_of_run.h"

namespace {

// Flushes before storing when the buffer is full, so `used` never passes capacity; the flush
// always leaves `used` at 0.
void raw_write(SimulatorState& state, char c) {
    ConsoleWriter& writer = state.console.writer;
    if (writer.used == ConsoleWriter::capacity) console_flush(state);
    writer.buffer[writer.used++] = c;
}

// Breaks before the character that would pass line_length: with 72, the 73rd character of a stream
// line starts a new line. A line_length of 0 or less turns the break off.
void stream_put(SimulatorState& state, char c) {
    ConsoleWriter& writer = state.console.writer;
    if (c == '\n') {
        raw_write(state, '\n');
        writer.stream_column = 0;
        return;
    }
    if (writer.line_length > 0 && writer.stream_column >= writer.line_length) {
        raw_write(state, '\n');
        writer.stream_column = 0;
    }
    raw_write(state, c);
    ++writer.stream_column;
}

}  // namespace

void console_set_line_length(SimulatorState& state, int length) {
    state.console.writer.line_length = length;
}

// Returns 0, or errno from write, or ENOSPC when write returns 0 bytes. `used` is set to 0 even
// after a failure, so the bytes not written are dropped rather than retried.
int buffer_write_out(int fd, const void* data, std::size_t& used) {
    // The interrupt handler writes out what is still in the buffer; arriving halfway through
    // this loop it would write the same bytes a second time.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&interrupts, signal_number);
    }
    // The old mask is restored on the way out, so any blocked signal arrives only after `used` is
    // 0.
    sigprocmask(SIG_BLOCK, &interrupts, &previous);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    int error = 0;
    while (done < used) {
        const ssize_t n = ::write(fd, bytes + done, used - done);
        // A write interrupted before it wrote anything is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    used = 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

// The error that buffer_write_out returns is ignored here.
void console_flush(SimulatorState& state) {
    ConsoleWriter& writer = state.console.writer;
    // A console that is gone leaves nothing sensible to do with the text.
    if (writer.used != 0) buffer_write_out(writer.fd, writer.buffer, writer.used);
}

void character_put(SimulatorState& state, char item) {
    stream_put(state, item);
    if (item == '\n') {
        state.console.output_column = 0;
    } else {
        ++state.console.output_column;
    }
}

void ensure_new_line(SimulatorState& state) {
    if (state.console.output_column > 0) character_put(state, '\n');
}

// Always writes at least one space, then pads to the next multiple of 15: column 20 becomes 30,
// and column 15 also becomes 30.
void ensure_new_field(SimulatorState& state) {
    do {
        character_put(state, ' ');
    } while (state.console.output_column % 15 != 0);
}

void string_put(SimulatorState& state, std::string_view item) {
    for (char c : item) character_put(state, c);
}

void message_put(SimulatorState& state, std::string_view item) {
    ensure_new_line(state);
    string_put(state, "Quenmark-NT-R: ");
    string_put(state, item);
    ensure_new_line(state);
}

// In batch mode an error ends the run; interactively, the message alone is shown and reading goes
// on.
void error_put(SimulatorState& state, std::string_view item) {
    message_put(state, item);
    if (state.console.batch_mode_rather_than_interactive) throw FATAL_EXCEPTION{};
}

// Digits are gathered least significant first and then written back to front; 24 places hold the
// 20 digits of the largest unsigned long long.
void natural_put(SimulatorState& state, long long item) {
    char digits[24];
    int n = 0;
    unsigned long long value = static_cast<unsigned long long>(item);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) character_put(state, digits[--n]);
}

void word_put(SimulatorState& state, char name, Word item) {
    ensure_new_field(state);
    if (name != ' ') {
        character_put(state, name);
        string_put(state, " = ");
    }
    // Words above largest_positive are negatives kept modulo word_modulus, so word_modulus - 1
    // prints as -1.
    if (item > largest_positive) {
        character_put(state, '-');
        natural_put(state, word_modulus - item);
    } else {
        character_put(state, '+');
        natural_put(state, item);
    }
}

void information_put(SimulatorState& state, int address,
                     bool display_registers_rather_than_formats) {
    if (address < 0 || address > 16383) {
        message_put(state, "Adress not fitting 14 bits encountered! Dumping:");
        throw TROUBLE{};
    }
    const MachineState& machine = state.machine;
    Word word = machine.memory[address];
    ensure_new_line(state);
    character_put(state, '(');
    // Printed as the place within the module, followed by '^' and the module number when the
    // module is not 0: module_size + 5 prints "(5^1)".
    natural_put(state, address % module_size);
    if (address >= module_size) {
        character_put(state, '^');
        natural_put(state, address / module_size);
    }
    character_put(state, ')');

    ensure_new_field(state);
    // The instruction view: '/' for a word above largest_positive, then the four bits from 13 up
    // as the function and bits 12 to 0 as the address.
    if (word > largest_positive) character_put(state, '/');
    natural_put(state, (word / 8192) % 16);
    character_put(state, ' ');
    natural_put(state, word % 8192);
    character_put(state, ';');

    if (display_registers_rather_than_formats) {
        word_put(state, 'A', machine.accumulator);
        word_put(state, 'Q', machine.q_register);
        word_put(state, 'B', machine.memory[machine.b_register_address]);
    } else {
        word_put(state, ' ', word);

        ensure_new_field(state);
        character_put(state, '&');
        // Six octal digits, most significant first: each round prints the top three of 18 bits
        // (word / 32768), then shifts the word left by three within word_modulus.
        for (int i = 0; i < 6; ++i) {
            character_put(state, static_cast<char>('0' + word / 32768));
            word = (word * 8) % word_modulus;
        }

        // Reloaded because the octal loop shifted the copy away.
        word = machine.memory[address];
        ensure_new_field(state);
        character_put(state, '#');
        // Six bits at a time, each offset by 32; the loop ends once the bits still to be shown are
        // all zero, so a zero word shows nothing after '#'.
        while (word != 0) {
            character_put(state, static_cast<char>(word / 4096 + 32));
            word = (word * 64) % word_modulus;
        }
    }
    ensure_new_line(state);
}
