// The execution cycle: the machine runs instruction after instruction, with the count, the
// thousandth-instruction service, the trace, the stops and the breakpoint.
#include "cycle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../devices/peripherals.h"
#include "../devices/plotter.h"
#include "../machine/instruction_set.h"
#include "../machine/machine.h"
#include "../output/console.h"
#include "../run_signals.h"
#include "cycle_host.h"

namespace {

// The index into the table of functions: bits 17 to 13 of the instruction. It stays within the
// table only because every store word is within 18 bits; masking here would cost every
// instruction, so the sanitizer build checks the invariant instead.
[[gnu::always_inline]] inline std::uint32_t function_index(std::uint32_t instruction) {
#ifdef QUENMARK_CHECK_INVARIANTS
    if (instruction > static_cast<std::uint32_t>(word_mask)) {
        std::fprintf(stderr, "Quenmark-NT: store word %u is wider than 18 bits\n", instruction);
        std::abort();
    }
#endif
    return instruction >> 13;
}

// The count at which the cycle next leaves its loop for `steps_service`: the next multiple of
// 1000, or the step one past the instruction limit when that comes first.
std::int64_t service_due_after(const SimulatorState& state) {
    const std::int64_t thousand = (state.instcount / 1000 + 1) * 1000;
    return state.instruction_limit < thousand - 1 ? state.instruction_limit + 1 : thousand;
}

// The rare work of the count, with the registers written back: the step that would pass the
// instruction limit ends the run uncounted; every thousandth step lets the console show what
// the program printed and services the plot window. Returns true when the host, if any, wants
// its turn before the step's instruction is obeyed.
bool steps_service(SimulatorState& state) {
    if (state.instcount > state.instruction_limit) {
        state.instcount = state.instruction_limit;
        throw INSTRUCTION_LIMIT{};
    }
    if (state.instcount % 1000 == 0) {
        console_service(state);
        plot_window_service(state);
        return state.host != nullptr && state.host->turn_due();
    }
    return false;
}

// The machine runs from the SCR in one of these ways, fixed for a whole run: neither the trace
// switch nor the breakpoint can change while the machine runs, because only commands set them.
enum class Running { one_instruction, untraced, untraced_to_breakpoint, traced };

// Why the machine's loop was left: the machine stopped, reached the breakpoint, waits for input
// or (one instruction at a time) obeyed its instruction; its one instruction is function 15, left
// to the caller; or the host's turn is due, after which the machine goes on.
enum class Leaving { stopped, input_output, host_turn };

// The execution cycle and the sixteen functions. The registers live in locals and are written
// back to the record (`save`) before anything that may look at them or end the run, and read
// again (`load`) after it.
//
// Dispatch is threaded: every function ends with its own copy of the end-of-instruction test and
// the next fetch, and jumps through a table indexed by bits 17 to 13 of the next instruction, so
// that the B-modifier bit costs no test of its own. On the untraced loop of functions 0 to 11
// this runs about twice as many instructions per second as one `switch` with the same bodies.
//
// In the functions, `old_scr` is the address of the instruction being obeyed and `scr` is set to
// the address of the next one: a function that does not jump advances it modulo 65536, so that
// a program that runs past word 65535 goes on at word 0.
//
// `resuming` enters after the host's turn, at the instruction that was counted before it. For
// `one_instruction`, a function-15 instruction is left to the caller with the SCR already
// advanced.
//
// Never inlined: the loop stays a function of its own, which the web page's build leaves out of
// the instrumentation that lets the page's turn unwind the stack (web/CMakeLists.txt); the host's
// turn is given outside it. `execute` calls it from two places, so that the web build's own
// optimizer, which inlines any function called from one place only, keeps it too. Natively this
// costs one call per `execute`.
template <Running running>
[[gnu::noinline]] Leaving machine_run(SimulatorState& state, bool resuming) {
    constexpr bool traced = running == Running::traced;
    constexpr bool to_breakpoint = running == Running::untraced_to_breakpoint;
    constexpr bool once = running == Running::one_instruction;

    MachineState& machine = state.machine;
    Word* const memory = machine.memory.data();
    // -1, no breakpoint, becomes an address no SCR reaches.
    const auto breakpoint = static_cast<std::uint32_t>(state.console.breakpoint_address);
    Word a, q;
    // Unsigned, so that they index the store and the table of functions as they are.
    std::uint32_t scr, old_scr, op, instruction;
    // One countdown serves the count, the thousandth instruction and the instruction limit:
    // instcount is service_due - steps_left.
    std::int64_t service_due = service_due_after(state);
    std::int64_t steps_left = service_due - state.instcount;
    auto save = [&] {
        machine.accumulator = a;
        machine.q_register = q;
        machine.sequence_control_register = static_cast<std::int32_t>(scr);
        machine.old_sequence_control_register = static_cast<std::int32_t>(old_scr);
        machine.operand_address = static_cast<std::int32_t>(op);
        machine.instruction = static_cast<Word>(instruction);
        state.instcount = service_due - steps_left;
    };
    auto load = [&] {
        a = machine.accumulator;
        q = machine.q_register;
        scr = static_cast<std::uint32_t>(machine.sequence_control_register) & address_mask;
        old_scr = static_cast<std::uint32_t>(machine.old_sequence_control_register);
        op = static_cast<std::uint32_t>(machine.operand_address);
        instruction = static_cast<std::uint32_t>(machine.instruction);
    };

    // Bits 17 to 13 of an instruction: the function, and above it the modifier bit. The table is
    // indexed by `function_index`: every writer of the store keeps its words within 0..262143
    // (18 bits), so the index lies within 0..31.
    // clang-format off
    static const void* const functions[32] = {
        &&load_b_and_q,          &&add,                   &&negate_and_add,
        &&store_q_halved,        &&load_a,                &&store_a,
        &&collate,               &&jump_if_zero,          &&jump,
        &&jump_if_negative,      &&count,                 &&store_next_address,
        &&multiply,              &&divide,                &&shift,
        &&input_output,
        &&modified_load_b_and_q, &&modified_add,          &&modified_negate_and_add,
        &&modified_store_q_halved, &&modified_load_a,     &&modified_store_a,
        &&modified_collate,      &&modified_jump_if_zero, &&modified_jump,
        &&modified_jump_if_negative, &&modified_count,    &&modified_store_next_address,
        &&modified_multiply,     &&modified_divide,       &&modified_shift,
        &&modified_input_output,
    };
    // clang-format on

// The end of an instruction that leaves the SCR at `scr`, and the start of the next one: the
// end-of-instruction checks that can apply, the count, the fetch and the operand address.
#define NEXT_INSTRUCTION()                                                        \
    do {                                                                          \
        if constexpr (once) {                                                     \
            save();                                                               \
            return Leaving::stopped;                                              \
        } else if constexpr (traced) {                                            \
            goto end_of_instruction;                                              \
        } else {                                                                  \
            if (scr == 7943 || (to_breakpoint && scr == breakpoint)) goto checks; \
            if (--steps_left == 0) goto service;                                  \
            old_scr = scr;                                                        \
            instruction = memory[old_scr];                                        \
            op = (instruction & 8191) + (old_scr & ~8191);                        \
            goto* functions[function_index(instruction)];                         \
        }                                                                         \
    } while (false)
// The next instruction in sequence.
#define NEXT_IN_SEQUENCE()                  \
    do {                                    \
        scr = (old_scr + 1) & address_mask; \
        NEXT_INSTRUCTION();                 \
    } while (false)
// A jump: a jump to itself is a stop, or the start of the library feed.
#define NEXT_AT_JUMP_TARGET()                \
    do {                                     \
        scr = op;                            \
        if constexpr (!once && !traced) {    \
            if (scr == old_scr) goto checks; \
        }                                    \
        NEXT_INSTRUCTION();                  \
    } while (false)

    load();
    if constexpr (once) goto fetch;
    if (resuming) goto fetch;  // counted before the host's turn
    goto count_and_fetch;

// The B-modifier: Q := 0, and B is added to the address, which may then lie in any module.
#define MODIFIED(function)                                         \
    modified_##function : q = 0;                                   \
    op = (op + memory[machine.b_register_address]) & address_mask; \
    goto function;

    MODIFIED(load_b_and_q)
    MODIFIED(add)
    MODIFIED(negate_and_add)
    MODIFIED(store_q_halved)
    MODIFIED(load_a)
    MODIFIED(store_a)
    MODIFIED(collate)
    MODIFIED(jump_if_zero)
    MODIFIED(jump)
    MODIFIED(jump_if_negative)
    MODIFIED(count)
    MODIFIED(store_next_address)
    MODIFIED(multiply)
    MODIFIED(divide)
    MODIFIED(shift)
    MODIFIED(input_output)
#undef MODIFIED

load_b_and_q:
    q = memory[op];
    memory[machine.b_register_address] = q;
    NEXT_IN_SEQUENCE();
add:
    a = (a + memory[op]) & word_mask;
    NEXT_IN_SEQUENCE();
negate_and_add:  // A := m - A
    q = memory[op];
    a = (q - a) & word_mask;
    NEXT_IN_SEQUENCE();
store_q_halved:
    memory[op] = q >> 1;
    NEXT_IN_SEQUENCE();
load_a:
    a = memory[op];
    NEXT_IN_SEQUENCE();
store_a:
    memory[op] = a;
    NEXT_IN_SEQUENCE();
collate:  // A := m and A, bit by bit
    a = memory[op] & a;
    NEXT_IN_SEQUENCE();
jump_if_zero:
    if (a == 0) NEXT_AT_JUMP_TARGET();
    NEXT_IN_SEQUENCE();
jump:
    NEXT_AT_JUMP_TARGET();
jump_if_negative:
    if (a > largest_positive) NEXT_AT_JUMP_TARGET();
    NEXT_IN_SEQUENCE();
count:
    memory[op] = (memory[op] + 1) & word_mask;
    NEXT_IN_SEQUENCE();
store_next_address:  // m := the next instruction's address within its module, Q := its module
    scr = (old_scr + 1) & address_mask;
    q = scr & ~8191;
    memory[op] = scr & 8191;
    NEXT_INSTRUCTION();
multiply:
    multiply(machine, a, q, memory[op]);
    NEXT_IN_SEQUENCE();
divide:
    divide(machine, a, q, memory[op]);
    NEXT_IN_SEQUENCE();
shift:
    op &= 8191;
    shift(a, q, op);
    NEXT_IN_SEQUENCE();
input_output:
    scr = (old_scr + 1) & address_mask;
    save();
    if constexpr (once) {
        return Leaving::input_output;
    } else {
        if (perform_input_output(state)) return Leaving::stopped;  // waiting for reader input
        load();
        goto end_of_instruction;
    }

#undef NEXT_AT_JUMP_TARGET
#undef NEXT_IN_SEQUENCE
#undef NEXT_INSTRUCTION

    // The end of any instruction: the trace line, then a jump to itself, the end of a library
    // phase or the breakpoint.
end_of_instruction:
    __attribute__((unused));
    if constexpr (traced) {
        save();
        information_put(state, old_scr, true);
    }
    if (scr == old_scr || scr == 7943 || scr == breakpoint) goto checks;
    goto count_and_fetch;

checks:
    save();
    switch (library_feed_check(state)) {
        case FeedOutcome::stops:
            return Leaving::stopped;
        case FeedOutcome::not_applicable:  // so the SCR is at the breakpoint
            message_put(state, "Hit Breakpoint");
            return Leaving::stopped;
        case FeedOutcome::continues:
            break;
    }
    load();

count_and_fetch:
    if (--steps_left == 0) {
    service:
        __attribute__((unused));
        save();
        if (steps_service(state)) return Leaving::host_turn;
        service_due = service_due_after(state);
        steps_left = service_due - state.instcount;
        load();
    }
fetch:
    __attribute__((unused));
    old_scr = scr;
    instruction = memory[old_scr];
    op = (instruction & 8191) + (old_scr & ~8191);
    goto* functions[function_index(instruction)];
}

// The machine run in the way the commands have set, until it leaves its loop.
Leaving machine_run_as_set(SimulatorState& state, bool resuming) {
    if (state.console.tracing_on) return machine_run<Running::traced>(state, resuming);
    if (state.console.breakpoint_address >= 0) {
        return machine_run<Running::untraced_to_breakpoint>(state, resuming);
    }
    return machine_run<Running::untraced>(state, resuming);
}

}  // namespace

bool instruction_step(SimulatorState& state) {
    return machine_run<Running::one_instruction>(state, false) == Leaving::input_output;
}

void execute(SimulatorState& state) {
    // Left set when the run ends from inside the machine, so that its end is placed there.
    state.executing = true;
    Leaving leaving = machine_run_as_set(state, false);
    while (leaving == Leaving::host_turn) {
        // The operator's "Kill Elliott" ends the run before the counted instruction is obeyed,
        // as closing the plot window does.
        if (state.host->turn()) throw FATAL_EXCEPTION{};
        leaving = machine_run_as_set(state, true);
    }
    state.executing = false;
}
