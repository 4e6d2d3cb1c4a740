// The instruction set, one instruction at a time: address formation, the sixteen functions, and
// multiply, divide and shift against step-by-step versions of the hardware's own algorithms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "cycle/cycle.h"
#include "literal_machine.h"
#include "machine/machine.h"
#include "test_machine.h"

namespace {

// Deposits `instruction` at `at`, sets the SCR there and obeys it. Returns true for function 15.
bool step_at(TestMachine& t, int at, Word instruction) {
    // The instruction goes into memory before the SCR is pointed at it, so the fetch inside
    // instruction_step reads this word and not whatever the machine held there.
    t.word(at) = instruction;
    t.machine().sequence_control_register = at;
    return instruction_step(t.state());
}

// Reads an 18-bit word as two's complement: 131071 stays 131071, 131072 gives -131072, and 262143
// gives -1.
std::int64_t signed_of(Word w) { return w > 131071 ? w - 262144 : w; }

// ---- Address formation

TEST(InstructionSet, FormsTheOperandAddressInTheInstructionsModuleAndAddsB) {
    // `at` is where the instruction is held, and its module (at / 8192) supplies the upper bits of
    // the address. `operand` is the expected address: module base plus address field plus B, taken
    // modulo 65536. For example, at 65535 with B = 8300 gives 57344 + 5 + 8300 = 65649, which
    // wraps to 113.
    struct Case {
        const char* what;
        int at;
        Word instruction;
        Word b;
        int operand;
    };
    // clang-format off
    const Case cases[] = {
        {"module 0, no modifier",               100,   instruction_word(4, 5),          0,      5},
        {"module 1, no modifier",               8200,  instruction_word(4, 5),          0,      8197},
        {"module 7, no modifier",               57400, instruction_word(4, 5),          0,      57349},
        {"module 0, largest address field",     100,   instruction_word(4, 8191),       0,      8191},
        {"module 1, B = 100",                   8200,  instruction_word(4, 5, true),    100,    8297},
        {"module 7, B = 10",                    65535, instruction_word(4, 5, true),    10,     57359},
        {"module 7, B carries past the store",  65535, instruction_word(4, 5, true),    8300,   113},
        {"module 0, B = -3",                    100,   instruction_word(4, 8180, true), 262141, 8177},
        {"module 0, B = 65536 adds nothing",    100,   instruction_word(4, 8180, true), 65536,  8180},
        {"module 0, B = -1 below word 0",       100,   instruction_word(4, 0, true),    262143, 65535},
        {"module 0, B reaches module 5",        100,   instruction_word(4, 1, true),    40960,  40961},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine t;
        // B is read from word 1 here, so each case sets it before the step.
        t.word(1) = c.b;
        // A marker in the expected operand word; the load of function 4 only yields 99999 in A if
        // the address was formed correctly.
        t.word(c.operand) = 99999;
        // A non-zero Q makes the clearing done by the modifier visible.
        t.machine().q_register = 4242;
        // Function 4 is not function 15, so step_at must report false.
        EXPECT_FALSE(step_at(t, c.at, c.instruction));
        EXPECT_EQ(t.machine().operand_address, c.operand);
        EXPECT_EQ(t.machine().accumulator, 99999);
        EXPECT_EQ(t.machine().instruction, c.instruction);
        EXPECT_EQ(t.machine().old_sequence_control_register, c.at);
        // The SCR moves on by one and wraps, so an instruction at 65535 leaves it at 0.
        EXPECT_EQ(t.machine().sequence_control_register, (c.at + 1) % 65536);
        // The modifier clears Q before the function runs.
        EXPECT_EQ(t.machine().q_register, c.instruction > 131071 ? 0 : 4242);
    }
}

// Moving b_register_address to 7 makes word 7 the B register. Word 1 holds 1000 so that reading
// the wrong word would give a different operand; the right one gives 5 + 3 = 8.
TEST(InstructionSet, TakesBFromWordSevenAfterTheLevelSwitch) {
    TestMachine t;
    t.machine().b_register_address = 7;
    t.word(1) = 1000;
    t.word(7) = 3;
    t.word(8) = 555;
    step_at(t, 100, instruction_word(4, 5, true));
    EXPECT_EQ(t.machine().operand_address, 8);
    EXPECT_EQ(t.machine().accumulator, 555);
}

TEST(InstructionSet, StoreWithModifierLandsWhereTheInitialInstructionsExpect) {
    // /5 8180 with B counting -3, -2, -1 fills 8177, 8178 and 8179.
    for (Word b : {262141, 262142, 262143}) {
        TestMachine t;
        t.word(1) = b;
        t.machine().accumulator = 777;
        step_at(t, 8187, instruction_word(5, 8180, true));
        // With B = 262141 (-3) the store lands at 8180 - (262144 - 262141) = 8177; the other two B
        // values give 8178 and 8179.
        EXPECT_EQ(t.word(8180 - (262144 - b)), 777) << "B = " << b;
    }
}

// ---- Functions 0 to 11

TEST(InstructionSet, FunctionsZeroToElevenChangeWhatTheirRowSays) {
    // `a`, `q` and `m` are A, Q and word 200 before the step; the `_after` fields are their values
    // afterwards, with `b_after` the value of word 1. `scr_after` is 101 when the machine goes on
    // in sequence and 200 when it jumps to the operand.
    struct Case {
        const char* what;
        Word instruction;  // held at word 100; the operand is word 200
        Word a, q, m;
        Word a_after, q_after, m_after, b_after;
        int scr_after;
    };
    // B (word 1) is 9 before each case.
    // clang-format off
    const Case cases[] = {
        {"0 loads B and Q",             instruction_word(0, 200),  5, 6, 77,         5, 77, 77, 77,   101},
        {"1 adds",                      instruction_word(1, 200),  40, 6, 2,         42, 6, 2, 9,     101},
        {"1 wraps -1 + 1 to 0",         instruction_word(1, 200),  262143, 6, 1,     0, 6, 1, 9,      101},
        {"1 wraps to negative",         instruction_word(1, 200),  131071, 6, 1,     131072, 6, 1, 9, 101},
        {"2 negates and adds",          instruction_word(2, 200),  5, 6, 3,          262142, 3, 3, 9, 101},
        {"2 of the most negative",      instruction_word(2, 200),  0, 6, 131072,     131072, 131072, 131072, 9, 101},
        {"3 stores Q halved",           instruction_word(3, 200),  5, 262143, 1,     5, 262143, 131071, 9, 101},
        {"3 loses bit 0",               instruction_word(3, 200),  5, 1, 8,          5, 1, 0, 9,      101},
        {"4 loads A",                   instruction_word(4, 200),  5, 6, 262143,     262143, 6, 262143, 9, 101},
        {"5 stores A",                  instruction_word(5, 200),  12345, 6, 1,      12345, 6, 12345, 9, 101},
        {"6 ands",                      instruction_word(6, 200),  12, 6, 10,        8, 6, 10, 9,     101},
        {"6 keeps the sign bit",        instruction_word(6, 200),  262143, 6, 131072, 131072, 6, 131072, 9, 101},
        {"7 jumps on zero",             instruction_word(7, 200),  0, 6, 1,          0, 6, 1, 9,      200},
        {"7 does not jump on 1",        instruction_word(7, 200),  1, 6, 1,          1, 6, 1, 9,      101},
        {"7 does not jump on -0 bits",  instruction_word(7, 200),  131072, 6, 1,     131072, 6, 1, 9, 101},
        {"8 jumps",                     instruction_word(8, 200),  5, 6, 1,          5, 6, 1, 9,      200},
        {"9 jumps on most negative",    instruction_word(9, 200),  131072, 6, 1,     131072, 6, 1, 9, 200},
        {"9 jumps on -1",               instruction_word(9, 200),  262143, 6, 1,     262143, 6, 1, 9, 200},
        {"9 not on largest positive",   instruction_word(9, 200),  131071, 6, 1,     131071, 6, 1, 9, 101},
        {"9 not on zero",               instruction_word(9, 200),  0, 6, 1,          0, 6, 1, 9,      101},
        {"10 counts",                   instruction_word(10, 200), 5, 6, 41,         5, 6, 42, 9,     101},
        {"10 wraps -1 to 0",            instruction_word(10, 200), 5, 6, 262143,     5, 6, 0, 9,      101},
        {"10 wraps to negative",        instruction_word(10, 200), 5, 6, 131071,     5, 6, 131072, 9, 101},
        {"11 stores the next address",  instruction_word(11, 200), 5, 6, 1,          5, 0, 101, 9,    101},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine t;
        // Word 1 starts at 9 so that a case which rewrites B shows it; in this table only function
        // 0 does.
        t.word(1) = 9;
        t.word(200) = c.m;
        t.machine().accumulator = c.a;
        t.machine().q_register = c.q;
        // None of functions 0 to 11 is function 15, so the step always reports false.
        EXPECT_FALSE(step_at(t, 100, c.instruction));
        EXPECT_EQ(t.machine().accumulator, c.a_after);
        EXPECT_EQ(t.machine().q_register, c.q_after);
        EXPECT_EQ(t.word(200), c.m_after);
        EXPECT_EQ(t.word(1), c.b_after);
        EXPECT_EQ(t.machine().sequence_control_register, c.scr_after);
    }
}

TEST(InstructionSet, StoreNextAddressGivesTheFollowingWordAndItsModule) {
    // `stored` and `q` are what function 11 leaves in the operand word and in Q. The operand lies
    // in the module of the current instruction. Q gets the module base of the next instruction and
    // the operand gets that instruction's offset within its module. For example, at 8191 the next
    // address is 8192, so the stored value is 0 and Q is 8192.
    struct Case {
        int at;
        int operand;
        Word stored;
        Word q;
    };
    // clang-format off
    const Case cases[] = {
        {100,   200,   101,  0},
        {8191,  200,   0,    8192},   // the next instruction starts module 1
        {8300,  8392,  109,  8192},
        {57343, 49352, 0,    57344},
        {65535, 57544, 0,    0},      // past the last word the machine goes on at word 0
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at);
        TestMachine t;
        t.word(c.operand) = 4444;
        // The address field 200 is taken relative to the module of `at`, so the word written for
        // 8300 is 8392 and for 65535 it is 57544.
        step_at(t, c.at, instruction_word(11, 200));
        EXPECT_EQ(t.word(c.operand), c.stored);
        EXPECT_EQ(t.machine().q_register, c.q);
    }
}

