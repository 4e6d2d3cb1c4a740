// The store operations other subsystems use: clearing, depositing, the initial instructions and
// the start of execution at an address.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "test_machine.h"

namespace {

// Sets all 65536 words to value, so a test can tell words the call under test wrote from words it
// left alone.
void store_fill(TestMachine& t, Word value) {
    for (int address = 0; address < 65536; ++address) t.word(address) = value;
}

// Every word below first_kept must read 0 and every word from first_kept on keeps the fill. Last
// 8191 clears 0 to 8191, -1 clears nothing, and 73727 stops at the store's end, 65535.
TEST(Store, ClearStoreClearsFromWordZeroUpToLast) {
    struct Case {
        int last;
        int first_kept;  // 65536 when nothing is kept
    };
    // clang-format off
    const Case cases[] = {
        {-1,     0},      // nothing
        {0,      1},
        {8191,   8192},
        {16383,  16384},
        {65535,  65536},
        {73727,  65536},  // past the store: the whole store and no further
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "last " << c.last);
        TestMachine t;
        store_fill(t, 5);
        clear_store(t.state(), c.last);
        for (int address = 0; address < 65536; ++address) {
            // ASSERT_EQ stops at the first wrong word rather than reporting up to 65536 failures.
            ASSERT_EQ(t.word(address), address < c.first_kept ? 0 : 5) << "word " << address;
        }
    }
}

// The item is cut to 18 bits and the address taken modulo 65536. 262149 is 262144 plus 5, so 5 is
// stored. 70000 minus 65536 gives word 4464, and -1 becomes 262143.
TEST(Store, StoreInMemoryMasksTheWordAndAdvancesTheAmendAddress) {
    struct Case {
        int amend_address;
        int item;
        int written_at;
        Word stored;
    };
    // clang-format off
    const Case cases[] = {
        {8,     262149, 8,     5},
        {8,     262143, 8,     262143},
        {100,   0,      100,   0},
        {65535, 7,      65535, 7},
        {65536, 9,      0,     9},       // past the store: taken modulo 65536
        {70000, 1,      4464,  1},
        {100,   -1,     100,   262143},  // 262144 - n for n above 262144
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amend address " << c.amend_address);
        TestMachine t;
        store_fill(t, 3);
        t.state().console.amend_address = c.amend_address;
        store_in_memory(t.state(), c.item);
        EXPECT_EQ(t.word(c.written_at), c.stored);
        // The amend address advances from its unreduced value, so 65536 becomes 65537 and not 1.
        EXPECT_EQ(t.state().console.amend_address, c.amend_address + 1);
        for (int address = 0; address < 65536; ++address) {
            if (address != c.written_at) {
                ASSERT_EQ(t.word(address), 3) << "word " << address;
            }
        }
    }
}

// In these cases run_after_lib ends as 1 only for a target of 18. The old sequence control
// register goes to word 0 when B is at word 1 and to word 6 when B is at word 7, and B is reset to
// 1.
TEST(Store, PrepareToJumpSavesTheScrAndStartsAtTheTarget) {
    struct Case {
        int b_register_address;
        int to;
        int saved_at;
        int scr;
        int run_after_lib;
    };
    // clang-format off
    const Case cases[] = {
        {1, 8181,  0, 8181, 0},
        {1, 18,    0, 18,   1},
        {1, 17,    0, 17,   0},
        {1, 19,    0, 19,   0},
        {7, 500,   6, 500,  0},   // level 4 saves into word 6
        {7, 18,    6, 18,   1},
        {1, 0,     0, 0,    0},
        {1, 65636, 0, 100,  0},   // past the store: taken modulo 65536
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "B at " << c.b_register_address << ", to " << c.to);
        TestMachine t;
        MachineState& machine = t.machine();
        store_fill(t, 11);
        machine.b_register_address = c.b_register_address;
        machine.sequence_control_register = 4321;
        machine.accumulator = 1;
        machine.q_register = 2;
        machine.int_level = 3;
        machine.machine_state = undefined_state;
        // Starts run_after_lib at the opposite of its expected value, so the check after the jump
        // shows prepare_to_jump set it rather than left it.
        t.state().peripherals.run_after_lib = c.run_after_lib == 1 ? 0 : 1;

        prepare_to_jump(t.state(), c.to);

        EXPECT_EQ(t.word(c.saved_at), 4321);
        // The other possible save word keeps the fill 11, showing that only one of words 0 and 6
        // is written.
        EXPECT_EQ(t.word(c.saved_at == 0 ? 6 : 0), 11);
        EXPECT_EQ(machine.b_register_address, 1);
        EXPECT_EQ(machine.sequence_control_register, c.scr);
        EXPECT_EQ(t.state().peripherals.run_after_lib, c.run_after_lib);
        // The jump makes the machine runnable from undefined_state, while the interrupt level,
        // accumulator and Q register must keep their preset values.
        EXPECT_EQ(machine.machine_state, runnable_state);
        EXPECT_EQ(machine.int_level, 3);
        EXPECT_EQ(machine.accumulator, 1);
        EXPECT_EQ(machine.q_register, 2);
    }
}

TEST(Store, InitialInstructionsAreTheTwelveLoaderWords) {
    struct Row {
        int address;
        bool modified;
        int function;
        int field;
    };
    // Each word as written on the console.
    // clang-format off
    const Row rows[] = {
        {8180, true,  15, 8189},  // the constant -3
        {8181, false, 0,  8180},
        {8182, false, 4,  8189},
        {8183, false, 15, 2048},
        {8184, false, 9,  8186},
        {8185, false, 8,  8183},
        {8186, false, 15, 2048},
        {8187, true,  5,  8180},
        {8188, false, 10, 1},
        {8189, false, 4,  1},
        {8190, false, 9,  8182},
        {8191, false, 8,  8177},
    };
    // clang-format on
    TestMachine t;
    store_fill(t, 7);
    establish_initial_instructions(t.state());
    // Each word must equal instruction_word built from its console form.
    for (const Row& row : rows) {
        EXPECT_EQ(t.word(row.address), instruction_word(row.function, row.field, row.modified))
            << "word " << row.address;
    }
    // Checks the first row as a raw value: 262141 is 262144 minus 3, the 18-bit form of -3.
    EXPECT_EQ(t.word(8180), 262141);
    // Only words 8180 to 8191 may change; all others keep the fill 7.
    for (int address = 0; address < 65536; ++address) {
        if (address < 8180 || address > 8191) {
            ASSERT_EQ(t.word(address), 7) << "word " << address;
        }
    }
    // Setting up the loader does not start it: the sequence control register stays 0 and the
    // machine stays undefined.
    EXPECT_EQ(t.machine().sequence_control_register, 0);
    EXPECT_EQ(t.machine().machine_state, undefined_state);
}

}  // namespace
