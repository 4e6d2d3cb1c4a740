// The execution cycle: what ends each instruction and in which order (trace line, stop,
// breakpoint), the level switch, the time stamp and the window service, seen through the
// console and the state record.
#include "cycle/cycle.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cycle/cycle_host.h"
#include "fixture.h"
#include "machine/machine.h"
#include "run_signals.h"
#include "test_machine.h"

namespace {

// Makes any run end by the next thousandth instruction, as when the operator has closed the plot
// window, so that a stop the cycle misses fails the test instead of looping for ever.
void bounded(TestMachine& t) { plot_closed_by_operator(t.state()); }

// Starts the machine at `start` as the JUMP command does.
void jump(TestMachine& t, int start) {
    bounded(t);
    prepare_to_jump(t.state(), start);
    execute(t.state());
}

const std::string prefix = "Quenmark-NT-R: ";
const std::string no_adlib = prefix + "Warning: No ADLIB directive - Algol won't run\n";

// The counting program of the window service's tests: from 100, `rounds` rounds of three
// instructions (count in 500, load it, jump back while negative), then the stop at 103.
void counting_program_put(TestMachine& t, int rounds) {
    t.word(100) = instruction_word(10, 500);
    t.word(101) = instruction_word(4, 500);
    t.word(102) = instruction_word(9, 100);
    t.word(103) = instruction_word(8, 103);
    t.word(500) = 262144 - rounds;
}

// From 100, a program that counts in 500 for ever, two instructions a round.
void counting_forever_put(TestMachine& t) {
    t.word(100) = instruction_word(10, 500);
    t.word(101) = instruction_word(8, 100);
}

TEST(Cycle, JumpToItselfStopsAfterTheTraceLineAndWarnsOnce) {
    TestMachine t;
    t.word(100) = instruction_word(4, 200);
    t.word(101) = instruction_word(8, 101);
    t.word(200) = 5;
    t.state().console.tracing_on = true;
    jump(t, 100);
    EXPECT_EQ(t.output(),
              "(100)          4 200;         A = +5         Q = +0         B = +0\n"
              "(101)          8 101;         A = +5         Q = +0         B = +0\n"
              "\n\n" +
                  no_adlib + prefix + "Stop at  101 encountered\n");
    EXPECT_EQ(t.machine().machine_state, undefined_state);
    EXPECT_EQ(t.machine().sequence_control_register, 101);
    EXPECT_EQ(t.state().instcount, 2);

    // A second stop gives no warning; the count goes on from the first run.
    t.state().console.tracing_on = false;
    const std::string before = t.output();
    jump(t, 100);
    EXPECT_EQ(t.output(), before + "\n\n" + prefix + "Stop at  101 encountered\n");
    EXPECT_EQ(t.state().instcount, 4);
}

TEST(Cycle, ConditionalJumpToItselfStopsOnlyWhenItJumps) {
    struct Case {
        int function;
        Word a;
        int stop_at;
        int instructions;
    };
    // clang-format off
    const Case cases[] = {
        {7, 0,      100, 1},
        {7, 1,      101, 2},
        {7, 131072, 101, 2},
        {9, 131072, 100, 1},
        {9, 262143, 100, 1},
        {9, 131071, 101, 2},
        {9, 0,      101, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << c.function << ", A = " << c.a);
        TestMachine t;
        t.state().peripherals.has_run = true;
        t.machine().accumulator = c.a;
        t.word(100) = instruction_word(c.function, 100);
        t.word(101) = instruction_word(8, 101);
        jump(t, 100);
        EXPECT_EQ(t.output(),
                  "\n\n" + prefix + "Stop at  " + std::to_string(c.stop_at) + " encountered\n");
        EXPECT_EQ(t.state().instcount, c.instructions);
    }
}

TEST(Cycle, BreakpointAtTheJumpTargetIsHitOnlyOnReturn) {
    TestMachine t;
    t.word(100) = instruction_word(10, 200);
    t.word(101) = instruction_word(8, 100);
    t.state().console.breakpoint_address = 100;
    jump(t, 100);
    EXPECT_EQ(t.output(), prefix + "Hit Breakpoint\n");
    EXPECT_EQ(t.word(200), 1);
    EXPECT_EQ(t.state().instcount, 2);
    EXPECT_EQ(t.machine().sequence_control_register, 100);
    EXPECT_EQ(t.machine().machine_state, runnable_state);

    // GO: the instruction at the breakpoint runs, and the breakpoint stops the next return.
    execute(t.state());
    EXPECT_EQ(t.output(), prefix + "Hit Breakpoint\n" + prefix + "Hit Breakpoint\n");
    EXPECT_EQ(t.word(200), 2);
    EXPECT_EQ(t.state().instcount, 4);
}

TEST(Cycle, TraceLineOfAJumpShowsItsOwnAddressBeforeTheBreakpoint) {
    TestMachine t;
    t.word(1) = 262141;
    t.machine().q_register = 6;
    t.machine().accumulator = 131072;
    t.word(100) = instruction_word(8, 105);
    t.state().console.tracing_on = true;
    t.state().console.breakpoint_address = 105;
    jump(t, 100);
    EXPECT_EQ(t.output(), "(100)          8 105;         A = -131072    Q = +6         B = -3\n" +
                              prefix + "Hit Breakpoint\n");
    EXPECT_EQ(t.machine().sequence_control_register, 105);
}

TEST(Cycle, StopWinsOverTheBreakpoint) {
    TestMachine t;
    t.word(100) = instruction_word(10, 200);
    t.word(101) = instruction_word(8, 101);
    t.state().peripherals.has_run = true;
    t.state().console.breakpoint_address = 101;
    t.state().console.tracing_on = true;
    jump(t, 100);
    // Arriving at 101 from 100 hits the breakpoint.
    EXPECT_EQ(t.output(), "(100)          10 200;        A = +0         Q = +0         B = +0\n" +
                              prefix + "Hit Breakpoint\n");
    // The jump to itself at 101 is a stop, not a breakpoint.
    execute(t.state());
    EXPECT_EQ(t.output(), "(100)          10 200;        A = +0         Q = +0         B = +0\n" +
                              prefix +
                              "Hit Breakpoint\n"
                              "(101)          8 101;         A = +0         Q = +0         B = +0\n"
                              "\n\n" +
                              prefix + "Stop at  101 encountered\n");
    EXPECT_EQ(t.machine().machine_state, undefined_state);
}

TEST(Cycle, ArrivalAtTheEndOfAPhaseIsNeitherStopNorBreakpoint) {
    // A jump to itself at 7943 ends the translate phase, which goes on at 10.
    TestMachine t;
    t.word(7943) = instruction_word(8, 7943);
    t.word(10) = instruction_word(8, 10);
    t.state().console.breakpoint_address = 7943;
    jump(t, 7943);
    EXPECT_EQ(t.output(), "\n\n" + prefix + "Stop at  10 encountered\n");
    EXPECT_EQ(t.state().instcount, 2);
}

TEST(Cycle, InputThatWaitsWritesNoTraceLine) {
    TestMachine t;
    t.word(100) = instruction_word(4, 200);
    t.word(101) = instruction_word(15, 2048);
    t.word(200) = 7;
    t.state().console.tracing_on = true;
    jump(t, 100);
    EXPECT_EQ(t.output(), "(100)          4 200;         A = +7         Q = +0         B = +0\n");
    EXPECT_EQ(t.machine().machine_state, input_hung_state);
    EXPECT_EQ(t.machine().sequence_control_register, 101);
    EXPECT_EQ(t.machine().accumulator, 7);
    EXPECT_EQ(t.state().instcount, 2);  // the waiting step is counted
}

TEST(Cycle, RegistersAreInTheRecordWhenAPeripheralEndsTheRun) {
    // A character of odd parity on the teleprinter is an error that ends a batch run.
    TestMachine t;
    t.state().peripherals.output_mode = ascii_mode;
    t.word(100) = instruction_word(4, 200);
    t.word(101) = instruction_word(15, 6144);
    t.word(200) = 1;
    t.machine().q_register = 9;
    bounded(t);
    prepare_to_jump(t.state(), 100);
    EXPECT_THROW(execute(t.state()), FATAL_EXCEPTION);
    EXPECT_EQ(t.output(), prefix + "Parity Error\n");
    EXPECT_EQ(t.machine().accumulator, 1);
    EXPECT_EQ(t.machine().q_register, 9);
    EXPECT_EQ(t.machine().old_sequence_control_register, 101);
    EXPECT_EQ(t.machine().sequence_control_register, 102);
    EXPECT_EQ(t.machine().instruction, instruction_word(15, 6144));
    EXPECT_EQ(t.state().instcount, 2);
}

TEST(Cycle, TracingAnInstructionAboveTheFirstTwoModulesIsAnEmergencyStop) {
    TestMachine t;
    t.word(16384) = instruction_word(4, 5);
    t.word(16389) = 77;
    t.state().console.tracing_on = true;
    bounded(t);
    prepare_to_jump(t.state(), 16384);
    EXPECT_THROW(execute(t.state()), TROUBLE);
    EXPECT_EQ(t.output(), prefix + "Adress not fitting 14 bits encountered! Dumping:\n");
    EXPECT_EQ(t.machine().accumulator, 77);
    EXPECT_EQ(t.machine().sequence_control_register, 16385);
    EXPECT_EQ(t.state().instcount, 1);
}

TEST(Cycle, UntracedProgramRunsAnywhereAndWrapsPastTheLastWord) {
    TestMachine t;
    t.word(65535) = instruction_word(4, 10);  // module 7: word 57354
    t.word(57354) = 3;
    prepare_to_jump(t.state(), 65535);
    t.word(0) = instruction_word(8, 0);
    t.state().peripherals.has_run = true;
    bounded(t);
    execute(t.state());
    EXPECT_EQ(t.output(), "\n\n" + prefix + "Stop at  0 encountered\n");
    EXPECT_EQ(t.machine().accumulator, 3);
    EXPECT_EQ(t.state().instcount, 2);
}

TEST(Cycle, FourLevelSwitches) {
    TestMachine t;
    MachineState& machine = t.machine();
    machine.int_level = 1;
    t.word(6) = 200;
    t.word(100) = instruction_word(15, 7168);
    t.word(200) = instruction_word(15, 7168);
    t.word(201) = instruction_word(15, 7168);
    t.word(202) = instruction_word(8, 300);
    t.word(300) = instruction_word(15, 7168);
    t.state().console.breakpoint_address = 202;
    jump(t, 100);
    // The first saves the address after it in word 0 and goes to word 6's address; the second
    // and third save the address after themselves in word 6 and so go straight on.
    EXPECT_EQ(t.output(), prefix + "Hit Breakpoint\n");
    EXPECT_EQ(t.word(0), 101);
    EXPECT_EQ(t.word(6), 202);
    EXPECT_EQ(machine.int_level, 4);
    EXPECT_EQ(machine.b_register_address, 7);
    EXPECT_EQ(t.state().instcount, 3);

    // The fourth only reports, and goes back to word 6's address.
    execute(t.state());
    EXPECT_EQ(t.output(), prefix + "Hit Breakpoint\n" + prefix +
                              "Interrupt level 4 already reached!\n" + prefix + "Hit Breakpoint\n");
    EXPECT_EQ(t.word(0), 101);
    EXPECT_EQ(t.word(6), 202);
    EXPECT_EQ(machine.int_level, 4);
    EXPECT_EQ(machine.b_register_address, 7);
    EXPECT_EQ(t.state().instcount, 5);

    // A jump returns to level 1's B register but not to a lower level.
    prepare_to_jump(t.state(), 300);
    EXPECT_EQ(machine.b_register_address, 1);
    EXPECT_EQ(t.word(6), 202);  // saved from the SCR while B was word 7
    EXPECT_EQ(machine.int_level, 4);
}

TEST(Cycle, LevelSwitchUsesWordSevenAsB) {
    TestMachine t;
    t.word(1) = 1;
    t.word(7) = 2;
    t.word(6) = 300;
    t.word(100) = instruction_word(15, 7168);
    t.word(300) = instruction_word(4, 400, true);
    t.word(301) = instruction_word(8, 301);
    t.word(401) = 11;
    t.word(402) = 22;
    t.state().peripherals.has_run = true;
    jump(t, 100);
    EXPECT_EQ(t.machine().accumulator, 22);
}

// The clock a test sets.
CalendarTime fixed_time;
CalendarTime fixed_clock() { return fixed_time; }

class TimeStamp : public testing::Test {
   protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(TimeStamp, RoundsToTheNearestSecond) {
    struct Case {
        int year, month, day, hour, minute, second;
        std::int64_t nanoseconds;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {2026, 12, 6,  14, 5,  9,  0,         "time stamp: 14h 5m 9s : 6 - DEC - 2026"},
        {2026, 12, 6,  14, 5,  9,  499999999, "time stamp: 14h 5m 9s : 6 - DEC - 2026"},
        {2026, 12, 6,  14, 5,  9,  500000000, "time stamp: 14h 5m 10s : 6 - DEC - 2026"},
        {2026, 12, 6,  9,  59, 59, 500000000, "time stamp: 10h 0m 0s : 6 - DEC - 2026"},
        {2026, 12, 6,  23, 59, 59, 600000000, "time stamp: 24h 0m 0s : 6 - DEC - 2026"},
        {2027, 1,  1,  0,  0,  0,  0,         "time stamp: 0h 0m 0s : 1 - JAN - 2027"},
        {2024, 2,  29, 12, 30, 0,  0,         "time stamp: 12h 30m 0s : 29 - FEB - 2024"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestMachine t;
        fixed_time = {fixture::utc_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second),
                      c.nanoseconds};
        t.state().clock = fixed_clock;
        time_stamp(t.state());
        EXPECT_EQ(t.output(), prefix + c.text + "\n");
        EXPECT_EQ(t.state().simstop.seconds, fixed_time.seconds);
        EXPECT_EQ(t.state().simstop.nanoseconds, fixed_time.nanoseconds);
    }
}

TEST_F(TimeStamp, IsTheInstructionAtAddress123AndChangesNoRegister) {
    TestMachine t;
    fixed_time = {fixture::utc_seconds(2026, 12, 6, 14, 5, 9), 0};
    t.state().clock = fixed_clock;
    t.state().console.tracing_on = true;
    // Address 123 reached through the modifier: /15 0 with B = 123.
    t.word(1) = 123;
    t.machine().accumulator = 262143;
    t.word(100) = instruction_word(15, 0, true);
    t.word(101) = instruction_word(8, 101);
    jump(t, 100);
    EXPECT_EQ(t.output(),
              prefix + "time stamp: 14h 5m 9s : 6 - DEC - 2026\n" +
                  "(100)          /15 0;         A = -1         Q = +0         B = +123\n"
                  "(101)          8 101;         A = -1         Q = +0         B = +123\n"
                  "\n\n" +
                  no_adlib + prefix + "Stop at  101 encountered\n");
}

TEST(WindowService, FallsOnEveryThousandthInstructionSinceStartUp) {
    // With the plot window closed by the operator, the service ends the run before the
    // instruction it was called for is executed. The program counts in word 500 until it stops.
    struct Case {
        std::int64_t count_before;
        int counted;  // increments of word 500 before the service ends the run
        int scr;
    };
    // clang-format off
    const Case cases[] = {
        {0,    333, 100},  // 999 instructions: 333 rounds of three
        {1500, 167, 101},  // 499 instructions: 166 rounds and one count
        {999,  0,   100},  // the first instruction of this run is the thousandth
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count before " << c.count_before);
        TestMachine t;
        counting_program_put(t, 5000);
        t.state().instcount = c.count_before;
        plot_closed_by_operator(t.state());
        prepare_to_jump(t.state(), 100);
        EXPECT_THROW(execute(t.state()), FATAL_EXCEPTION);
        EXPECT_EQ(t.state().instcount, (c.count_before / 1000 + 1) * 1000);
        EXPECT_EQ(t.word(500), 262144 - 5000 + c.counted);
        EXPECT_EQ(t.machine().sequence_control_register, c.scr);
    }
}

TEST(WindowService, CountsAcrossStopsAndRestarts) {
    // 700 instructions stop at the breakpoint; GO then reaches the thousandth 300 later.
    TestMachine t;
    counting_forever_put(t);
    t.word(500) = 0;
    t.state().console.breakpoint_address = 101;
    prepare_to_jump(t.state(), 100);
    for (int i = 0; i < 350; ++i) {
        execute(t.state());                          // 100 runs, stop at 101
        t.state().console.breakpoint_address = 100;  // 101 runs, stop at 100
        execute(t.state());
        t.state().console.breakpoint_address = 101;
    }
    EXPECT_EQ(t.state().instcount, 700);
    EXPECT_EQ(t.word(500), 350);
    bounded(t);
    t.state().console.breakpoint_address = -1;
    EXPECT_THROW(execute(t.state()), FATAL_EXCEPTION);
    EXPECT_EQ(t.state().instcount, 1000);
    EXPECT_EQ(t.word(500), 350 + 150);
}

TEST(WindowService, CountStaysExactOverManyThousands) {
    // 2000 rounds of three instructions and the stop, past six thousandths.
    TestMachine t;
    counting_program_put(t, 2000);
    t.state().peripherals.has_run = true;
    prepare_to_jump(t.state(), 100);
    execute(t.state());
    EXPECT_EQ(t.output(), "\n\n" + prefix + "Stop at  103 encountered\n");
    EXPECT_EQ(t.state().instcount, 6001);

    // The next run meets the service at 7000: 998 instructions, 332 rounds and two more.
    t.word(500) = 262144 - 2000;
    bounded(t);
    prepare_to_jump(t.state(), 100);
    EXPECT_THROW(execute(t.state()), FATAL_EXCEPTION);
    EXPECT_EQ(t.state().instcount, 7000);
    EXPECT_EQ(t.word(500), 262144 - 2000 + 333);
    EXPECT_EQ(t.machine().sequence_control_register, 102);
}

}  // namespace

namespace {

// A host that asks for its turn at every thousandth instruction, or never, and records where
// the machine stood at each turn; at its turn number `kill_at` the operator ends the run.
class RecordingHost final : public CycleHost {
   public:
    RecordingHost(SimulatorState& state, bool due, int kill_at = 0)
        : state_(state), due_(due), kill_at_(kill_at) {}
    bool turn_due() override {
        ++asked;
        return due_;
    }
    bool turn() override {
        counts.push_back(state_.instcount);
        addresses.push_back(state_.machine.sequence_control_register);
        return static_cast<int>(counts.size()) == kill_at_;
    }
    int asked = 0;
    std::vector<std::int64_t> counts;  // the instruction count at each turn
    std::vector<int> addresses;        // the SCR at each turn: the counted instruction's address

