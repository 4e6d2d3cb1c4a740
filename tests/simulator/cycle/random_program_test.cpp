// Random programs run by the execution cycle and, side by side, by a plain loop of the cycle's
// steps over the literal machine: both must end in the same state with the same console output
// and the same punched tape. The cycle keeps its registers in locals, counts down to the window
// service, tests only the checks an instruction can need and carries out outputs in its loop;
// the plain loop does every step of every instruction as written, and prints a character at a
// time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "cycle/cycle.h"
#include "devices/peripherals.h"
#include "devices/plotter.h"
#include "fixture.h"
#include "literal_machine.h"
#include "machine/machine.h"
#include "output/console.h"
#include "run_signals.h"
#include "test_machine.h"

namespace {

CalendarTime noon() { return {1796212800, 0}; }

// What the plain loop met among the outputs, so that a test can tell that each case was compared.
struct OutputsMet {
    int sink = 0, binary = 0, binary_new_lines = 0, legible = 0, punched = 0, printed = 0,
        parity_errors = 0, plotter = 0, line_breaks = 0, buffer_full = 0;
};

// An output instruction (reduced address 4096 to 8191, not 7168) as it reads, a character at a
// time; bytes for an open punch go to `punched`.
void literal_output(SimulatorState& state, bool punch_open, std::string& punched, OutputsMet& met) {
    PeripheralState& peripherals = state.peripherals;
    const ConsoleWriter& writer = state.console.writer;
    if (peripherals.output_mode != sink_mode && writer.used + 16 > ConsoleWriter::capacity) {
        ++met.buffer_full;
    }
    const int address = state.machine.operand_address;
    peripherals.peripheral_data = state.machine.accumulator & 255;
    int data = peripherals.peripheral_data;
    switch (peripherals.output_mode) {
        case sink_mode:
            ++met.sink;
            break;
        case binary_mode:
            ++met.binary;
            if (state.console.output_column > 60) {
                ++met.binary_new_lines;
                character_put(state, '\n');
            } else if (state.console.output_column != 0) {
                character_put(state, ' ');
            }
            natural_put(state, data);
            break;
        case legible_mode:
            ++met.legible;
            ensure_new_line(state);
            for (int i = 1; i <= 8; ++i) {
                character_put(state, data > 127 ? 'O' : '.');
                if (i == 5) character_put(state, 'o');
                data = (data * 2) % 256;
            }
            ensure_new_line(state);
            break;
        case ascii_mode: {
            if (address == 4865 || address == 4866 || address == 4864) {
                ++met.plotter;
                plotter_output(state, address);
            } else if (address == 6144 && punch_open) {
                ++met.punched;
                peripherals.byte = static_cast<std::uint8_t>(data);
                punched.push_back(static_cast<char>(data));
            } else {
                int ones = 0;
                for (int copy = data; copy > 0; copy /= 2) ones += copy % 2;
                if (ones % 2 == 1) {
                    ++met.parity_errors;
                    error_put(state, "Parity Error");
                }
                peripherals.peripheral_data &= 127;
                const int code = peripherals.peripheral_data;
                if (code != 0 && code != 13 && code != 127) {
                    ++met.printed;
                    if (code != '\n' && writer.line_length > 0 &&
                        writer.stream_column >= writer.line_length) {
                        ++met.line_breaks;
                    }
                    character_put(state, static_cast<char>(code));
                }
            }
            break;
        }
    }
}

// The cycle, one step after another, on the record, until it returns to the commands.
bool plain_steps(SimulatorState& state, bool punch_open, std::string& punched, OutputsMet& met) {
    MachineState& machine = state.machine;
    for (;;) {
        ++state.instcount;
        if (state.instcount % 1000 == 0) plot_window_service(state);
        if (literal_step(machine)) {
            machine.operand_address &= 8191;
            if (machine.operand_address >= 4096 && machine.operand_address != 7168) {
                literal_output(state, punch_open, punched, met);
            } else if (perform_input_output(state)) {
                return true;
            }
        }
        if (state.console.tracing_on) {
            information_put(state, machine.old_sequence_control_register, true);
        }
        const std::int32_t scr = machine.sequence_control_register;
        if (scr == machine.old_sequence_control_register || scr == 7943) {
            if (library_feed_check(state) == FeedOutcome::stops) return true;
        } else if (scr == state.console.breakpoint_address) {
            message_put(state, "Hit Breakpoint");
            return true;
        }
    }
}

// The plain steps as `execute` runs the cycle: while they run, a failure is placed at the
// instruction.
void plain_cycle(SimulatorState& state, bool punch_open, std::string& punched, OutputsMet& met) {
    state.executing = true;
    plain_steps(state, punch_open, punched, met);
    state.executing = false;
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
    EXPECT_EQ(cycle.peripherals.peripheral_data, plain.peripherals.peripheral_data);
    EXPECT_EQ(cycle.peripherals.byte, plain.peripherals.byte);
    EXPECT_EQ(cycle.console.output_column, plain.console.output_column);
    EXPECT_EQ(cycle.console.writer.stream_column, plain.console.writer.stream_column);
    EXPECT_EQ(cycle.ending.failure, plain.ending.failure);
    for (int address = 0; address < 65536; ++address) {
        if (c.memory[address] != p.memory[address]) {
            ADD_FAILURE() << "word " << address << ": " << c.memory[address] << " against "
                          << p.memory[address];
            break;
        }
    }
}

// Runs both machines, each reading the tape `tape_name` through a handle of its own, until the
// end of the run, a stop or a wait, again after a breakpoint (at most four runs), and compares
// them after each run; counts how each run ended.
void runs_compare(TestMachine& cycle_machine, TestMachine& plain_machine,
                  const std::string& tape_name, bool punch_open, std::string& punched,
                  OutputsMet& met, int (&ended)[3]) {
    SimulatorState& cycle = cycle_machine.state();
    SimulatorState& plain = plain_machine.state();
    cycle.peripherals.file.fd = open(tape_name.c_str(), O_RDONLY);
    plain.peripherals.file.fd = open(tape_name.c_str(), O_RDONLY);
    for (int go = 0; go < 4; ++go) {
        const Ending cycle_ending = ending_of([&] { execute(cycle); });
        const Ending plain_ending =
            ending_of([&] { plain_cycle(plain, punch_open, punched, met); });
        EXPECT_EQ(cycle_ending, plain_ending);
        same_state_expect(cycle, plain);
        EXPECT_EQ(cycle_machine.output(), plain_machine.output());
        if (testing::Test::HasFailure()) break;
        ++ended[static_cast<int>(cycle_ending)];
        if (cycle_ending != Ending::returned || cycle.machine.machine_state != runnable_state) {
            break;
        }
    }
    close(cycle.peripherals.file.fd);
    close(plain.peripherals.file.fd);
    cycle.peripherals.file.fd = plain.peripherals.file.fd = -1;
}

// 8192 random rows into the file `name`.
void random_tape_write(const std::string& name, std::mt19937& random) {
    std::string rows(8192, '\0');
    for (char& row : rows) row = static_cast<char>(random() & 255);
    fixture::file_write(name, rows);
}

TEST(RandomPrograms, CycleEndsAsThePlainStepsDo) {
    // A tape of random rows, read by both machines through their own handles.
    fixture::ScratchDirectory directory;
    const std::string tape_name = (directory.path() / "reader.tape").string();
    std::mt19937 random(1949);
    random_tape_write(tape_name, random);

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
        prepare_to_jump(cycle, start);
        prepare_to_jump(plain, start);

        std::string punched;  // no punch file is open
        OutputsMet met;
        runs_compare(cycle_machine, plain_machine, tape_name, false, punched, met, ended);
        if (HasFailure()) break;
    }
    // Every way of ending was met, so each was compared.
    EXPECT_GT(ended[static_cast<int>(Ending::returned)], 0);
    EXPECT_GT(ended[static_cast<int>(Ending::fatal)], 0);
    EXPECT_GT(ended[static_cast<int>(Ending::trouble)], 0);
}

