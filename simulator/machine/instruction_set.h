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

// Function 13, with no step taken one by one. With the dividend D = A * 2^17 + Q / 2 (Q's bits
// enter A one per step), n = |m| and the partial remainders read as signed words, each step
// subtracts m (quotient digit 1) when the remainder has the sign of m and adds it otherwise, the
// sum wrapping to 18 bits, then doubles the remainder and brings in the next bit of D. The
// result is fixed by the digits of steps 2 to 18; the digit of step 1 is shifted out of Q.
//
// While a remainder lies within [-n, n) it stays there and nothing wraps. Within it from the
// start, or after the first step (which never wraps) when -2n <= A < 2n, the digits are those of
// exact arithmetic: they add up, as +1 and -1 weighted by powers of two, to the one odd number
// whose remainder D - m * quotient lies in [-n, n). That is floor(D / n) made odd, for a
// negative m its ones' complement made odd; A is that number, Q the same with bit 0 clear, and
// `x_bits` the last remainder.
//
// Otherwise (A further out, or m = 0) the remainder never comes back: above n it keeps being
// reduced by n and below -n raised by n, and the amount g by which it is beyond n (above) or
// -n (below) doubles at each step modulo the 2^18 - 2n words outside [-n, n), so that the
// digits are the carries of that doubling, those of the long division of g * 2^17 + Q / 2 by
// 2^18 - 2n. A digit is 1 where g is not negative for a positive m (or m = 0), where g is
// negative for a negative m.
//
// A 64-bit division, rather than eighteen steps that each decide on a sign no branch predictor
// learns.
[[gnu::always_inline]] inline void divide(MachineState& machine, Word& a, Word& q, Word m) {
    machine.memory_buffer = m;
    const std::int64_t divisor = signed_value(m);
    const std::int64_t n = divisor < 0 ? -divisor : divisor;
    const std::int64_t high = signed_value(a);
    const std::int64_t low = q >> 1;
    if (high >= -2 * n && high < 2 * n) [[likely]] {
        const std::int64_t dividend = high * 131072 + low;
        const std::int64_t floor_quotient = (dividend >= 0 ? dividend : dividend - n + 1) / n;
        const std::int64_t quotient = (divisor > 0 ? floor_quotient : ~floor_quotient) | 1;
        machine.x_bits = static_cast<Word>((dividend - divisor * quotient) & word_mask);
        a = static_cast<Word>(quotient & word_mask);
        q = a - 1;
        return;
    }
    const std::int64_t outside = word_modulus - 2 * n;  // words outside [-n, n), twice
    const std::int64_t half = outside / 2;              // beyond n: g in [0, half)
    // g after the first step, taken modulo `outside` into [0, outside)
    const std::int64_t beyond = high >= 0 ? high - 2 * n : high + 2 * n + outside;
    const std::int64_t doubled = beyond * 131072 + low;
    const std::int64_t carries = doubled / outside;
    const std::int64_t last = doubled % outside;
    q = static_cast<Word>(divisor < 0 ? 2 * carries : even_mask - 2 * carries);
    a = q + 1;
    machine.x_bits = static_cast<Word>((last < half ? last + n : last - outside - n) & word_mask);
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
