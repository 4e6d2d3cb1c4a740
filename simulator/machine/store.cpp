// The store operations, the level switch and the time stamp.
#include <cstring>
#include <string>

#include "../output/console.h"
#include "instruction_set.h"
#include "machine.h"

void clear_store(SimulatorState& state, int last) {
    // A `last` beyond the store is cut to its final word, so the clear covers last+1 words and
    // never runs past the array; for example, last 8191 clears 8192 words, one module.
    if (last > store_size - 1) last = store_size - 1;
    if (last < 0) return;
    std::memset(state.machine.memory.data(), 0, static_cast<std::size_t>(last + 1) * sizeof(Word));
}

void establish_initial_instructions(SimulatorState& state) {
    static constexpr Word initial_instructions[12] = {
        262141, 8180, 40957, 124928, 81914, 73719, 124928, 180212, 81921, 32769, 81910, 73713,
    };
    // These are the last twelve words of module 0, which holds words 0..8191.
    for (int i = 0; i < 12; ++i) state.machine.memory[8180 + i] = initial_instructions[i];
}

void store_in_memory(SimulatorState& state, int item) {
    ConsoleState& console = state.console;
    // Only the index is masked; the unmasked amend address is what gets advanced, so writes wrap
    // round the store while the address itself keeps counting.
    state.machine.memory[console.amend_address & address_mask] = item & word_mask;
    // The increment goes through unsigned arithmetic so that the largest int32 wraps round instead
    // of overflowing as a signed value.
    console.amend_address =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(console.amend_address) + 1);
}

void prepare_to_jump(SimulatorState& state, int to) {
    MachineState& machine = state.machine;
    // The SCR is saved in the word below the current B word: word 0 on level 1, word 6 on level 4.
    machine.memory[machine.b_register_address - 1] = machine.sequence_control_register;
    machine.b_register_address = 1;
    machine.sequence_control_register = to & address_mask;
    // This flag is 1 only after a jump to address 18; any other jump clears it.
    state.peripherals.run_after_lib = machine.sequence_control_register == 18 ? 1 : 0;
    machine.machine_state = runnable_state;
}

void combined_left_shift(MachineState& machine) {
    shift(machine.accumulator, machine.q_register, 1);
}

void combined_right_shift(MachineState& machine) {
    shift(machine.accumulator, machine.q_register, 8191);
}

void level_switch(SimulatorState& state) {
    MachineState& machine = state.machine;
    // On levels 1 to 3 the SCR is saved and the level rises by one. At level 4 the SCR is not
    // saved, but B and the SCR are still taken from word 6.
    if (machine.int_level <= 3) {
        machine.memory[machine.b_register_address - 1] = machine.sequence_control_register;
        machine.b_register_address = 7;
        machine.sequence_control_register = machine.memory[6] & address_mask;
        ++machine.int_level;
    } else {
        message_put(state, "Interrupt level 4 already reached!");
        machine.b_register_address = 7;
        machine.sequence_control_register = machine.memory[6] & address_mask;
    }
}

void time_stamp(SimulatorState& state) {
    state.simstop = clock_now(state);
    const LocalDate date = local_date_of(state.simstop);
    // Half a second or more rounds up. For example, 3725 s gives hour 1, minute 62 - 60 = 2 and
    // second 3725 - 120 - 3600 = 5.
    std::int64_t s = date.seconds_since_midnight + (state.simstop.nanoseconds >= 500000000 ? 1 : 0);
    const std::int64_t hour = s / 3600;
    const std::int64_t minute = s / 60 - hour * 60;
    const std::int64_t second = s - minute * 60 - hour * 3600;
    std::string text = "time stamp: " + std::to_string(hour) + "h " + std::to_string(minute) +
                       "m " + std::to_string(second) + "s : " + std::to_string(date.day) + " - " +
                       month_name(date.month) + " - " + std::to_string(date.year);
    message_put(state, text);
}

