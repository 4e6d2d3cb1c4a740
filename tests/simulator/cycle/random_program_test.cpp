// Random programs run by the execution cycle and, side by side, by a plain loop of the cycle's
// steps over the literal machine: both must end in the same state with the same console output.
// The cycle keeps its registers in locals, counts down to the window service and tests only the
// checks an instruction can need; the plain loop does every step of every instruction as
// written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "output/console.h"
#include "run_signals.h"
#include "literal_machine.h"
#include "devices/peripherals.h"
#include "devices/plotter.h"
#include "machine/machine.h"
#include "cycle/cycle.h"
#include "test_machine.h"

namespace {

CalendarTime noon() { return {1796212800, 0}; }

// The cycle, one step after another, on the record.
void plain_cycle(SimulatorState& state) {
    MachineState& machine = state.machine;
    for (;;) {
        ++state.instcount;
        if (state.instcount % 1000 == 0) plot_window_service(state);
        if (literal_step(machine) && perform_input_output(state)) return;
        if (state.console.tracing_on) {
            information_put(state, machine.old_sequence_control_register, true);
        }
        const std::int32_t scr = machine.sequence_control_register;
        if (scr == machine.old_sequence_control_register || scr == 7943) {
            if (library_feed_check(state) == FeedOutcome::stops) return;
        } else if (scr == state.console.breakpoint_address) {
            message_put(state, "Hit Breakpoint");
            return;
        }
    }
}

enum class Ending { returned, fatal, trouble };

template <typename Run>
Ending ending_of(Run run) {
    try {
        run();
    } catch (const FATAL_EXCEPTION&) {
        return Ending::fatal;
    } catch (const TROUBLE&) {
        return Ending::trouble;
    }
    return Ending::returned;
}

void same_state_expect(SimulatorState& cycle, SimulatorState& plain) {
    const MachineState& c = cycle.machine;
    const MachineState& p = plain.machine;
    EXPECT_EQ(c.accumulator, p.accumulator);
    EXPECT_EQ(c.q_register, p.q_register);
    EXPECT_EQ(c.sequence_control_register, p.sequence_control_register);
    EXPECT_EQ(c.old_sequence_control_register, p.old_sequence_control_register);
    EXPECT_EQ(c.instruction, p.instruction);
    EXPECT_EQ(c.operand_address, p.operand_address);
    EXPECT_EQ(c.memory_buffer, p.memory_buffer);
    EXPECT_EQ(c.x_bits, p.x_bits);
    EXPECT_EQ(c.b_register_address, p.b_register_address);
    EXPECT_EQ(c.int_level, p.int_level);
    EXPECT_EQ(c.machine_state, p.machine_state);
    EXPECT_EQ(cycle.instcount, plain.instcount);
    EXPECT_EQ(cycle.peripherals.input_mode, plain.peripherals.input_mode);
    EXPECT_EQ(cycle.peripherals.op, plain.peripherals.op);
    EXPECT_EQ(cycle.peripherals.has_run, plain.peripherals.has_run);
    for (int address = 0; address < 65536; ++address) {
        if (c.memory[address] != p.memory[address]) {
            ADD_FAILURE() << "word " << address << ": " << c.memory[address] << " against "
                          << p.memory[address];
            break;
        }
    }
}

TEST(RandomPrograms, CycleEndsAsThePlainStepsDo) {
    // A tape of random rows, read by both machines through their own handles.
    char tape_name[] = "/tmp/processor_tape_XXXXXX";
    const int tape_fd = mkstemp(tape_name);
    ASSERT_GE(tape_fd, 0);
    std::mt19937 random(1949);
    {
        std::string rows(8192, '\0');
        for (char& row : rows) row = static_cast<char>(random() & 255);
        ASSERT_EQ(write(tape_fd, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
        close(tape_fd);
    }

    int ended[3] = {0, 0, 0};
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        TestMachine cycle_machine, plain_machine;
        SimulatorState& cycle = cycle_machine.state();
        SimulatorState& plain = plain_machine.state();

        // Instructions all over the first two modules, a few of them input/output; data words
        // and B at random. Function 15 addresses stay to the reader, 123, 7168 and output.
        const int kind = trial % 4;
        for (int address = 0; address < 16384; ++address) {
            Word word = static_cast<Word>(random() & 262143);
            if ((word >> 13 & 15) == 15 && random() % 8 != 0) word ^= 1 << 13;
            if ((word >> 13 & 15) == 15) {
                const int device[] = {123, 7168, 2048, 6144, 4100};
                word = (word & 131072) + 15 * 8192 + device[random() % 5];
            }
            if (kind == 0 && word > 131071) word -= 131072;  // no modifier at all
            cycle.machine.memory[address] = word;
        }
        cycle.machine.memory[1] =
            static_cast<Word>(random() % 3 == 0 ? random() & 262143 : random() % 64);
        cycle.machine.accumulator = static_cast<Word>(random() & 262143);
        cycle.machine.q_register = static_cast<Word>(random() & 262143);
        cycle.instcount = random() % 3000;
        cycle.console.tracing_on = kind == 3;
        const int start = static_cast<int>(random() % 200);
        if (kind == 2)
            cycle.console.breakpoint_address = start + 1 + static_cast<int>(random() % 3);
        plot_closed_by_operator(cycle);  // the service ends the run
        cycle.peripherals.output_mode = random() % 2 == 0 ? binary_mode : sink_mode;
        cycle.clock = noon;

        plain.machine = cycle.machine;
        plain.instcount = cycle.instcount;
        plain.console.tracing_on = cycle.console.tracing_on;
        plain.console.breakpoint_address = cycle.console.breakpoint_address;
        plot_closed_by_operator(plain);
        plain.peripherals.output_mode = cycle.peripherals.output_mode;
        plain.clock = noon;
        cycle.peripherals.file.fd = open(tape_name, O_RDONLY);
        plain.peripherals.file.fd = open(tape_name, O_RDONLY);
        prepare_to_jump(cycle, start);
        prepare_to_jump(plain, start);

        // Run until the end of the run, a stop or a wait; GO again after a breakpoint.
        for (int go = 0; go < 4; ++go) {
            const Ending cycle_ending = ending_of([&] { execute(cycle); });
            const Ending plain_ending = ending_of([&] { plain_cycle(plain); });
            EXPECT_EQ(cycle_ending, plain_ending);
            same_state_expect(cycle, plain);
            EXPECT_EQ(cycle_machine.output(), plain_machine.output());
            if (HasFailure()) break;
            ++ended[static_cast<int>(cycle_ending)];
            if (cycle_ending != Ending::returned || cycle.machine.machine_state != runnable_state) {
                break;
            }
        }
        close(cycle.peripherals.file.fd);
        close(plain.peripherals.file.fd);
        cycle.peripherals.file.fd = plain.peripherals.file.fd = -1;
        if (HasFailure()) break;
    }
    unlink(tape_name);
    // Every way of ending was met, so each was compared.
    EXPECT_GT(ended[static_cast<int>(Ending::returned)], 0);
    EXPECT_GT(ended[static_cast<int>(Ending::fatal)], 0);
    EXPECT_GT(ended[static_cast<int>(Ending::trouble)], 0);
}

}  // namespace