TEST(RandomPrograms, OutputsInTheLoopPrintAsCharacterByCharacter) {
    // Programs of which a third are outputs, in every form, to the teleprinter, the punch, the
    // plotter and elsewhere, among reads, level switches and time stamps, traced or not; batch
    // runs end at a character of odd parity, interactive ones report it and print. Some start
    // with the console's buffer or the punch's nearly full, and on a console line that the
    // stream has already broken, so that the cycle meets the full buffers and the 72-column
    // break of the line in its loop.
    fixture::ScratchDirectory directory;
    const std::string tape_name = (directory.path() / "reader.tape").string();
    const std::string punch_name = (directory.path() / "punch.tape").string();
    std::mt19937 random(1960);
    random_tape_write(tape_name, random);
    // Outputs from each eighth of the addresses 4096 to 8191 (the cycle dispatches on the top
    // three bits), the plotter's, the level switch's and reads'.
    const int devices[] = {4096, 4100, 5000, 6143, 6144, 6144, 6144, 7167, 7169,
                           8191, 4864, 4865, 4866, 7168, 123,  2048, 4095};
    constexpr unsigned device_count = sizeof devices / sizeof devices[0];
    const input_output_modes modes[] = {ascii_mode, ascii_mode, binary_mode, legible_mode,
                                        sink_mode};

    OutputsMet met;
    int ended[3] = {0, 0, 0};
    int punch_flushes = 0;  // runs that filled the punch's buffer
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        TestMachine cycle_machine, plain_machine;
        SimulatorState& cycle = cycle_machine.state();
        SimulatorState& plain = plain_machine.state();
        const int kind = trial % 4;  // 1: B-modified outputs, 2: breakpoint, 3: traced
        for (int address = 0; address < 16384; ++address) {
            Word word = static_cast<Word>(random() & 262143);
            if (random() % 3 == 0) {
                word =
                    (kind == 1 ? word & 131072 : 0) + 15 * 8192 + devices[random() % device_count];
            } else if ((word >> 13 & 15) == 15) {
                word ^= 1 << 13;
            }
            cycle.machine.memory[address] = word;
        }
        cycle.machine.memory[1] = static_cast<Word>(random() % 4);
        cycle.machine.accumulator = static_cast<Word>(random() & 262143);
        cycle.instcount = random() % 3000;
        cycle.console.tracing_on = kind == 3;
        const int start = static_cast<int>(random() % 200);
        if (kind == 2)
            cycle.console.breakpoint_address = start + 1 + static_cast<int>(random() % 3);
        cycle.console.batch_mode_rather_than_interactive = random() % 4 == 0;
        cycle.peripherals.output_mode = modes[random() % 5];
        const bool punch_open = random() % 2 == 0;
        const bool full_buffers = random() % 2 == 0;
        // Around the binary form's column 60 and the stream's 72, and twice round the stream.
        const int partial_lines[] = {0, 1, 59, 60, 61, 64, 70, 71, 72, 72, 73, 143, 144, 144};
        const int partial_line = partial_lines[random() % 14];
        const std::size_t console_fill = ConsoleWriter::capacity - 20 - random() % 200;
        const std::size_t punch_fill = sizeof cycle.peripherals.tape.buffer - random() % 20;

        plain.machine = cycle.machine;
        plain.instcount = cycle.instcount;
        plain.console.tracing_on = cycle.console.tracing_on;
        plain.console.breakpoint_address = cycle.console.breakpoint_address;
        plain.console.batch_mode_rather_than_interactive =
            cycle.console.batch_mode_rather_than_interactive;
        plain.peripherals.output_mode = cycle.peripherals.output_mode;
        std::string punched;
        for (SimulatorState* state : {&cycle, &plain}) {
            plot_closed_by_operator(*state);
            state->clock = noon;
            console_set_line_length(*state, 72);
            if (full_buffers) {
                while (state->console.writer.used < console_fill) string_put(*state, "filler\n");
            }
            string_put(*state, std::string(static_cast<std::size_t>(partial_line), '-'));
            prepare_to_jump(*state, start);
        }
        if (punch_open) {
            cycle.peripherals.tape.fd =
                open(punch_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(cycle.peripherals.tape.fd, 0);
            if (full_buffers) {
                std::memset(cycle.peripherals.tape.buffer, 'P', punch_fill);
                cycle.peripherals.tape.end = punch_fill;
                punched.assign(punch_fill, 'P');
            }
        }

        runs_compare(cycle_machine, plain_machine, tape_name, punch_open, punched, met, ended);
        if (punch_open) {
            punch_flush(cycle);
            close(cycle.peripherals.tape.fd);
            cycle.peripherals.tape.fd = -1;
            EXPECT_EQ(fixture::file_read(punch_name), punched);
            if (full_buffers && punched.size() > sizeof cycle.peripherals.tape.buffer) {
                ++punch_flushes;
            }
        }
        if (HasFailure()) break;
    }
    // Every case was met, so each was compared.
    EXPECT_GT(ended[static_cast<int>(Ending::returned)], 0);
    EXPECT_GT(ended[static_cast<int>(Ending::fatal)], 0);
    for (const int count :
         {met.sink, met.binary, met.binary_new_lines, met.legible, met.punched, met.printed,
          met.parity_errors, met.plotter, met.line_breaks, met.buffer_full}) {
        EXPECT_GT(count, 0);
    }
}

}  // namespace
