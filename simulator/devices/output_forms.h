// The output instructions: the four output forms, the punch and the teleprinter, as the
// execution cycle carries them out without leaving its loop, and as perform_input_output does.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "../output/console.h"
#include "../simulator_state.h"
#include "peripherals.h"

// True when `value` (not negative) has an odd number of one bits.
[[gnu::always_inline]] inline bool odd_parity_of(std::int32_t value) {
    return __builtin_parity(static_cast<unsigned>(value)) != 0;
}

// Binary form: the byte in decimal, after a line end when the console line holds more than 60
// characters, or after a blank when it holds any. The texts of all the bytes after each of the
// three beginnings, so that an output copies one.
struct BinaryFormText {
    char characters[4];
    std::uint8_t length;
};
enum BinaryFormStart : std::uint8_t { at_line_start, after_blank, after_line_end };
inline constexpr auto binary_form_texts = [] {
    std::array<std::array<BinaryFormText, 256>, 3> texts{};
    for (int start = at_line_start; start <= after_line_end; ++start) {
        for (int byte = 0; byte < 256; ++byte) {
            BinaryFormText& text =
                texts[static_cast<std::size_t>(start)][static_cast<std::size_t>(byte)];
            if (start == after_blank) text.characters[text.length++] = ' ';
            if (start == after_line_end) text.characters[text.length++] = '\n';
            if (byte >= 100) {
                text.characters[text.length++] = static_cast<char>('0' + byte / 100);
            }
            if (byte >= 10) {
                text.characters[text.length++] = static_cast<char>('0' + byte / 10 % 10);
            }
            text.characters[text.length++] = static_cast<char>('0' + byte % 10);
        }
    }
    return texts;
}();

// An output in binary form, from the console's column.
template <bool may_write_out>
[[gnu::always_inline]] inline bool binary_form_put(SimulatorState& state, int byte) {
    const std::int32_t column = state.console.output_column;
    const BinaryFormStart start = column > 60   ? after_line_end
                                  : column != 0 ? after_blank
                                                : at_line_start;
    const BinaryFormText& text = binary_form_texts[start][static_cast<std::uint8_t>(byte)];
    return console_text_put<may_write_out>(state, text.characters, text.length,
                                           start == after_line_end, false);
}

// Legible form: the byte as a row of tape on a line of its own, "O" for a hole and "." for none,
// bit 7 first, with the sprocket hole "o" after bit 3.
template <bool may_write_out>
[[gnu::always_inline]] inline bool legible_form_put(SimulatorState& state, int byte) {
    char characters[16];
    std::size_t length = 0;
    const bool line_end_first = state.console.output_column > 0;
    if (line_end_first) characters[length++] = '\n';
    for (int bit = 7; bit >= 0; --bit) {
        characters[length++] = (byte >> bit & 1) != 0 ? 'O' : '.';
        if (bit == 3) characters[length++] = 'o';
    }
    characters[length++] = '\n';
    return console_text_put<may_write_out>(state, characters, length, line_end_first, true);
}

// The device an output in text form (OPASC) goes to, by its address.
enum class TextDevice { plotter, punch, teleprinter };

[[gnu::always_inline]] inline TextDevice text_device(int address, bool punch_open) {
    if (address == 4865 || address == 4866 || address == 4864) return TextDevice::plotter;
    if (address == 6144 && punch_open) return TextDevice::punch;
    return TextDevice::teleprinter;
}

// The teleprinter prints the low seven bits of the byte; codes 0, 13 and 127 print nothing.
template <bool may_write_out>
[[gnu::always_inline]] inline bool teleprinter_print(SimulatorState& state, int byte) {
    const int code = byte & 127;
    state.peripherals.peripheral_data = code;
    if (code == 0 || code == 13 || code == 127) return true;
    const char character[1] = {static_cast<char>(code)};
    return console_text_put<may_write_out>(state, character, 1, code == '\n', false);
}

// The next byte of the punch file, into its buffer. A full buffer is written out first when
// `may_write_out`; otherwise nothing is punched and this returns false.
template <bool may_write_out>
[[gnu::always_inline]] inline bool punch_put(SimulatorState& state, std::uint8_t byte) {
    ByteFile& tape = state.peripherals.tape;
    if (tape.end == sizeof tape.buffer) {
        if constexpr (!may_write_out) return false;
        punch_flush(state);
    }
    state.peripherals.byte = byte;
    // The interrupt handler writes out buffer[0, end): the byte must be there before it counts.
    tape.buffer[tape.end] = byte;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ++tape.end;
    return true;
}

// Carries out the output of the byte in A (`a`) to the reduced address `address` (4096 to
// 8191, not 7168) in the output form `output_mode` (the run's), unless it is for the plotter or a
// character of odd parity for the teleprinter: those return false, having changed nothing but
// `peripheral_data`, and are left to perform_input_output. Without `may_write_out`, as in the
// cycle's loop, this also returns false where the console text or the punched byte would need its
// buffer written out or the console line broken, so that it calls nothing. It never looks at the
// registers in the record, never ends the run and never waits, so that the cycle need not write its
// registers back for it.
template <bool may_write_out>
[[gnu::always_inline]] inline bool common_output_put(SimulatorState& state,
                                                     input_output_modes output_mode, Word a,
                                                     int address) {
    PeripheralState& peripherals = state.peripherals;
    const int byte = a & 255;
    peripherals.peripheral_data = byte;
    switch (output_mode) {
        case sink_mode:
            return true;
        case binary_mode:
            return binary_form_put<may_write_out>(state, byte);
        case legible_mode:
            return legible_form_put<may_write_out>(state, byte);
        case ascii_mode:
            switch (text_device(address, peripherals.tape.is_open())) {
                case TextDevice::plotter:
                    return false;
                case TextDevice::punch:
                    return punch_put<may_write_out>(state, static_cast<std::uint8_t>(byte));
                case TextDevice::teleprinter:
                    return !odd_parity_of(byte) && teleprinter_print<may_write_out>(state, byte);
            }
    }
    return true;
}
