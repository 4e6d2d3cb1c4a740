// The instruction set, bit-exact, on registers the caller holds. The execution cycle keeps the
// registers in locals while it runs; `instruction_step` runs the same code on the record.
#pragma once

#include <cstdint>

#include "machine_state.h"

struct Registers {
    Word a;
    Word q;
    std::int32_t scr;
    std::int32_t old_scr;
    std::int32_t b_address;
    std::int32_t op;
    Word instruction;
};

inline Registers registers_of(const MachineState& machine) {
    return {machine.accumulator,
            machine.q_register,
            machine.sequence_control_register & address_mask,
            machine.old_sequence_control_register,
            machine.b_register_address,
            machine.operand_address,
            machine.instruction};
}

inline void registers_put(MachineState& machine, const Registers& r) {
    machine.accumulator = r.a;
    machine.q_register = r.q;
    machine.sequence_control_register = r.scr;
    machine.old_sequence_control_register = r.old_scr;
    machine.b_register_address = r.b_address;
    machine.operand_address = r.op;
    machine.instruction = r.instruction;
}

inline constexpr std::int64_t pair_mask = (std::int64_t{1} << 36) - 1;

// A and Q as one 36-bit register, A the more significant half.
inline std::int64_t pair_of(Word a, Word q) { return (std::int64_t{a} << 18) | q; }
inline void pair_put(std::int64_t pair, Word& a, Word& q) {
    a = static_cast<Word>((pair >> 18) & word_mask);
    q = static_cast<Word>(pair & word_mask);
}
inline std::int32_t signed_value(Word w) { return w > largest_positive ? w - word_modulus : w; }

// Function 12. Eighteen Booth steps leave the 36-bit doubled product 2 * a * m in A and Q, except
// that bit 0 of Q, always 0 in that product, carries the sign of the starting A.
inline void multiply(MachineState& machine, Word& a, Word& q, Word m) {
    machine.memory_buffer = m;
    const std::int64_t product = 2 * std::int64_t{signed_value(a)} * signed_value(m);
    const Word sign_of_a = a > largest_positive ? 1 : 0;
    pair_put(product & pair_mask, a, q);
    q |= sign_of_a;
    machine.x_bits = q;
}

// Function 13: non-restoring division of the pair by m, eighteen steps exactly as the hardware
// takes them, with no check of the divisor.
inline void divide(MachineState& machine, Word& a, Word& q, Word m) {
    machine.memory_buffer = m;
    const bool m_negative = m > largest_positive;
    std::int64_t pair = pair_of(a, q & even_mask);
    Word x_bits = a;
    for (int i = 0; i < 18; ++i) {
        Word high = static_cast<Word>(pair >> 18);
        if ((x_bits > largest_positive) == m_negative) {
            pair = (std::int64_t{(high - m) & word_mask} << 18) | ((pair & word_mask) + 1);
        } else {
            pair = (std::int64_t{(high + m) & word_mask} << 18) | (pair & word_mask);
        }
        x_bits = static_cast<Word>(pair >> 18);
        pair = (pair << 1) & pair_mask;
    }
    pair_put(pair, a, q);
    machine.x_bits = x_bits;
    a = q + 1;
}

// Function 14: left shifts are logical on the pair, right shifts arithmetic.
inline void shift(Word& a, Word& q, std::int32_t places) {
    std::int64_t pair = pair_of(a, q);
    if (places <= 4095) {
        pair = places >= 36 ? 0 : (pair << places) & pair_mask;
    } else {
        const int right = 8192 - places;
        // the sign of A spread over the upper bits of 64
        const auto extended =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(pair) << 28) >> 28;
        pair = (extended >> (right > 36 ? 36 : right)) & pair_mask;
    }
    pair_put(pair, a, q);
}

// Fetch and operand address formation, then functions 0 to 14. Returns true for function 15.
// The SCR is advanced modulo 65536: a program that runs past word 65535 goes on at word 0.
inline bool obey(MachineState& machine, Registers& r) {
    Word* const memory = machine.memory.data();
    const Word instruction = memory[r.scr];
    std::int32_t op = (instruction & 8191) + (r.scr & ~8191);
    if (instruction > largest_positive) {
        r.q = 0;
        op = (op + memory[r.b_address]) & address_mask;
    }
    r.instruction = instruction;
    r.op = op;
    r.old_scr = r.scr;
    r.scr = (r.scr + 1) & address_mask;
    Word& m = memory[op];
    switch ((instruction >> 13) & 15) {
        case 0:  // load B and Q
            r.q = m;
            memory[r.b_address] = r.q;
            break;
        case 1:  // add
            r.a = (r.a + m) & word_mask;
            break;
        case 2:  // negate and add: A := m - A
            r.q = m;
            r.a = (r.q - r.a) & word_mask;
            break;
        case 3:  // store Q halved
            m = r.q >> 1;
            break;
        case 4:  // load A
            r.a = m;
            break;
        case 5:  // store A
            m = r.a;
            break;
        case 6:  // and
            r.a = m & r.a;
            break;
        case 7:  // jump if zero
            if (r.a == 0) r.scr = op;
            break;
        case 8:  // jump
            r.scr = op;
            break;
        case 9:  // jump if negative
            if (r.a > largest_positive) r.scr = op;
            break;
        case 10:  // count in store
            m = (m + 1) & word_mask;
            break;
        case 11:  // store the next instruction's address within its module, Q its module base
            r.q = r.scr & ~8191;
            m = r.scr & 8191;
            break;
        case 12:
            multiply(machine, r.a, r.q, m);
            break;
        case 13:
            divide(machine, r.a, r.q, m);
            break;
        case 14:
            r.op = op & 8191;
            shift(r.a, r.q, r.op);
            break;
        case 15:
            return true;
    }
    return false;
}