   private:
    SimulatorState& state_;
    bool due_;
    int kill_at_;
};

// The counting program of 2000 rounds, 6001 instructions, run in one of the machine's ways (traced,
// to a breakpoint it never reaches, untraced), with no host or with one whose turn is due every
// thousandth instruction or never.
enum class Hosting { none, turn_never_due, turn_always_due };

struct CountingRun {
    std::int64_t instcount;
    Word counted;
    int scr;
    std::string output;
    int asked;                         // how often the host was asked whether its turn is due
    std::vector<std::int64_t> counts;  // the instruction count at each turn
    std::vector<int> addresses;        // the SCR at each turn
};

CountingRun counting_run(bool traced, bool to_breakpoint, Hosting hosting) {
    TestMachine t;
    RecordingHost host(t.state(), hosting == Hosting::turn_always_due);
    if (hosting != Hosting::none) t.state().host = &host;
    counting_program_put(t, 2000);
    t.state().peripherals.has_run = true;
    t.state().console.tracing_on = traced;
    if (to_breakpoint) t.state().console.breakpoint_address = 4000;
    prepare_to_jump(t.state(), 100);
    execute(t.state());
    return {t.state().instcount, t.word(500), t.machine().sequence_control_register,
            t.output(),          host.asked,  host.counts,
            host.addresses};
}

TEST(HostTurn, MachineGoesOnAfterEachTurnAsIfNoneHadComeBetween) {
    for (const bool traced : {false, true}) {
        for (const bool to_breakpoint : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "traced " << traced << ", to a breakpoint " << to_breakpoint);
            const CountingRun alone = counting_run(traced, to_breakpoint, Hosting::none);
            const CountingRun hosted =
                counting_run(traced, to_breakpoint, Hosting::turn_always_due);
            EXPECT_EQ(hosted.instcount, 6001);
            EXPECT_EQ(hosted.instcount, alone.instcount);
            EXPECT_EQ(hosted.counted, alone.counted);
            EXPECT_EQ(hosted.scr, alone.scr);
            EXPECT_EQ(hosted.output, alone.output);
            EXPECT_EQ(hosted.asked, 6);
            EXPECT_EQ(hosted.counts,
                      (std::vector<std::int64_t>{1000, 2000, 3000, 4000, 5000, 6000}));
            // Instruction 1000 is the count of round 334, 2000 the load of round 667, 3000 the
            // jump of round 1000, and so on round the three.
            EXPECT_EQ(hosted.addresses, (std::vector<int>{100, 101, 102, 100, 101, 102}));
        }
    }
}

TEST(HostTurn, IsGivenOnlyWhenDue) {
    const CountingRun run = counting_run(false, false, Hosting::turn_never_due);
    EXPECT_EQ(run.instcount, 6001);
    EXPECT_EQ(run.asked, 6);
    EXPECT_TRUE(run.counts.empty());
}

TEST(HostTurn, OperatorsRequestEndsTheRunBeforeTheCountedInstruction) {
    // As when the plot window is closed: the third turn, at instruction 3000, ends the run with
    // 2999 instructions obeyed (1000 counts), the SCR at the 3000th, a jump.
    TestMachine t;
    RecordingHost host(t.state(), true, 3);
    counting_program_put(t, 5000);
    t.state().host = &host;
    prepare_to_jump(t.state(), 100);
    EXPECT_THROW(execute(t.state()), FATAL_EXCEPTION);
    EXPECT_EQ(t.state().instcount, 3000);
    EXPECT_EQ(t.word(500), 262144 - 5000 + 1000);
    EXPECT_EQ(t.machine().sequence_control_register, 102);
    EXPECT_TRUE(t.state().executing);  // the end is placed inside the machine
}

TEST(HostTurn, InstructionLimitCountsTheInstructionsAroundTurns) {
    for (const std::int64_t limit : {2500, 3000, 3001}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit);
        TestMachine t;
        RecordingHost host(t.state(), true);
        counting_forever_put(t);
        t.state().host = &host;
        t.state().instruction_limit = limit;
        prepare_to_jump(t.state(), 100);
        EXPECT_THROW(execute(t.state()), INSTRUCTION_LIMIT);
        EXPECT_EQ(t.state().instcount, limit);
        EXPECT_EQ(t.word(500), (limit + 1) / 2);
    }
}

}  // namespace

