// The machine as its description reads, one step at a time and nothing computed at once: the
// single-place combined shifts, the eighteen steps of multiply and divide, and a whole
// instruction on the record. Tests hold the simulator's processor against it.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"

// A and Q, one 36-bit register with A the more significant half.
struct Registers36 {
    Word a;
    Word q;
};

// Shifts the 36-bit pair left one place: Q's top bit carries into A's bit 0, A's top bit falls off
// and Q's bit 0 is left clear. Example: a=1, q=131072 gives a=3, q=0.
inline void literal_left_shift(Registers36& r) {
    if (r.q > 131071) {
        r.a = ((r.a + r.a) & 262143) | 1;
    } else {
        r.a = (r.a + r.a) & 262142;
    }
    r.q = (r.q + r.q) & 262142;
}

// Shifts right one place: A's bit 0 enters Q's top bit, Q's bit 0 is lost and A's sign bit is
// kept. Example: a=131073, q=0 gives a=196608, q=131072.
inline void literal_right_shift(Registers36& r) {
    if (r.a % 2 == 1) {
        r.q = r.q / 2 + 131072;
    } else {
        r.q = r.q / 2;
    }
    if (r.a > 131071) {
        r.a = r.a / 2 + 131072;
    } else {
        r.a = r.a / 2;
    }
}

// What multiply and divide leave behind, with the working values the machine state records beside
// A and Q.
struct ArithmeticResult {
    Word a;
    Word q;
    Word memory_buffer;
    std::int32_t x_bits;
};

// Signed multiply in eighteen steps. The multiplier is taken from A, and the incoming Q is
// overwritten in the first step. In each step the two low bits of x_bits choose: 01 adds m to A,
// 10 subtracts it, and 00 or 11 leave A alone.
inline ArithmeticResult literal_multiply(Word a, Word q, Word m) {
    Registers36 r{a, q};
    const Word memory_buffer = m;
    std::int32_t x_bits = 0;
    for (int i = 1; i <= 18; ++i) {
        if (i == 1) {
            r.q = r.a;
            r.a = 0;
            // Doubling puts a zero below the multiplier's bit 0, so the first step subtracts m
            // when that bit is 1 and does nothing otherwise.
            x_bits = 2 * r.q;
        } else {
            x_bits = r.q;
            literal_right_shift(r);
        }
        if (x_bits % 4 == 1) {
            r.a = (memory_buffer + r.a) & 262143;
        } else if (x_bits % 4 == 2) {
            r.a = (r.a - memory_buffer) & 262143;
        }
    }
    // Only for m = 131072: a nonzero A is replaced by 262144 minus A, so 1 becomes 262143.
    if (memory_buffer == 131072 && r.a != 0) r.a = 262144 - r.a;
    return {r.a, r.q, memory_buffer, x_bits};
}

// Each step compares A's sign with m's: if they match, it sets a quotient bit and subtracts m,
// otherwise it adds m; then it shifts the pair left.
inline ArithmeticResult literal_divide(Word a, Word q, Word m) {
    Registers36 r{a, q};
    const Word memory_buffer = m;
    // With bit 0 clear, q + 1 only sets that bit. Each left shift clears it again, so no carry
    // ever arises.
    r.q = (r.q / 2) * 2;
    std::int32_t x_bits = r.a;
    for (int i = 0; i < 18; ++i) {
        if ((x_bits > 131071) == (memory_buffer > 131071)) {
            r.q = r.q + 1;
            r.a = (r.a - memory_buffer) & 262143;
        } else {
            r.a = (r.a + memory_buffer) & 262143;
        }
        x_bits = r.a;
        literal_left_shift(r);
    }
    // The final Q has bit 0 clear, so A ends as Q with bit 0 set.
    r.a = r.q + 1;
    return {r.a, r.q, memory_buffer, x_bits};
}

// Fetch, operand address and function, on the record; true for function 15, which is left to the
// caller. Past word 65535 the SCR goes on at word 0.
inline bool literal_step(MachineState& machine) {
    Word* memory = machine.memory.data();
    const std::int32_t scr = machine.sequence_control_register;
    machine.instruction = memory[scr];
    // The low 13 bits address a word within the SCR's 8192-word module: scr 9000 with low bits 5
    // gives 8197.
    machine.operand_address = machine.instruction % 8192 + (scr / 8192) * 8192;
    // When the top bit is set, Q is cleared and the word at b_register_address is added, wrapping
    // at 65536.
    if (machine.instruction > 131071) {
        machine.q_register = 0;
        machine.operand_address =
            (machine.operand_address + memory[machine.b_register_address]) % 65536;
    }
    machine.old_sequence_control_register = scr;
    machine.sequence_control_register = (scr + 1) % 65536;
    // A reference, so functions 3, 5, 10 and 11 write memory directly.
    Word& m = memory[machine.operand_address];
    Word& a = machine.accumulator;
    Word& q = machine.q_register;
    // The function number is bits 13 to 16.
    switch (machine.instruction / 8192 % 16) {
        case 0:
            q = m;
            memory[machine.b_register_address] = q;
            break;
        case 1:
            a = (a + m) & 262143;
            break;
        case 2:
            q = m;
            a = (q - a) & 262143;
            break;
        case 3:
            m = q / 2;
            break;
        case 4:
            a = m;
            break;
        case 5:
            m = a;
            break;
        case 6:
            a = m & a;
            break;
        case 7:
            if (a == 0) machine.sequence_control_register = machine.operand_address;
            break;
        case 8:
            machine.sequence_control_register = machine.operand_address;
            break;
        case 9:
            if (a > 131071) machine.sequence_control_register = machine.operand_address;
            break;
        case 10:
            m = (m + 1) & 262143;
            break;
        case 11:
            // Q gets the base of the next instruction's module, and the operand word gets its
            // offset within it.
            q = machine.sequence_control_register / 8192 * 8192;
            m = machine.sequence_control_register % 8192;
            break;
        case 12:
        case 13: {
            const ArithmeticResult r = machine.instruction / 8192 % 16 == 12
                                           ? literal_multiply(a, q, m)
                                           : literal_divide(a, q, m);
            a = r.a;
            q = r.q;
            machine.memory_buffer = r.memory_buffer;
            machine.x_bits = r.x_bits;
            break;
        }
        case 14: {
            machine.operand_address %= 8192;
            Registers36 pair{a, q};
            // Addresses up to 4095 shift left that many places; higher ones shift right 8192 minus
            // the address places, so 8190 shifts right twice.
            if (machine.operand_address <= 4095) {
                for (int i = 0; i < machine.operand_address; ++i) literal_left_shift(pair);
            } else {
                for (int i = 0; i < 8192 - machine.operand_address; ++i) literal_right_shift(pair);
            }
            a = pair.a;
            q = pair.q;
            break;
        }
        case 15:
            // The operand address is left unreduced for the caller.
            return true;
    }
    return false;
}
