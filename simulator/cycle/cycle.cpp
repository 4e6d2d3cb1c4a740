// The execution cycle: the machine runs instruction after instruction, with the count, the
// thousandth-instruction service, the trace, the stops and the breakpoint.
#include "cycle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "../devices/output_forms.h"
#include "../devices/peripherals.h"
#include "../devices/plotter.h"
#include "../machine/instruction_set.h"
#include "../machine/machine.h"
#include "../output/console.h"
#include "../run_signals.h"
#include "cycle_host.h"

namespace {

// The index into the table the cycle dispatches through: bits 17 to 10 of the instruction. It
// stays within the table only because every store word is within 18 bits; masking here would cost
// every instruction, so the sanitizer build checks the invariant instead.
[[gnu::always_inline]] inline std::uintptr_t function_index(std::uintptr_t instruction) {
#ifdef QUENMARK_CHECK_INVARIANTS
    if (instruction > static_cast<std::uintptr_t>(word_mask)) {
        std::fprintf(stderr, "Quenmark-NT: store word %lu is wider than 18 bits\n",
                     static_cast<unsigned long>(instruction));
        std::abort();
    }
#endif
    return instruction >> 10;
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
// the next fetch, and jumps through a table indexed by bits 17 to 10 of the next instruction, so
// that neither the B-modifier bit nor the kind of an input/output address costs a test of its
// own. GCC merges most copies of the fetch into one shared indirect jump. Kept apart (with
// -fno-crossjumping) they ran the benchmark of binary output faster, but a loop of eight outputs,
// or of eight stores, each followed by an add, a fifth to a third slower, presumably because the
// branch predictor tells the eight rounds apart by the targets of one jump better than by copies.
//
// In the functions, `pc` is the address of the instruction being obeyed, and the function leaves
// in it the address of the next one: a function that does not jump advances it modulo 65536, so
// that a program that runs past word 65535 goes on at word 0. The address of the instruction
// obeyed before (the record's old SCR) is kept in `last` only where it cannot be told from `pc`:
// after a jump, and in the traced cycle. The addresses are as wide as a host pointer, so that
// they index the store as they are.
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
    const std::uintptr_t breakpoint = static_cast<std::uint32_t>(state.console.breakpoint_address);
    Word a, q;
    Word* b;  // the B register: the store word at b_register_address
    std::uintptr_t pc, last, op;
    // The instruction being obeyed is not kept whole: its bits 17 to 10 index the table the
    // cycle dispatches through, its address field is in `op` (bits 12 to 0, which no function
    // changes) or, when it is B-modified, in `field`.
    std::uintptr_t function, field;
    // One countdown serves the count, the thousandth instruction and the instruction limit:
    // instcount is service_due - steps_left.
    std::int64_t service_due = service_due_after(state);
    std::int64_t steps_left = service_due - state.instcount;
    // The record's SCR is `scr`, its old SCR `old_scr`.
    auto save = [&](std::uintptr_t scr, std::uintptr_t old_scr) {
        machine.accumulator = a;
        machine.q_register = q;
        machine.sequence_control_register = static_cast<std::int32_t>(scr);
        machine.old_sequence_control_register = static_cast<std::int32_t>(old_scr);
        machine.operand_address = static_cast<std::int32_t>(op);
        machine.instruction =
            static_cast<Word>((function << 10) | ((function >= 128 ? field : op) & 1023));
        state.instcount = service_due - steps_left;
    };
    // `pc` becomes the record's SCR, the next instruction's address.
    auto load = [&] {
        a = machine.accumulator;
        q = machine.q_register;
        b = memory + machine.b_register_address;
        pc = static_cast<std::uint32_t>(machine.sequence_control_register) & address_mask;
        last = static_cast<std::uint32_t>(machine.old_sequence_control_register);
        op = static_cast<std::uint32_t>(machine.operand_address);
        function = static_cast<std::uint32_t>(machine.instruction) >> 10;
        field = static_cast<std::uint32_t>(machine.instruction) & 8191;
    };

    // The sixteen functions, and the same B-modified.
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
    // The table the cycle dispatches through, indexed by `function_index`, bits 17 to 10 of the
    // instruction: the modifier bit, the function and the top three bits of the address field.
    // Every writer of the store keeps its words within 0..262143 (18 bits), so the index lies
    // within 0..255. Function 15 without the modifier to an address from 4096 to 7167, always
    // an output, goes straight to the output form of the run, which no command can change while
    // the machine runs. On the stack, so that no register is taken up by its address.
    const void* dispatch[256];
    for (std::size_t index = 0; index < 256; ++index) dispatch[index] = functions[index >> 3];
    if (!once) {  // not `if constexpr`: the labels' addresses are taken in every instantiation
        const void* form = &&output;
        switch (state.peripherals.output_mode) {
            case sink_mode:
                form = &&sink_output;
                break;
            case binary_mode:
                form = &&binary_output;
                break;
            case legible_mode:
            case ascii_mode:
                break;
        }
        for (std::size_t top_bits = 4; top_bits <= 6; ++top_bits) {
            dispatch[15 * 8 + top_bits] = form;
        }
    }

// The fetch of the instruction at `pc` and its operand address, which lies in the instruction's
// own module: bits 12 to 0 from the instruction, the others from `pc`.
#define FETCH()                                                                    \
    do {                                                                           \
        const std::uintptr_t instruction = static_cast<std::uint32_t>(memory[pc]); \
        op = ((instruction ^ pc) & 8191) ^ pc;                                     \
        function = function_index(instruction);                                    \
        goto* dispatch[function];                                                  \
    } while (false)
// The count and the fetch.
#define COUNT_AND_FETCH()                    \
    do {                                     \
        if (--steps_left == 0) goto service; \
        FETCH();                             \
    } while (false)
// The next instruction in sequence. Only a step onto 7943 (or the breakpoint) needs a check.
#define NEXT_IN_SEQUENCE()                                                                  \
    do {                                                                                    \
        if constexpr (once) {                                                               \
            save((pc + 1) & address_mask, pc);                                              \
            return Leaving::stopped;                                                        \
        } else if constexpr (traced) {                                                      \
            last = pc;                                                                      \
            pc = (pc + 1) & address_mask;                                                   \
            goto end_of_instruction;                                                        \
        } else {                                                                            \
            pc = (pc + 1) & address_mask;                                                   \
            if (pc == 7943 || (to_breakpoint && pc == breakpoint)) goto checks_in_sequence; \
            if (--steps_left == 0) goto service_in_sequence;                                \
            FETCH();                                                                        \
        }                                                                                   \
    } while (false)
// A jump to the operand address: a jump to itself is a stop, or the start of the library feed.
#define NEXT_AT_JUMP_TARGET()                                                                 \
    do {                                                                                      \
        if constexpr (once) {                                                                 \
            save(op, pc);                                                                     \
            return Leaving::stopped;                                                          \
        } else if constexpr (traced) {                                                        \
            last = pc;                                                                        \
            pc = op;                                                                          \
            goto end_of_instruction;                                                          \
        } else {                                                                              \
            last = pc;                                                                        \
            pc = op;                                                                          \
            if (pc == last || pc == 7943 || (to_breakpoint && pc == breakpoint)) goto checks; \
            COUNT_AND_FETCH();                                                                \
        }                                                                                     \
    } while (false)

    load();
    if constexpr (once) goto fetch;
    if (resuming) goto fetch;  // counted before the host's turn
    goto count_and_fetch;

// The B-modifier: Q := 0, and B is added to the address, which may then lie in any module.
#define MODIFIED(name)                                         \
    modified_##name : q = 0;                                   \
    field = op;                                                \
    op = (op + static_cast<std::uint32_t>(*b)) & address_mask; \
    goto name;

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
    *b = q;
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
    q = static_cast<Word>(((pc + 1) & address_mask) & ~std::uintptr_t{8191});
    memory[op] = static_cast<Word>((pc + 1) & 8191);
    NEXT_IN_SEQUENCE();
multiply:
    multiply(machine, a, q, memory[op]);
    NEXT_IN_SEQUENCE();
divide:
    divide(machine, a, q, memory[op]);
    NEXT_IN_SEQUENCE();
shift:
    op &= 8191;
    shift(a, q, static_cast<std::int32_t>(op));
    NEXT_IN_SEQUENCE();
// An output to the address `op` (4096 to 8191 and not 7168, once reduced) in the form `form` is
// carried out here, without a call, unless it is a rare output.
#define OUTPUT_IN_LOOP(form)                                                                \
    op &= 8191;                                                                             \
    if (common_output_put<false>(state, form, a, static_cast<int>(op))) NEXT_IN_SEQUENCE(); \
    goto input_output_elsewhere;

sink_output:  // 15 to 4096..7167 in sink form: an output sets peripheral_data, nothing more
    OUTPUT_IN_LOOP(sink_mode)
binary_output:  // 15 to 4096..7167 in binary form: an output prints its byte in decimal
    OUTPUT_IN_LOOP(binary_mode)
output:  // any other output
    OUTPUT_IN_LOOP(state.peripherals.output_mode)
input_output:  // 15 otherwise: reads, 123, 7168 and the outputs above it or B-modified
    if constexpr (!once) {
        if ((op & 8191) >= 4096 && (op & 8191) != 7168) goto output;
    }
input_output_elsewhere:
    save((pc + 1) & address_mask, pc);
    if constexpr (once) {
        return Leaving::input_output;
    } else {
        if (perform_input_output(state)) return Leaving::stopped;  // waiting for reader input
        load();
        goto end_of_instruction;
    }
#undef OUTPUT_IN_LOOP

#undef NEXT_AT_JUMP_TARGET
#undef NEXT_IN_SEQUENCE

    // The end of any instruction: the trace line, then a jump to itself, the end of a library
    // phase or the breakpoint.
end_of_instruction:
    __attribute__((unused));
    if constexpr (traced) {
        save(pc, last);
        information_put(state, static_cast<int>(last), true);
    }
    if (pc == last || pc == 7943 || pc == breakpoint) goto checks;
    goto count_and_fetch;

checks_in_sequence:
    __attribute__((unused));
    last = (pc - 1) & address_mask;
checks:
    save(pc, last);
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
    COUNT_AND_FETCH();

service_in_sequence:
    __attribute__((unused));
    last = (pc - 1) & address_mask;
service:
    save(pc, last);
    if (steps_service(state)) return Leaving::host_turn;
    service_due = service_due_after(state);
    steps_left = service_due - state.instcount;
    load();
fetch:
    __attribute__((unused));
    FETCH();
#undef COUNT_AND_FETCH
#undef FETCH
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