namespace {

// The limit ends the run before the instruction that would pass it: exactly `limit`
// instructions have been executed, traced or not, whatever the thousandth services around it.
TEST(InstructionLimit, EndsTheRunWhenExactlyThatManyHaveBeenExecuted) {
    struct Case {
        std::int64_t count_before;
        std::int64_t limit;
        bool traced;
    };
    // clang-format off
    const Case cases[] = {
        {0,    0,    false},  // not even the first instruction
        {0,    1,    false},
        {0,    999,  false},
        {0,    1000, false},  // the limit falls on a thousandth service
        {0,    1001, false},
        {0,    2500, false},
        {1500, 1700, false},  // a run that had already counted some
        {0,    7,    true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " after " << c.count_before);
        TestMachine t;
        counting_forever_put(t);
        t.state().instcount = c.count_before;
        t.state().instruction_limit = c.limit;
        t.state().console.tracing_on = c.traced;
        prepare_to_jump(t.state(), 100);
        EXPECT_THROW(execute(t.state()), INSTRUCTION_LIMIT);
        const std::int64_t executed = c.limit - c.count_before;
        EXPECT_EQ(t.state().instcount, c.limit);
        EXPECT_EQ(t.word(500), (executed + 1) / 2);  // the counts among them
        EXPECT_EQ(t.machine().sequence_control_register, executed % 2 == 0 ? 100 : 101);
        if (c.traced) {  // one trace line for each instruction executed
            const std::string trace = t.output();
            EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), executed);
        }
    }
}

}  // namespace

#ifdef QUENMARK_CHECK_INVARIANTS
namespace {

// The cycle's table of functions is indexed by a word's bits 17 to 13; a word wider than 18 bits
// would index past it. No writer of the store makes one; the checked build stops at once if one
// ever appears.
TEST(CycleDeathTest, WordWiderThanEighteenBitsIsCaughtInTheCheckedBuild) {
    TestMachine t;
    t.word(100) = 262144 + instruction_word(8, 100);
    prepare_to_jump(t.state(), 100);
    EXPECT_DEATH(execute(t.state()), "store word 327780 is wider than 18 bits");
}

}  // namespace
#endif
