// Console output through one buffered writer. `output_column` counts what these routines wrote
// since their last line end; the stream's own column drives the automatic 72-character break,
// which a line end never triggers.
#include "console.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../run_signals.h"

namespace {

void raw_write(SimulatorState& state, char c) {
    ConsoleWriter& writer = state.console.writer;
    if (writer.used == ConsoleWriter::capacity) console_flush(state);
    writer.buffer[writer.used++] = c;
}

// Appends characters that hold no line end, as they are.
void raw_append(SimulatorState& state, const char* text, std::size_t count) {
    ConsoleWriter& writer = state.console.writer;
    while (count > 0) {
        if (writer.used == ConsoleWriter::capacity) console_flush(state);
        const std::size_t part = std::min(count, ConsoleWriter::capacity - writer.used);
        std::memcpy(writer.buffer + writer.used, text, part);
        writer.used += part;
        text += part;
        count -= part;
    }
}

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

// Text without a line end, as stream_put would write it character by character: the stream
// breaks the line wherever it reaches the line length.
void stream_append(SimulatorState& state, const char* text, std::size_t count) {
    ConsoleWriter& writer = state.console.writer;
    // The common case, a few characters that fit the line and the buffer (a decimal number, a
    // field), copied directly.
    if (count <= 8 && writer.used + count <= ConsoleWriter::capacity &&
        (writer.line_length == 0 ||
         writer.stream_column + static_cast<int>(count) <= writer.line_length)) {
        for (std::size_t i = 0; i < count; ++i) writer.buffer[writer.used + i] = text[i];
        writer.used += count;
        writer.stream_column += static_cast<int>(count);
        return;
    }
    while (count > 0) {
        std::size_t part = count;
        if (writer.line_length > 0) {
            if (writer.stream_column >= writer.line_length) {
                raw_write(state, '\n');
                writer.stream_column = 0;
            }
            part =
                std::min(part, static_cast<std::size_t>(writer.line_length - writer.stream_column));
        }
        raw_append(state, text, part);
        writer.stream_column += static_cast<int>(part);
        text += part;
        count -= part;
    }
}

}  // namespace

void console_set_line_length(SimulatorState& state, int length) {
    state.console.writer.line_length = length;
}

