// The operator console: the output writer, the command reader and the command set's settings.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

class KeyboardSource;

// Where the command reader takes its next line from.
enum class CommandInput : std::uint8_t { command_file, keyboard, library };

// Console output is gathered here and written in large pieces. The stream keeps its own
// column for the automatic line break, apart from `output_column`.
struct ConsoleWriter {
    static constexpr std::size_t capacity = 1 << 16;
    char buffer[capacity];
    std::size_t used = 0;
    int stream_column = 0;  // characters on the current line of the stream itself
    int line_length = 0;    // 0: no automatic break; 72 once start-up has set it
    int fd = 1;
    std::int64_t last_write = 0;  // monotonic nanoseconds of the last write-out
};

struct ConsoleState {
    ConsoleWriter writer;
    std::int32_t output_column = 0;

    std::string input_buffer;  // the current line, ended by 10 (line feed) or 20 (end of input)
    std::int32_t input_column = -1;  // -1: no line held
    std::FILE* f = nullptr;          // the command file, open for the whole run
    CommandInput current_input = CommandInput::command_file;
    KeyboardSource* keyboard = nullptr;        // the keyboard's lines; none: standard input
    std::array<std::int64_t, 3> lines_read{};  // per CommandInput: the number of the line held
    bool batch_mode_rather_than_interactive = true;

    bool tracing_on = false;
    bool amending_on = false;
    std::int32_t amend_address = 8;
    std::int32_t amend_word = 0;
    std::int32_t amend_field = 0;
    std::int32_t display_from = 0;
    std::int32_t display_to = 0;
    std::int32_t breakpoint_address = -1;
};
