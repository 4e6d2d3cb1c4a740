// The command loop: a fixed chain of tests, the first that succeeds acts.
#include "run.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "../command_input/command_reader.h"
#include "../cycle/cycle.h"
#include "../devices/peripherals.h"
#include "../machine/machine.h"
#include "../output/console.h"

namespace {

// `command` keeps reading commands, `execute` hands control to the machine, and `quit` ends
// command_loop.
enum class Next { command, execute, quit };

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Adds through unsigned arithmetic so that overflow wraps modulo 2^32 rather than being undefined:
// 2147483647 + 1 gives -2147483648.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The divisions truncate. The last value is split three ways: for i102 = 300, i1021 = 1, i1022 = 0
// and i1023 = 44.
void dump102_put(SimulatorState& state) {
    const auto& memory = state.machine.memory;
    const int s102 = memory[34] / 64 + memory[35];
    const int a102 = memory[32] / 64;
    const int b102 = memory[33] / 64;
    const int d102 = memory[36] / 8192 + memory[37] / 128;
    const int i102 = memory[38] / 64;
    const int i1021 = i102 / 256;
    const int i1022 = (i102 - 256 * i1021) / 128;
    const int i1023 = i102 - 256 * i1021 - 128 * i1022;
    message_put(state, "S=" + std::to_string(s102) + "; A=" + std::to_string(a102) +
                           "; B=" + std::to_string(b102) + "; D=" + std::to_string(d102) +
                           "; LastInstr=" + std::to_string(i1021) + " " + std::to_string(i1022) +
                           ":" + std::to_string(i1023));
}

// An instruction written as on the console: [/]function address, or [/]function ;+n or ;-n
// relative to the amend address.
void instruction_amend(SimulatorState& state) {
    ConsoleState& console = state.console;
    // A leading '/' sets bit 17 (131072), and the function goes into bits 13 to 16; "/4 100" gives
    // 131072 + 4 * 8192 + 100 = 163940.
    console.amend_word = character_match(state, '/') ? 131072 : 0;
    console.amend_field = natural_get(state, 10);
    if (console.amend_field > 15) error_put(state, "Bad Function");
    console.amend_word += (console.amend_field & 15) * 8192;
    while (character_look(state) <= 32) character_get(state);
    // A relative address is counted from the amend address and wraps in 32 bits; only its low 13
    // bits reach the word, so with the amend address at 8200, ";-10" stores 8190.
    if (character_match(state, ';')) {
        if (character_match(state, '+')) {
            console.amend_field = wrapping_add(console.amend_address, natural_get(state, 10));
        } else if (character_match(state, '-')) {
            console.amend_field = wrapping_sub(console.amend_address, natural_get(state, 10));
        } else {
            error_put(state, "Bad Address");
        }
    } else {
        console.amend_field = natural_get(state, 10);
    }
    store_in_memory(state, console.amend_word + (console.amend_field & 8191));
}

// Skips leading spaces and echoes the rest of the line on a line of its own, stopping at the line
// end without consuming it.
void copy_line(SimulatorState& state) {
    while (character_match(state, ' ')) {
    }
    ensure_new_line(state);
    for (int c = character_look(state); c != line_end_code; c = character_look(state)) {
        character_put(state, static_cast<char>(c));
        character_get(state);
    }
    ensure_new_line(state);
}

// Nothing is shown when the first address is above the second. The 64-bit counter lets a last
// address of 2147483647 end the loop instead of overflowing.
void display(SimulatorState& state) {
    ConsoleState& console = state.console;
    console.display_from = parameter_get(state);
    console.display_to = parameter_get(state);
    for (std::int64_t address = console.display_from; address <= console.display_to; ++address) {
        // Any address outside 0..16383 ends the run with the store dump.
        information_put(state, address > 16383 ? 16384 : static_cast<int>(address), false);
    }
}

// The order of the tests matters. In ASCII input mode, everything that is not one of the five
// commands above the data test goes to the reader as data, so IPBIN is the way out of that mode.
// Outside it, a leading digit is data unless amending is on, in which case it reaches
// instruction_amend below.
Next command_step(SimulatorState& state) {
    ConsoleState& console = state.console;
    PeripheralState& peripherals = state.peripherals;
    if (string_match(state, "KEYB")) {
        command_input_select(state, CommandInput::keyboard);
    } else if (string_match(state, "EIN")) {
        command_input_select(state, CommandInput::command_file);
    } else if (string_match(state, "ADRLB")) {
        peripherals.op = add_rlb;
    } else if (string_match(state, "ADLIB")) {
        peripherals.lib_flag1 = true;
    } else if (string_match(state, "IPBIN")) {
        peripherals.input_mode = binary_mode;
    } else if (peripherals.input_mode == ascii_mode ||
               (!console.amending_on && is_digit(character_look(state)))) {
        if (reader_data_accept(state)) return Next::execute;
    } else if (string_match(state, "DUMP102")) {
        dump102_put(state);
    } else if (string_match(state, "IPASC")) {
        peripherals.input_mode = ascii_mode;
    } else if (string_match(state, "IPRAW")) {
        ipraw_command(state);
    } else if (string_match(state, "CTAPE")) {
        ctape_command(state);
    } else if (character_look(state) <= 32) {
        character_get(state);
    } else if (character_match(state, '(')) {
        ignore_comments(state);
    } else if (character_match(state, '*')) {
        // For example, *8193 gives a last word of 8191 and clears words 0 to 8191, *100 gives -1
        // and clears nothing, and anything from 73728 upwards clears the whole store.
        const std::int32_t n = natural_get(state, 10);
        // A number past the store clears the whole store. One that wrapped round to a negative
        // value clears nothing; the last word is worked in 64 bits, because for the lowest
        // 32-bit value it falls below that range.
        const std::int64_t last = (std::int64_t{n} / 8192) * 8192 - 1;
        clear_store(state, n >= 73728 ? store_size - 1
                                      : static_cast<int>(std::max<std::int64_t>(last, -1)));
    } else if (character_match(state, '^')) {
        console.amending_on = true;
        // '^' sets the amend address outright and '>' moves it on by n; either one makes later
        // digits mean instructions instead of data.
        console.amend_address = natural_get(state, 10);
    } else if (character_match(state, '>')) {
        console.amending_on = true;
        console.amend_address = wrapping_add(console.amend_address, natural_get(state, 10));
    } else if (character_match(state, '<')) {
        // Makes the machine runnable at the amend address but does not run it; the machine runs on
        // a later GO.
        prepare_to_jump(state, console.amend_address);
    } else if (character_match(state, '&')) {
        // '&' reads octal and '+' reads decimal; '-' stores the 18-bit complement, so "-1" becomes
        // word_modulus - 1 and "-0" reduces to 0.
        store_in_memory(state, natural_get(state, 8));
    } else if (character_match(state, '+')) {
        store_in_memory(state, natural_get(state, 10));
    } else if (character_match(state, '-')) {
        store_in_memory(state, wrapping_sub(word_modulus, natural_get(state, 10)));
    } else if (character_look(state) == '/' || is_digit(character_look(state))) {
        instruction_amend(state);
    } else if (string_match(state, "LOAD")) {
        establish_initial_instructions(state);
        // Starts at 8181, the second of the twelve initial instructions written into words 8180 to
        // 8191.
        prepare_to_jump(state, 8181);
        return Next::execute;
    } else if (string_match(state, "JUMP")) {
        prepare_to_jump(state, parameter_get(state));
        return Next::execute;
    } else if (string_match(state, "GO")) {
        // GO continues only a machine that has been given a state by an earlier jump, load or run.
        if (state.machine.machine_state == undefined_state) {
            error_put(state, "No Continuation");
        } else {
            state.machine.machine_state = runnable_state;
            return Next::execute;
        }
    } else if (string_match(state, "QUIT")) {
        prepare_to_jump(state, 0);
        run_report_put(state, "Simulation Completed after");
        return Next::quit;
    } else if (string_match(state, "OPASC")) {
        peripherals.output_mode = ascii_mode;
    } else if (string_match(state, "OPBIN")) {
        peripherals.output_mode = binary_mode;
    } else if (string_match(state, "OPLEG")) {
        peripherals.output_mode = legible_mode;
    } else if (string_match(state, "OPSIN")) {
        peripherals.output_mode = sink_mode;
    } else if (string_match(state, "COPY")) {
        copy_line(state);
    } else if (string_match(state, "DISPLAY")) {
        display(state);
    } else if (string_match(state, "TRACE")) {
        console.tracing_on = true;
    } else if (string_match(state, "TROFF")) {
        console.tracing_on = false;
    } else if (string_match(state, "BREAK")) {
        console.breakpoint_address = parameter_get(state);
    } else if (string_match(state, "BROFF")) {
        console.breakpoint_address = -1;
    } else if (string_match(state, "BATCH")) {
        console.batch_mode_rather_than_interactive = true;
    } else if (string_match(state, "INTER")) {
        console.batch_mode_rather_than_interactive = false;
    } else {
        error_put(state, "Unknown Command");
        // Skips the offending character so that the next step starts one character further on.
        character_get(state);
    }
    return Next::command;
}

}  // namespace

// Returns only on QUIT; each other hand-over runs execute and then comes back to read commands.
void command_loop(SimulatorState& state) {
    for (;;) {
        // Entered at start-up and each time the machine hands control back.
        state.console.amending_on = false;
        Next next;
        do {
            next = command_step(state);
        } while (next == Next::command);
        if (next == Next::quit) return;
        execute(state);
    }
}