int buffer_write_out(int fd, const void* data, std::size_t& used) {
    // The interrupt handler writes out what is still in the buffer; arriving halfway through
    // this loop it would write the same bytes a second time.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (int signal_number : interrupt_signals) {
        sigaddset(&interrupts, signal_number);
    }
    sigprocmask(SIG_BLOCK, &interrupts, &previous);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    int error = 0;
    while (done < used) {
        const ssize_t n = ::write(fd, bytes + done, used - done);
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

namespace {

std::int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

void console_flush(SimulatorState& state) {
    ConsoleWriter& writer = state.console.writer;
    if (writer.used == 0) return;
    // A console that is gone leaves nothing sensible to do with the text but to say so at the
    // end, on standard error, and fail the run.
    if (const int error = buffer_write_out(writer.fd, writer.buffer, writer.used)) {
        std::string& failure = state.ending.output_failure;
        if (failure.empty()) {
            failure = std::string("standard output could not be written: ") + std::strerror(error);
        }
    }
    writer.last_write = monotonic_nanoseconds();
}

void console_service(SimulatorState& state) {
    ConsoleWriter& writer = state.console.writer;
    constexpr std::int64_t tenth_of_a_second = 100000000;
    if (writer.used != 0 && monotonic_nanoseconds() - writer.last_write >= tenth_of_a_second) {
        console_flush(state);
    }
}

std::string_view command_input_name(const SimulatorState& state) {
    switch (state.console.current_input) {
        case CommandInput::command_file:
            return "ElliottIn.dat";
        case CommandInput::keyboard:
            return "keyboard";
        case CommandInput::library:
            return "Quenmark-NT.LIBRARY.dat";
    }
    return "";
}

std::string run_place(const SimulatorState& state) {
    // Built by appending: GCC 12 warns, wrongly, about a string added to a literal here.
    std::string place;
    if (state.executing) {
        place.append("address ")
            .append(std::to_string(state.machine.old_sequence_control_register))
            .append(", instruction ")
            .append(std::to_string(state.instcount));
        return place;
    }
    const ConsoleState& console = state.console;
    place.append(command_input_name(state))
        .append(":")
        .append(std::to_string(console.lines_read[static_cast<int>(console.current_input)]));
    if (console.input_column >= 0) {
        place.append(":").append(std::to_string(console.input_column + 1));
    }
    return place;
}

namespace {

// A command line as it can be shown on one line of standard error: control characters and
// bytes above 126 escaped, and a very long line cut short.
std::string command_line_image(const std::string& line) {
    constexpr std::size_t longest = 200;
    std::string image;
    for (std::size_t i = 0; i < line.size() && i < longest; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 32 || c > 126 || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            image += escaped;
        } else {
            image += static_cast<char>(c);
        }
    }
    if (line.size() > longest) image += "...";
    return image;
}

}  // namespace

void run_failure_record(SimulatorState& state, std::string_view item, std::string_view detail) {
    std::string failure = run_place(state) + ": " + std::string(item);
    const std::string& line = state.console.input_buffer;
    // The line held, less its end; the end of the input has no text to show.
    if (!state.executing && line.size() > 1) {
        failure += " in \"" + command_line_image(line.substr(0, line.size() - 1)) + "\"";
    }
    if (!detail.empty()) failure += " (" + std::string(detail) + ")";
    state.ending.failure = failure;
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

void ensure_new_field(SimulatorState& state) {
    do {
        character_put(state, ' ');
    } while (state.console.output_column % 15 != 0);
}

void string_put(SimulatorState& state, std::string_view item) {
    // A piece at a time up to each line end, rather than character by character: this is the
    // path of every message, display line and decimal number.
    while (!item.empty()) {
        const std::size_t line_end = item.find('\n');
        const std::size_t piece = line_end == std::string_view::npos ? item.size() : line_end;
        stream_append(state, item.data(), piece);
        state.console.output_column += static_cast<std::int32_t>(piece);
        if (line_end == std::string_view::npos) return;
        character_put(state, '\n');
        item.remove_prefix(piece + 1);
    }
}

void message_put(SimulatorState& state, std::string_view item) {
    ensure_new_line(state);
    string_put(state, "Quenmark-NT-R: ");
    string_put(state, item);
    ensure_new_line(state);
}

void error_put(SimulatorState& state, std::string_view item, std::string_view detail) {
    message_put(state, item);
    if (state.console.batch_mode_rather_than_interactive) {
        run_failure_record(state, item, detail);
        throw FATAL_EXCEPTION{};
    }
}

void natural_put(SimulatorState& state, long long item) {
    char digits[24];
    char* first = digits + sizeof digits;
    unsigned long long value = static_cast<unsigned long long>(item);
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Digits hold no line end.
    const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
    stream_append(state, first, count);
    state.console.output_column += static_cast<std::int32_t>(count);
}

void word_put(SimulatorState& state, char name, Word item) {
    ensure_new_field(state);
    if (name != ' ') {
        character_put(state, name);
        string_put(state, " = ");
    }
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
        run_failure_record(state, "emergency stop",
                           "address " + std::to_string(address) +
                               " is outside the words 0 to 16383 that can be shown");
        throw TROUBLE{};
    }
    const MachineState& machine = state.machine;
    Word word = machine.memory[address];
    ensure_new_line(state);
    character_put(state, '(');
    natural_put(state, address % module_size);
    if (address >= module_size) {
        character_put(state, '^');
        natural_put(state, address / module_size);
    }
    character_put(state, ')');

    ensure_new_field(state);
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
        for (int i = 0; i < 6; ++i) {
            character_put(state, static_cast<char>('0' + word / 32768));
            word = (word * 8) % word_modulus;
        }

        word = machine.memory[address];
        ensure_new_field(state);
        character_put(state, '#');
        while (word != 0) {
            character_put(state, static_cast<char>(word / 4096 + 32));
            word = (word * 64) % word_modulus;
        }
    }
    ensure_new_line(state);
}
