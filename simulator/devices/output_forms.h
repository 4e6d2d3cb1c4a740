// The output instructions: the four output forms, the punch and the teleprinter, as the
// execution cycle carries them out without leaving its loop, and as perform_input_output does.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "../output/console.h"
#include "../simulator_state.h"
#include "peripherals.h"

// True when `value` (not negative) has an odd number of one bits.
[[gnu::always_inline]] inline bool odd_parity_of(std::int32_t value) {
    return __builtin_parity(static_cast<unsigned>(value)) != 0;
}

// The decimal digits of the bytes 0 to 255, most significant first, and how many there are.
struct DecimalByte {
    char digits[4];
    std::size_t count;
};
inline constexpr std::array<DecimalByte, 256> decimal_bytes = [] {
    std::array<DecimalByte, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        DecimalByte& decimal = table[static_cast<std::size_t>(byte)];
        if (byte >= 100) decimal.digits[decimal.count++] = static_cast<char>('0' + byte / 100);
        if (byte >= 10) decimal.digits[decimal.count++] = static_cast<char>('0' + byte / 10 % 10);
        decimal.digits[decimal.count++] = static_cast<char>('0' + byte % 10);
    }
    return table;
}();

// Binary form: the byte in decimal, after a line end when the console line holds more than 60
// characters, or after a blank when it holds any.
[[gnu::always_inline]] inline ConsoleText binary_form_text(std::int32_t column, int byte) {
    const DecimalByte& decimal = decimal_bytes[static_cast<std::uint8_t>(byte)];
    ConsoleText text;
    text.line_end_first = column > 60;
    const std::size_t before = column != 0;  // the line end or the blank
    text.characters[0] = text.line_end_first ? '\n' : ' ';
    std::memcpy(text.characters + before, decimal.digits, sizeof decimal.digits);
    text.length = before + decimal.count;
    return text;
}

// Legible form: the byte as a row of tape on a line of its own, "O" for a hole and "." for none,
// bit 7 first, with the sprocket hole "o" after bit 3.
[[gnu::always_inline]] inline ConsoleText legible_form_text(std::int32_t column, int byte) {
    ConsoleText text;
    std::size_t n = 0;
    text.line_end_first = column > 0;
    if (text.line_end_first) text.characters[n++] = '\n';
    for (int bit = 7; bit >= 0; --bit) {
        text.characters[n++] = (byte >> bit & 1) != 0 ? 'O' : '.';
        if (bit == 3) text.characters[n++] = 'o';
    }
    text.characters[n++] = '\n';
    text.line_end_last = true;
    text.length = n;
    return text;
}

// The device an output in text form (OPASC) goes to, by its address.
enum class TextDevice { plotter, punch, teleprinter };

[[gnu::always_inline]] inline TextDevice text_device(int address, bool punch_open) {
    if (address == 4865 || address == 4866 || address == 4864) return TextDevice::plotter;
    if (address == 6144 && punch_open) return TextDevice::punch;
    return TextDevice::teleprinter;
}

// The teleprinter prints the low seven bits of the byte; codes 0, 13 and 127 print nothing.
[[gnu::always_inline]] inline void teleprinter_print(SimulatorState& state, int byte) {
    const int code = byte & 127;
    state.peripherals.peripheral_data = code;
    if (code == 0 || code == 13 || code == 127) return;
    ConsoleText text;
    text.characters[0] = static_cast<char>(code);
    text.length = 1;
    text.line_end_first = code == '\n';
    console_text_put(state, text);
}

// The next byte of the punch file, into its buffer; a full buffer is written out first.
[[gnu::always_inline]] inline void punch_put(SimulatorState& state, std::uint8_t byte) {
    ByteFile& tape = state.peripherals.tape;
    if (tape.end == sizeof tape.buffer) punch_flush(state);
    // The interrupt handler writes out buffer[0, end): the byte must be there before it counts.
    tape.buffer[tape.end] = byte;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ++tape.end;
}

// Carries out the output of the byte in A (`a`) to the reduced address `address` (4096 to
// 8191, not 7168) in every form, unless it is for the plotter or a character of odd parity for
// the teleprinter: those return false, having changed nothing but `peripheral_data`, and are left
// to perform_input_output. What this does never looks at the registers in the record, never
// ends the run and never waits, so that the cycle need not write its registers back for it.
[[gnu::always_inline]] inline bool output_in_loop(SimulatorState& state, Word a, int address) {
    PeripheralState& peripherals = state.peripherals;
    const int byte = a & 255;
    peripherals.peripheral_data = byte;
    switch (peripherals.output_mode) {
        case sink_mode:
            return true;
        case binary_mode:
            console_text_put(state, binary_form_text(state.console.output_column, byte));
            return true;
        case legible_mode:
            console_text_put(state, legible_form_text(state.console.output_column, byte));
            return true;
        case ascii_mode:
            switch (text_device(address, peripherals.tape.is_open())) {
                case TextDevice::plotter:
                    return false;
                case TextDevice::punch:
                    peripherals.byte = static_cast<std::uint8_t>(byte);
                    punch_put(state, peripherals.byte);
                    return true;
                case TextDevice::teleprinter:
                    if (odd_parity_of(byte)) return false;
                    teleprinter_print(state, byte);
                    return true;
            }
    }
    return true;
}
