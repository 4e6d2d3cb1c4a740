// The program library feed: a dynamic stop at 1727 asks for the library, arrival at 7943 ends a
// phase, and every other dynamic stop stops the machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "../command_input/command_reader.h"
#include "../machine/machine.h"
#include "../output/console.h"
#include "../run_signals.h"
#include "peripherals.h"

namespace {

constexpr const char* library = "Quenmark-NT.LIBRARY.dat";

// The library file is opened by this name alone, for reading, each time a feed begins with no
// library already open.
void library_open(SimulatorState& state) {
    PeripheralState& peripherals = state.peripherals;
    // An ADLIB given while the library still feeds uses the file already open.
    if (peripherals.lib == nullptr) {
        std::FILE* lib = std::fopen(library, "r");
        if (lib == nullptr) {
            // A file that does not exist gives MISSING_FILE; any other failure to open gives
            // UNUSABLE_FILE with the system's reason.
            if (errno == ENOENT) throw MISSING_FILE{{library}};
            throw UNUSABLE_FILE{library, std::strerror(errno)};
        }
        // No file is open twice in the simulator: the library must not be the tape in the
        // reader, the punch file or the command file.
        if (const std::optional<std::string> why = file_unusable(state, fileno(lib), false)) {
            std::fclose(lib);
            throw UNUSABLE_FILE{library, *why};
        }
        peripherals.lib = lib;
        state.console.lines_read[static_cast<int>(CommandInput::library)] = 0;
    }
    command_input_select(state, CommandInput::library);
    // The request in lib_flag1 is used up here, and lib_flag2 marks the library as feeding until
    // library_close.
    peripherals.lib_flag1 = false;
    peripherals.lib_flag2 = true;
}

void library_close(SimulatorState& state) {
    PeripheralState& peripherals = state.peripherals;
    // Without lib_flag2 no library is feeding, so a second call, or a call when none was opened,
    // changes nothing.
    if (!peripherals.lib_flag2) return;
    std::fclose(peripherals.lib);
    peripherals.lib = nullptr;
    command_input_select(state, CommandInput::command_file);
    peripherals.lib_flag2 = false;
}

}  // namespace

FeedOutcome library_feed_check(SimulatorState& state) {
    PeripheralState& peripherals = state.peripherals;
    const std::int32_t s = state.machine.sequence_control_register;
    const std::int32_t o = state.machine.old_sequence_control_register;
    // A dynamic stop is an SCR that did not move from its old value; 7943 is left out because
    // arrival there ends a phase rather than stopping.
    if (s == o && s != 7943) {
        // The library is asked for only before has_run is set; after that a stop at 1727 stops the
        // machine like any other.
        if (s == 1727 && (peripherals.lib_flag1 || peripherals.op == add_rlb) &&
            !peripherals.has_run) {
            peripherals.input_mode = binary_mode;
            prepare_to_jump(state, 9);
            if (peripherals.lib_flag1) {
                library_open(state);
            } else {
                // With no lib_flag1 the op was add_rlb; making it translate sends the next arrival
                // at 7943 into the translate case.
                peripherals.op = translate;
            }
            return FeedOutcome::continues;
        }
        state.machine.machine_state = undefined_state;
        character_put(state, '\n');
        character_put(state, '\n');
        // The warning is given once, since has_run then stays set.
        if (!peripherals.has_run) {
            message_put(state, "Warning: No ADLIB directive - Algol won't run");
            peripherals.has_run = true;
        }
        message_put(state, "Stop at  " + std::to_string(s) + " encountered");
        return FeedOutcome::stops;
    }
    if (s != 7943) return FeedOutcome::not_applicable;
    switch (peripherals.op) {
        case translate:
            peripherals.input_mode = ascii_mode;
            // A run_after_lib of 1 starts a new translation with the library still open and clears
            // itself, so the next arrival at 7943 closes the library and runs.
            if (peripherals.run_after_lib == 1) {
                peripherals.has_run = false;
                peripherals.op = translate;
                peripherals.run_after_lib = 0;
                prepare_to_jump(state, 8);
            } else {
                peripherals.op = run;
                library_close(state);
                peripherals.has_run = true;
                prepare_to_jump(state, 10);
            }
            break;
        case add_rlb:
            peripherals.input_mode = binary_mode;
            peripherals.op = translate;
            library_close(state);
            prepare_to_jump(state, 14);
            break;
        // In the run phase arrival at 7943 changes nothing, but the cycle still continues.
        case run:
            break;
    }
    return FeedOutcome::continues;
}
