// The command reader. One line is held at a time, ended by a line feed, or by the code 20 where
// the input ended; it is read whole up to a mebibyte.
#include "command_reader.h"

#include <cstdio>

#include "../output/console.h"
#include "../run_signals.h"
#include "keyboard_source.h"

namespace {

std::FILE* current_file(SimulatorState& state) {
    switch (state.console.current_input) {
        case CommandInput::command_file:
            return state.console.f;
        case CommandInput::keyboard:
            return stdin;
        case CommandInput::library:
            return state.peripherals.lib;
    }
    return nullptr;
}

// No command is that long: input that never ends a line (a device, a damaged file) must not
// take all memory.
void line_length_check(SimulatorState& state, std::size_t length) {
    if (length > longest_command_line) {
        run_failure_record(state,
                           "a line longer than " + std::to_string(longest_command_line) + " bytes");
        throw FATAL_EXCEPTION{};
    }
}

// The characters of the next line of the current input, its line end left out, into `buffer`;
// true when a line end ended them rather than the end of the input.
bool line_characters_read(SimulatorState& state, std::string& buffer) {
    const bool keyboard = state.console.current_input == CommandInput::keyboard;
    if (keyboard) console_flush(state);  // the operator sees everything before typing
    if (keyboard && state.console.keyboard != nullptr) {
        const bool ended_by_line_end = state.console.keyboard->line_get(buffer);
        line_length_check(state, buffer.size());
        return ended_by_line_end;
    }
    std::FILE* file = current_file(state);
    if (file == nullptr) return false;
    int c;
    while ((c = getc_unlocked(file)) != EOF && c != '\n') {
        line_length_check(state, buffer.size() + 1);
        buffer.push_back(static_cast<char>(c));
    }
    return c == '\n';
}

void line_read(SimulatorState& state) {
    std::string& buffer = state.console.input_buffer;
    buffer.clear();
    ++state.console.lines_read[static_cast<int>(state.console.current_input)];
    const bool ended_by_line_end = line_characters_read(state, buffer);
    // A library whose last line has no line feed reads exactly as if it had one (its carriage
    // return included), so that the command file can take over after it.
    if (ended_by_line_end ||
        (state.console.current_input == CommandInput::library && !buffer.empty())) {
        if (!buffer.empty() && buffer.back() == '\r') buffer.pop_back();
        buffer.push_back(static_cast<char>(line_end_code));
    } else {
        buffer.push_back(static_cast<char>(end_of_input_code));
    }
}

}  // namespace

void command_input_select(SimulatorState& state, CommandInput input) {
    state.console.current_input = input;
}

int character_look(SimulatorState& state) {
    ConsoleState& console = state.console;
    if (console.input_column == -1) {
        if (!console.batch_mode_rather_than_interactive) message_put(state, "What Next?");
        line_read(state);
        console.input_column = 0;
    }
    return static_cast<unsigned char>(console.input_buffer[console.input_column]);
}

void character_get(SimulatorState& state) {
    const int c = character_look(state);
    if (c == end_of_input_code) {
        state.console.batch_mode_rather_than_interactive = true;
        // The end of the command input is the orderly end of the run; the library running out
        // while the program still reads from it is a failure.
        message_put(state, "Read Beyond File");
        if (state.console.current_input == CommandInput::library) {
            run_failure_record(state, "Read Beyond File",
                               "the library ended while the program read it");
        }
        throw FATAL_EXCEPTION{};
    } else if (c == line_end_code) {
        state.console.input_column = -1;
    } else {
        ++state.console.input_column;
    }
}

bool character_match(SimulatorState& state, char item) {
    if (character_look(state) != static_cast<unsigned char>(item)) return false;
    character_get(state);
    return true;
}

bool string_match(SimulatorState& state, std::string_view item) {
    const std::int32_t backtrack_column = state.console.input_column;
    for (char c : item) {
        const int difference_in_pos = character_look(state) - static_cast<unsigned char>(c);
        if (difference_in_pos != 0 && difference_in_pos != 32) {
            // A line read by this match stays in the buffer.
            state.console.input_column = backtrack_column == -1 ? 0 : backtrack_column;
            return false;
        }
        character_get(state);
    }
    return true;
}

std::int32_t natural_get(SimulatorState& state, int base) {
    std::uint32_t item = 0;
    bool error = true;
    for (;;) {
        const int digit = character_look(state) - '0';
        if (digit < 0 || digit > base - 1) break;
        item = item * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        character_get(state);
        error = false;
    }
    if (error) error_put(state, "Bad Parameter");
    return static_cast<std::int32_t>(item);
}

std::int32_t parameter_get(SimulatorState& state) {
    while (character_look(state) <= 32) character_get(state);
    return natural_get(state, 10);
}

void ignore_comments(SimulatorState& state) {
    // Counted rather than recursive, so that no depth of nesting can exhaust the stack.
    int depth = 1;
    while (depth > 0) {
        if (character_match(state, '(')) {
            ++depth;
        } else if (character_match(state, ')')) {
            --depth;
        } else {
            character_get(state);
        }
    }
}
