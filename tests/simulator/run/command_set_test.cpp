// The command loop on command files, where the effect is on the state rather than on the console:
// store words above 16383, which no display can show, and the settings the commands make.
#include "run/run.h"

#include <gtest/gtest.h>

#include <string>

#include "run_signals.h"
#include "simulator_test_support.h"

namespace {

// Obeys `commands`, which must end in QUIT.
void commands_obey(SimulatorState& state, const std::string& commands) {
    // The command file is a named local so that it stays alive until command_loop returns.
    CommandFile file(state, commands);
    command_loop(state);
}

// A store clear takes only whole modules of 8192 words below its number, and never goes past the
// 65536-word store. For example, 16385 holds two whole modules, so words 0 to 16383 are cleared.
// 65535 holds seven, ending at 57343. 73728 would hold nine but stops at 65535. 100 holds none.
TEST(CommandSet, StoreClearingTakesWholeModulesBelowTheNumber) {
    struct Case {
        int number;
        int last_cleared;  // -1: nothing
    };
    const Case cases[] = {
        {100, -1},      {8191, -1},     {8192, 8191},   {16384, 16383}, {16385, 16383},
        {65535, 57343}, {65536, 65535}, {73727, 65535}, {73728, 65535}, {100000, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "*" << c.number);
        auto state = state_new();
        // Filling every word with 1 lets a cleared word show as 0, while an untouched word stays
        // 1.
        state->machine.memory.fill(1);
        std::string commands = "*";
        commands += std::to_string(c.number);
        commands += "\nQUIT\n";
        commands_obey(*state, commands);
        // The first and last words of the range must both be cleared.
        if (c.last_cleared >= 0) {
            EXPECT_EQ(state->machine.memory[0], 0);
            EXPECT_EQ(state->machine.memory[c.last_cleared], 0);
        }
        if (c.last_cleared < 0) {
            // Word 0 is left out: QUIT saves the sequence control register there.
            EXPECT_EQ(state->machine.memory[1], 1);
            EXPECT_EQ(state->machine.memory[8191], 1);
        } else if (c.last_cleared < 65535) {
            EXPECT_EQ(state->machine.memory[c.last_cleared + 1], 1);
        }
    }
}

// Each prefix deposits a word and moves on one. -5 is stored as 262144 - 5 = 262139 in 18 bits.
// &17 reads octal, giving 15. >2 skips words 103 and 104, which stay zero. The amend address ends
// one past the last deposit, at 106.
TEST(CommandSet, PrefixesDepositWordsAtTheAmendAddress) {
    auto state = state_new();
    commands_obey(*state,
                  "^100\n"
                  "+5\n"
                  "-5\n"
                  "&17\n"
                  ">2\n"  // on from 103
                  "+9\n"
                  "QUIT\n");
    const auto& memory = state->machine.memory;
    EXPECT_EQ(memory[100], 5);
    EXPECT_EQ(memory[101], 262139);
    EXPECT_EQ(memory[102], 15);
    EXPECT_EQ(memory[103], 0);
    EXPECT_EQ(memory[104], 0);
    EXPECT_EQ(memory[105], 9);
    EXPECT_EQ(state->console.amend_address, 106);
}

// Without a ^ the first word goes to 8. /4 100 packs 131072 for the slash, plus 4 × 8192 for the
// function, plus 100, giving 163940.
TEST(CommandSet, FirstDepositGoesToWordEight) {
    auto state = state_new();
    commands_obey(*state, "+7\n/4 100\nQUIT\n");
    EXPECT_EQ(state->machine.memory[8], 7);
    EXPECT_EQ(state->machine.memory[9], 163940);
}

// 70000 wraps round the 65536-word store to word 4464.
TEST(CommandSet, AmendAddressBeyondTheStoreWrapsRound) {
    auto state = state_new();
    commands_obey(*state, "^70000\n+5\nQUIT\n");
    EXPECT_EQ(state->machine.memory[70000 - 65536], 5);
}

// Words above 16383 still take instruction amends. ;-1 counts from the word's own address, 39999,
// and keeps its low 13 bits, 39999 mod 8192 = 7231. The next line lands at 40001.
TEST(CommandSet, DeepStoreWordsTakeInstructionAmends) {
    auto state = state_new();
    commands_obey(*state, "^40000\n/15 ;-1\n9 8191\nQUIT\n");
    EXPECT_EQ(state->machine.memory[40000], 131072 + 15 * 8192 + (39999 % 8192));
    EXPECT_EQ(state->machine.memory[40001], 9 * 8192 + 8191);
}

// Each case pairs commands with a predicate on the state; the lambdas capture nothing, so they
// convert to plain function pointers. Where two commands set one field, the later one wins. BREAK
// finds its number across blank lines, and BROFF sets the breakpoint to -1.
TEST(CommandSet, WordCommandsSetTheirFields) {
    struct Case {
        const char* commands;
        bool (*holds)(const SimulatorState&);
    };
    using S = const SimulatorState&;
    // clang-format off
    const Case cases[] = {
        {"ADLIB",          [](S s) { return s.peripherals.lib_flag1; }},
        {"ADRLB",          [](S s) { return s.peripherals.op == add_rlb; }},
        {"OPASC",          [](S s) { return s.peripherals.output_mode == ascii_mode; }},
        {"OPLEG",          [](S s) { return s.peripherals.output_mode == legible_mode; }},
        {"OPSIN",          [](S s) { return s.peripherals.output_mode == sink_mode; }},
        {"OPSIN OPBIN",    [](S s) { return s.peripherals.output_mode == binary_mode; }},
        {"IPASCIPBIN",     [](S s) { return s.peripherals.input_mode == binary_mode; }},
        {"TRACE",          [](S s) { return s.console.tracing_on; }},
        {"TRACE TROFF",    [](S s) { return !s.console.tracing_on; }},
        {"BREAK 77",       [](S s) { return s.console.breakpoint_address == 77; }},
        {"BREAK\n\n 77",   [](S s) { return s.console.breakpoint_address == 77; }},
        {"BREAK 77 BROFF", [](S s) { return s.console.breakpoint_address == -1; }},
        {"INTER",          [](S s) { return !s.console.batch_mode_rather_than_interactive; }},
        {"INTER BATCH",    [](S s) { return s.console.batch_mode_rather_than_interactive; }},
        {"DISPLAY 10 5",   [](S s) { return s.console.display_from == 10 &&
                                            s.console.display_to == 5; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        auto state = state_new();
        // commands_obey needs a closing QUIT, so each case gets one appended.
        commands_obey(*state, std::string(c.commands) + "\nQUIT\n");
        EXPECT_TRUE(c.holds(*state));
    }
}

TEST(CommandSet, AfterIpascEveryCharacterIsReaderData) {
    auto state = state_new();
    CommandFile file(*state, "IPASC\nQUIT\n");
    // The line end after IPASC is the first datum, and no input instruction waits for it.
    EXPECT_THROW(command_loop(*state), FATAL_EXCEPTION);
    EXPECT_EQ(state->peripherals.input_mode, ascii_mode);
    EXPECT_EQ(console_text(*state), "Quenmark-NT-R: Character Ignored\n");
}

TEST(CommandSet, EntryPointIsTheAmendAddress) {
    auto state = state_new();
    state->machine.sequence_control_register = 40;
    CommandFile file(*state, "^123 <\n");
    EXPECT_THROW(command_loop(*state), FATAL_EXCEPTION);  // the file ends without QUIT
    EXPECT_EQ(state->machine.sequence_control_register, 123);
    EXPECT_EQ(state->machine.memory[0], 40);  // the old SCR is saved in word 0
    EXPECT_EQ(state->machine.machine_state, runnable_state);
}

// QUIT saves the old sequence control register, 40, in word 0 and leaves the register at 0. rfind
// from position 0 checks only the report's start, since the elapsed time varies between runs.
TEST(CommandSet, QuitLeavesTheMachineReadyAtZero) {
    auto state = state_new();
    state->machine.sequence_control_register = 40;
    commands_obey(*state, "QUIT\n");
    EXPECT_EQ(state->machine.sequence_control_register, 0);
    EXPECT_EQ(state->machine.memory[0], 40);
    EXPECT_EQ(
        console_text(*state).rfind("Quenmark-NT-R: Simulation Completed after 0 instructions,\n"
                                   "Quenmark-NT-R: time elapsed: ",
                                   0),
        0u);
}

}  // namespace
