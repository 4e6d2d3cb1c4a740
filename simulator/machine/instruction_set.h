// The arithmetic of the instruction set, bit-exact, on registers the caller holds: multiply,
// divide and shift. The execution cycle keeps A and Q in locals while it runs.
#pragma once

#include <cstdint>

#include "machine_state.h"

inline constexpr std::uint64_t pair_mask = (std::uint64_t{1} << 36) - 1;

// A and Q as one 36-bit register, A the more significant half.
[[gnu::always_inline]] inline std::uint64_t pair_of(Word a, Word q) {
    return (static_cast<std::uint64_t>(a) << 18) | static_cast<std::uint64_t>(q);
}
[[gnu::always_inline]] inline void pair_put(std::uint64_t pair, Word& a, Word& q) {
    a = static_cast<Word>((pair >> 18) & word_mask);
    q = static_cast<Word>(pair & word_mask);
}
[[gnu::always_inline]] inline std::int32_t signed_value(Word w) {
    return w > largest_positive ? w - word_modulus : w;
}

// Function 12. Eighteen Booth steps leave the 36-bit doubled product 2 * a * m in A and Q, except
// that bit 0 of Q, always 0 in that product, carries the sign of the starting A. The product is
// formed at once; `x_bits` is left as the last step leaves it, Q before the last right shift,
// whose bit 0 is then bit 16 of the starting A.
[[gnu::always_inline]] inline void multiply(MachineState& machine, Word& a, Word& q, Word m) {
    machine.memory_buffer = m;
    const std::int64_t product = 2 * std::int64_t{signed_value(a)} * signed_value(m);
    const Word bit16_of_a = (a >> 16) & 1;
    const Word sign_of_a = a >> 17;
    pair_put(static_cast<std::uint64_t>(product) & pair_mask, a, q);
    q |= sign_of_a;
    machine.x_bits = 2 * (q & largest_positive) + bit16_of_a;
}

// Function 13, the general case: the eighteen non-restoring steps as the hardware takes them,
// with no check of the divisor, so that an overflowing or zero divisor gives what it gave there.
inline void divide_stepwise(MachineState& machine, Word& a, Word& q, Word m) {
    const bool m_negative = m > largest_positive;
    std::uint64_t pair = pair_of(a, q & even_mask);
    Word x_bits = a;
    for (int i = 0; i < 18; ++i) {
        const Word high = static_cast<Word>(pair >> 18);
        if ((x_bits > largest_positive) == m_negative) {
            pair = (static_cast<std::uint64_t>((high - m) & word_mask) << 18) |
                   ((pair & word_mask) + 1);
        } else {
            pair = (static_cast<std::uint64_t>((high + m) & word_mask) << 18) | (pair & word_mask);
        }
        x_bits = static_cast<Word>(pair >> 18);
        pair = (pair << 1) & pair_mask;
    }
    pair_put(pair, a, q);
    machine.x_bits = x_bits;
    a = q + 1;
}

// Function 13. When A is smaller in magnitude than m (-|m| <= A < |m|, m not 0), no partial
// remainder of the eighteen steps leaves the word, so the steps are those of exact arithmetic:
// with the dividend D = A * 2^17 + Q / 2 and n = |m|, the signed quotient digits add up to the one
// odd number whose remainder D - m * quotient lies in [-n, n). That is floor(D / n) made odd, for
// a negative m its ones' complement made odd; A is that number, Q the same with bit 0 clear, and
// `x_bits` the last remainder. Every other divisor takes the steps one by one. The steps decide
// on the sign of each remainder, a branch no predictor learns, and cost several times the one
// division.
[[gnu::always_inline]] inline void divide(MachineState& machine, Word& a, Word& q, Word m) {
    machine.memory_buffer = m;
    const std::int64_t divisor = signed_value(m);
    const std::int64_t n = divisor < 0 ? -divisor : divisor;
    const std::int64_t high = signed_value(a);
    if (n == 0 || high < -n || high >= n) [[unlikely]] {
        divide_stepwise(machine, a, q, m);
        return;
    }
    const std::int64_t dividend = high * 131072 + (q >> 1);
    const std::int64_t floor_quotient = (dividend >= 0 ? dividend : dividend - n + 1) / n;
    const std::int64_t quotient = (divisor > 0 ? floor_quotient : ~floor_quotient) | 1;
    machine.x_bits = static_cast<Word>((dividend - divisor * quotient) & word_mask);
    a = static_cast<Word>(quotient & word_mask);
    q = a - 1;
}

// Function 14: left shifts are logical on the pair, right shifts arithmetic.
[[gnu::always_inline]] inline void shift(Word& a, Word& q, std::int32_t places) {
    std::uint64_t pair = pair_of(a, q);
    if (places <= 4095) {
        pair = places >= 36 ? 0 : (pair << places) & pair_mask;
    } else {
        const int right = 8192 - places;
        // the pair with the sign of A spread over the upper bits of 64
        const auto extended = static_cast<std::int64_t>(pair << 28) >> 28;
        pair = static_cast<std::uint64_t>(extended >> (right > 36 ? 36 : right)) & pair_mask;
    }
    pair_put(pair, a, q);
}