TEST(InstructionSet, ModifierClearsQUnlessTheFunctionSetsIt) {
    // Functions 0, 2 and 11 are left out because, as the table above shows, each writes Q itself.
    // Functions 12 to 15 have their own tests.
    for (int function : {1, 3, 4, 5, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(testing::Message() << "function " << function);
        TestMachine t;
        t.word(200) = 3;
        t.machine().accumulator = 1;
        t.machine().q_register = 12345;
        step_at(t, 100, instruction_word(function, 200, true));
        EXPECT_EQ(t.machine().q_register, 0);
        // Function 3 stores the already cleared Q halved, so the operand word becomes 0 instead of
        // 1.
        if (function == 3) {
            EXPECT_EQ(t.word(200), 0);
        }
    }
    TestMachine t;
    // B is set to 0 so the modified operand is still word 200.
    t.word(1) = 0;
    t.word(200) = 31;
    t.machine().q_register = 12345;
    step_at(t, 100, instruction_word(0, 200, true));
    // Function 0 loads Q from memory after the modifier has cleared it, so the loaded 31 survives
    // instead of 0.
    EXPECT_EQ(t.machine().q_register, 31);
    EXPECT_EQ(t.word(1), 31);
}

TEST(InstructionSet, FunctionFifteenIsLeftToTheCallerAfterTheFetch) {
    TestMachine t;
    t.word(1) = 100;
    t.machine().accumulator = 7;
    t.machine().q_register = 8;
    // The address field is 23 in module 1 with B = 100. Function 15 still forms the operand
    // address, clears Q for the modifier and advances the SCR, but leaves A untouched.
    EXPECT_TRUE(step_at(t, 8300, instruction_word(15, 23, true)));
    EXPECT_EQ(t.machine().operand_address, 8192 + 23 + 100);
    EXPECT_EQ(t.machine().accumulator, 7);
    EXPECT_EQ(t.machine().q_register, 0);
    EXPECT_EQ(t.machine().sequence_control_register, 8301);
    EXPECT_EQ(t.machine().old_sequence_control_register, 8300);
}

TEST(InstructionSet, AProgramSteppingPastTheLastWordGoesOnAtWordZero) {
    TestMachine t;
    t.word(57354) = 21;
    // In module 7 the address field 10 means word 57344 + 10 = 57354, and the SCR then wraps from
    // 65535 to 0.
    step_at(t, 65535, instruction_word(4, 10));
    EXPECT_EQ(t.machine().accumulator, 21);
    EXPECT_EQ(t.machine().sequence_control_register, 0);
    EXPECT_EQ(t.machine().old_sequence_control_register, 65535);
}

// ---- Multiply

TEST(InstructionSet, MultiplyWorkedExamples) {
    // Read as fractions, a word is its signed value over 131072, so 65536 is 0.5. A and Q hold the
    // product after function 12 runs.
    struct Case {
        Word a, m, a_after, q_after;
    };
    // clang-format off
    const Case cases[] = {
        {65536,  65536,  32768,  0},       // 0.5 x 0.5
        {3,      5,      0,      30},
        {262143, 1,      262143, 262143},  // -1 x 1
        {1,      131072, 262143, 0},
        {131072, 1,      262143, 1},
        {131072, 131072, 131072, 1},       // the one product that does not fit
        {0,      131072, 0,      0},
        {262143, 262143, 0,      3},       // -1 x -1: 2 in Q, bit 0 the sign of A
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case is run with three different starting Q values to show that the product never
        // depends on the old Q.
        for (Word q_before : {0, 5, 262143}) {
            SCOPED_TRACE(testing::Message() << c.a << " x " << c.m << ", Q " << q_before);
            TestMachine t;
            t.word(200) = c.m;
            t.machine().accumulator = c.a;
            t.machine().q_register = q_before;
            step_at(t, 100, instruction_word(12, 200));
            EXPECT_EQ(t.machine().accumulator, c.a_after);
            EXPECT_EQ(t.machine().q_register, c.q_after);
            // Multiply leaves the operand word unchanged.
            EXPECT_EQ(t.word(200), c.m);
        }
    }
}

// Checks one multiply against the eighteen Booth steps and against the doubled product.
void multiply_check(TestMachine& t, Word a, Word q, Word m) {
    // The literal model is run on the same inputs. All four registers must match, including the
    // memory buffer and the x bits left by the last step, not just A and Q.
    t.word(200) = m;
    t.machine().accumulator = a;
    t.machine().q_register = q;
    step_at(t, 100, instruction_word(12, 200));
    const ArithmeticResult literal = literal_multiply(a, q, m);
    const MachineState& machine = t.machine();
    // ASSERT only returns from this helper, so callers check HasFatalFailure to stop their loops
    // at the first mismatch.
    ASSERT_EQ(machine.accumulator, literal.a) << a << " x " << m << " Q " << q;
    ASSERT_EQ(machine.q_register, literal.q) << a << " x " << m << " Q " << q;
    ASSERT_EQ(machine.memory_buffer, literal.memory_buffer) << a << " x " << m;
    ASSERT_EQ(machine.x_bits, literal.x_bits) << a << " x " << m;

    // The 36-bit two's complement of 2 a m, with bit 0 of Q the sign of a.
    const std::uint64_t product = static_cast<std::uint64_t>(2 * signed_of(a) * signed_of(m)) &
                                  ((std::uint64_t{1} << 36) - 1);
    ASSERT_EQ(machine.accumulator, static_cast<Word>(product >> 18)) << a << " x " << m;
    // Bit 0 of the product is always 0 because the product is doubled. That leaves bit 0 of Q free
    // to carry the sign of a, so -1 x -1 gives Q = 2 | 1 = 3.
    ASSERT_EQ(machine.q_register, static_cast<Word>(product & 262143) | (a > 131071 ? 1 : 0))
        << a << " x " << m;
}

TEST(InstructionSet, MultiplyFollowsTheBoothStepsForEdgeOperands) {
    // These are zero, small positives, values around one half, both sides of the sign boundary,
    // the most negative word and small negatives.
    const Word edges[] = {0,      1,      2,      3,      65535,  65536,  131070,
                          131071, 131072, 131073, 196608, 262141, 262142, 262143};
    TestMachine t;
    for (Word a : edges) {
        for (Word m : edges) {
            // Each pair is also tried with several starting Q values, including ones with the top
            // or bottom bit set.
            for (Word q : {0, 1, 131072, 262143}) {
                multiply_check(t, a, q, m);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(InstructionSet, MultiplyFollowsTheBoothStepsForRandomOperands) {
    // The fixed seed makes the million random cases the same on every run.
    std::mt19937 random(1962);
    std::uniform_int_distribution<Word> word(0, 262143);
    TestMachine t;
    for (int i = 0; i < 1000000; ++i) {
        multiply_check(t, word(random), word(random), word(random));
        if (testing::Test::HasFatalFailure()) return;
    }
}

// ---- Divide

TEST(InstructionSet, DivideWorkedExamples) {
    // `a` and `q` are the dividend and `m` the divisor. After function 13, A holds the quotient
    // with bit 0 forced to 1 and Q holds one less than A; for example, 0.125 / 0.5 gives 32769 and
    // 32768.
    struct Case {
        Word a, q, m, a_after, q_after;
    };
    // clang-format off
    const Case cases[] = {
        {16384,  0, 65536, 32769,  32768},   // 0.125 / 0.5
        {16384,  5, 65536, 32769,  32768},   // bit 0 of Q takes no part
        {1,      0, 3,     43691,  43690},
        {245760, 0, 65536, 229377, 229376},  // -0.125 / 0.5
        {0,      0, 0,     262143, 262142},  // no check of the divisor
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.q << " / " << c.m);
        TestMachine t;
        t.word(200) = c.m;
        t.machine().accumulator = c.a;
        t.machine().q_register = c.q;
        // Dividing 0 by 0 runs the steps to completion with no trap, leaving 262143 in A and
        // 262142 in Q.
        step_at(t, 100, instruction_word(13, 200));
        EXPECT_EQ(t.machine().accumulator, c.a_after);
        EXPECT_EQ(t.machine().q_register, c.q_after);
        EXPECT_EQ(t.word(200), c.m);
    }
}

// Divide is checked only against the step-by-step non-restoring model, register by register. The
// closed-form bound holds only when |A| < |m| and is tested separately below.
void divide_check(TestMachine& t, Word a, Word q, Word m) {
    t.word(200) = m;
    t.machine().accumulator = a;
    t.machine().q_register = q;
    step_at(t, 100, instruction_word(13, 200));
    const ArithmeticResult literal = literal_divide(a, q, m);
    const MachineState& machine = t.machine();
    ASSERT_EQ(machine.accumulator, literal.a) << a << ", " << q << " / " << m;
    ASSERT_EQ(machine.q_register, literal.q) << a << ", " << q << " / " << m;
    ASSERT_EQ(machine.memory_buffer, literal.memory_buffer) << a << ", " << q << " / " << m;
    ASSERT_EQ(machine.x_bits, literal.x_bits) << a << ", " << q << " / " << m;
}

TEST(InstructionSet, DivideFollowsTheNonRestoringSteps) {
    std::mt19937 random(1903);
    std::uniform_int_distribution<Word> word(0, 262143);
    TestMachine t;
    // Zero, tiny and extreme divisors, on any dividend.
    const Word divisors[] = {0, 1, 2, 3, 262143, 262142, 262141, 131071, 131072, 131073, 65536};
    // Each fixed divisor gets 2000 random dividends, then zero, all ones and the most negative A.
    for (Word m : divisors) {
        for (int i = 0; i < 2000; ++i) {
            divide_check(t, word(random), word(random), m);
            if (testing::Test::HasFatalFailure()) return;
        }
        divide_check(t, 0, 0, m);
        divide_check(t, 262143, 262143, m);
        divide_check(t, 131072, 0, m);
        if (testing::Test::HasFatalFailure()) return;
    }
    // After the fixed divisors come a million fully random triples from the same seeded generator.
    for (int i = 0; i < 1000000; ++i) {
        divide_check(t, word(random), word(random), word(random));
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(InstructionSet, DivideFollowsTheStepsOnEachSideOfTheOverflowBoundaries) {
    // Whether the partial remainders stay within [-|m|, |m|) from the start, come into it after
    // the first step, or never do, turns on A against -2|m|, -|m|, |m| and 2|m|: every divisor
    // in a sweep (zero, the most negative word and both ends of each sign among them), with A
    // on and beside each boundary that is a word, and at the ends of the word.
    std::mt19937 random(1951);
    std::uniform_int_distribution<Word> word(0, 262143);
    TestMachine t;
    std::vector<Word> divisors;
    // Stepping by 7 from 0 reaches 262143 exactly, so the sweep covers both ends of the word.
    for (Word m = 0; m <= 262143; m += 7) divisors.push_back(m);
    for (Word m : {1, 2, 65535, 65536, 65537, 87381, 131071, 131072, 131073, 174763, 196607, 196608,
                   262142, 262143}) {
        divisors.push_back(m);
    }
    for (Word m : divisors) {
        // For m = 3 the boundaries are -6, -3, 3 and 6, so A is tried at -7 to -5, -4 to -2, 2 to
        // 4 and 5 to 7.
        const std::int64_t n = std::abs(signed_of(m));
        for (std::int64_t boundary : {-2 * n, -n, n, 2 * n}) {
            for (std::int64_t high = boundary - 1; high <= boundary + 1; ++high) {
                // Only values that fit an 18-bit signed word are tried; for m = 131072 this drops
                // every boundary except the one just below |m|.
                if (high < -131072 || high > 131071) continue;
                // Masking with 262143 turns a negative value into its two's complement word, so -1
                // becomes 262143.
                divide_check(t, static_cast<Word>(high & 262143), word(random), m);
            }
        }
        // These are the ends of the word on each side of zero, tried against every swept divisor.
        for (Word a : {0, 131071, 131072, 262143}) divide_check(t, a, word(random), m);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(InstructionSet, DivideQuotientIsWithinOneUnitWhenTheDividendIsSmaller) {
    // Read as fractions, |A| < |m| gives a quotient within one unit of the exact one.
    std::mt19937 random(1920);
    std::uniform_int_distribution<Word> word(0, 262143);
    TestMachine t;
    int checked = 0;
    // Rejected samples do not count, so exactly 100000 accepted cases are checked.
    while (checked < 100000) {
        const Word a = word(random), q = word(random), m = word(random);
        const std::int64_t sa = signed_of(a), sm = signed_of(m);
        // Skips a zero divisor and any dividend whose high word is not smaller in magnitude than
        // the divisor.
        if (sm == 0 || (sa < 0 ? -sa : sa) >= (sm < 0 ? -sm : sm)) continue;
        ++checked;
        t.word(200) = m;
        t.machine().accumulator = a;
        t.machine().q_register = q;
        step_at(t, 100, instruction_word(13, 200));
        // The dividend A,Q (Q's bit 0 dropped) as a multiple of 2^-35, the quotient of 2^-17.
        const double dividend = static_cast<double>(sa * 262144 + (q & 262142)) / 34359738368.0;
        const double exact = dividend / (static_cast<double>(sm) / 131072.0);
        const double quotient = static_cast<double>(signed_of(t.machine().accumulator)) / 131072.0;
        // The tolerance is one unit of 2^-17, plus a small slack for rounding in the double
        // arithmetic.
        ASSERT_LE(std::abs(quotient - exact), 1.0 / 131072.0 + 1e-12)
            << a << ", " << q << " / " << m;
        // Whatever the operands, the quotient's bit 0 is 1 and Q is left one below A, as in the
        // worked examples.
        ASSERT_EQ(t.machine().accumulator & 1, 1);
        ASSERT_EQ(t.machine().q_register, t.machine().accumulator - 1);
    }
}

// ---- Shift

TEST(InstructionSet, ShiftWorkedExamples) {
    // `address` is the unmodified address field of function 14. Fields 0 to 4095 shift A,Q left
    // that many places and 4096 to 8191 shift it right 8192 - address places, so 8191 is one place
    // right.
    struct Case {
        int address;
        Word a, q, a_after, q_after;
    };
    // clang-format off
    const Case cases[] = {
        {1,    1,      131072, 3,      0},
        {8191, 3,      1,      1,      131072},
        {8191, 131072, 0,      196608, 0},
        {4096, 131073, 5,      262143, 262143},
        {4095, 131073, 5,      0,      0},
        {0,    131073, 5,      131073, 5},
        {18,   0,      5,      5,      0},       // Q moves whole into A
        {8174, 5,      0,      0,      5},       // 18 right: A moves whole into Q
        {35,   0,      1,      131072, 0},       // Q's bit 0 reaches A's sign
        {36,   0,      1,      0,      0},
        {8157, 131072, 0,      262143, 262143},  // 35 right: the sign fills both
        {8158, 131071, 262143, 0,      1},       // 34 right of a positive A
        {8157, 131071, 262143, 0,      0},       // 35 right of a positive A
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.address);
        TestMachine t;
        t.machine().accumulator = c.a;
        t.machine().q_register = c.q;
        // Field 4096 shifts right 4096 places, leaving only copies of the sign, while 4095 shifts
        // left far enough to empty both registers.
        step_at(t, 100, instruction_word(14, c.address));
        EXPECT_EQ(t.machine().accumulator, c.a_after);
        EXPECT_EQ(t.machine().q_register, c.q_after);
        // The operand address holds the field itself, which is where the shift count is read from.
        EXPECT_EQ(t.machine().operand_address, c.address);
    }
}

TEST(InstructionSet, ShiftTakesItsCountFromTheLowThirteenBitsOfTheAddress) {
    struct Case {
        const char* what;
        int at;
        Word instruction;
        Word b;
        // Only the low 13 bits of the formed address count. B = 2 on 8191 gives 8193, whose low
        // bits are 1, so one place left. B = -1 on 0 gives 262143, whose low bits are 8191, so one
        // place right.
        int places;  // left when positive
    };
    // clang-format off
    const Case cases[] = {
        {"B = 3 on address 1",            100,  instruction_word(14, 1, true),    3,      4},
        {"B = 2 on address 8191 wraps",   100,  instruction_word(14, 8191, true), 2,      1},
        {"B = -1 on address 0",           100,  instruction_word(14, 0, true),    262143, -1},
        {"module 1 drops the module",     8300, instruction_word(14, 8191),       0,      -1},
        {"module 7 drops the module",     60000, instruction_word(14, 3),         0,      3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine t;
        t.word(1) = c.b;
        t.machine().accumulator = 64;
        t.machine().q_register = 131072;
        step_at(t, c.at, c.instruction);
        Registers36 expected{64, 131072};
        // The modifier clears Q before the shift runs, so the expected pair starts with Q = 0 in
        // the modified cases.
        if (c.instruction > 131071) expected.q = 0;
        for (int i = 0; i < c.places; ++i) literal_left_shift(expected);
        for (int i = 0; i < -c.places; ++i) literal_right_shift(expected);
        EXPECT_EQ(t.machine().accumulator, expected.a);
        EXPECT_EQ(t.machine().q_register, expected.q);
        // Even in module 1 the operand address is the 13-bit count, 8191 here, and not 16383.
        EXPECT_EQ(t.machine().operand_address, c.places >= 0 ? c.places : 8192 + c.places);
    }
}

TEST(InstructionSet, EveryShiftCountMatchesThatManySingleShifts) {
    std::mt19937 random(1959);
    std::uniform_int_distribution<Word> word(0, 262143);
    TestMachine t;
    // Every one of the 8192 possible counts is tried three times, each with fresh random A and Q.
    for (int address = 0; address <= 8191; ++address) {
        for (int sample = 0; sample < 3; ++sample) {
            Registers36 expected{word(random), word(random)};
            // Make some samples of each count negative and some positive.
            if (sample == 0) expected.a |= 131072;
            if (sample == 1) expected.a &= 131071;
            t.machine().accumulator = expected.a;
            t.machine().q_register = expected.q;
            step_at(t, 100, instruction_word(14, address));
            // This follows the same field-to-count rule as the worked examples: up to 4095 is
            // left, and above that is right by 8192 minus the field.
            if (address <= 4095) {
                for (int i = 0; i < address; ++i) literal_left_shift(expected);
            } else {
                for (int i = 0; i < 8192 - address; ++i) literal_right_shift(expected);
            }
            ASSERT_EQ(t.machine().accumulator, expected.a) << "address " << address;
            ASSERT_EQ(t.machine().q_register, expected.q) << "address " << address;
        }
    }
}

TEST(InstructionSet, CombinedShiftsMoveThePairOnePlace) {
    std::mt19937 random(1966);
    std::uniform_int_distribution<Word> word(0, 262143);
    // A bare MachineState is enough because the single-place shifts work only on A and Q, and both
    // are set before each call.
    MachineState machine;
    for (int i = 0; i < 100000; ++i) {
        Registers36 expected{word(random), word(random)};
        machine.accumulator = expected.a;
        machine.q_register = expected.q;
        // Left and right alternate on even and odd i, so each direction gets 50000 random pairs.
        if (i % 2 == 0) {
            combined_left_shift(machine);
            literal_left_shift(expected);
        } else {
            combined_right_shift(machine);
            literal_right_shift(expected);
        }
        ASSERT_EQ(machine.accumulator, expected.a);
        ASSERT_EQ(machine.q_register, expected.q);
    }
}

}  // namespace
