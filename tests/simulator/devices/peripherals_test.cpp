// The reader, the output forms and the file-name reading, driven in-process on a fresh state.
#include "devices/peripherals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "run_signals.h"
#include "fixture.h"
#include "simulator_test_support.h"

namespace {

// A tape file with the given bytes, loaded straight into the reader.
class LoadedTape {
   public:
    LoadedTape(SimulatorState& state, const std::string& bytes) : state_(state) {
        const auto path = directory_.path() / "reader.tape";
        fixture::file_write(path, bytes);
        state.peripherals.file.fd = ::open(path.c_str(), O_RDONLY);
    }
    ~LoadedTape() {
        if (state_.peripherals.file.fd >= 0) ::close(state_.peripherals.file.fd);
        state_.peripherals.file.fd = -1;
    }
    LoadedTape(const LoadedTape&) = delete;
    LoadedTape& operator=(const LoadedTape&) = delete;

   private:
    fixture::ScratchDirectory directory_;
    SimulatorState& state_;
};

// A read instruction at word 100 that the fetch has just taken: the SCR is already past it.
void read_instruction_fetched(SimulatorState& state, int address) {
    state.machine.old_sequence_control_register = 100;
    state.machine.sequence_control_register = 101;
    state.machine.operand_address = address;
}

TEST(OddParity, CountsTheOneBitsOfPositiveValues) {
    struct Case {
        std::int32_t data;
        bool odd;
    };
    // clang-format off
    const Case cases[] = {
        {0, false}, {1, true}, {3, false}, {7, true}, {65, false}, {67, true},
        {138, true}, {195, false}, {255, false}, {256, true}, {382, true}, {383, false},
        {-1, false}, {-3, false},  // negative values are never odd
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        auto state = state_new();
        state->peripherals.peripheral_data = c.data;
        EXPECT_EQ(odd_parity(*state), c.odd);
    }
}

TEST(Reader, ShiftsTheTapeByteIntoTheAccumulator) {
    struct Case {
        Word a;
        int byte;
        int address;  // the operand address as the fetch formed it
        Word result;
    };
    // clang-format off
    const Case cases[] = {
        {0,      200, 2048,  200},
        {2,      255, 0,     511},     // A even: all eight bits
        {3,      200, 4095,  456},     // A odd: bit 7 of the byte is dropped
        {1,      255, 2048,  255},
        {262143, 0,   2048,  262016},  // the top seven bits of A are lost
        {131072, 5,   10240, 5},       // 10240 is 2048 in module 1
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A = " << c.a << ", byte " << c.byte);
        auto state = state_new();
        LoadedTape tape(*state, std::string(1, static_cast<char>(c.byte)));
        state->machine.machine_state = runnable_state;
        state->machine.accumulator = c.a;
        read_instruction_fetched(*state, c.address);
        EXPECT_FALSE(perform_input_output(*state));
        EXPECT_EQ(state->machine.accumulator, c.result);
        EXPECT_EQ(state->machine.sequence_control_register, 101);
        EXPECT_EQ(state->machine.machine_state, runnable_state);
    }
}

TEST(Reader, WaitsAtTheReadInstructionWhenTheTapeIsEmptyOrEnded) {
    for (const std::string bytes : {"", "\x07"}) {
        SCOPED_TRACE(bytes.size());
        auto state = state_new();
        LoadedTape tape(*state, bytes);
        state->machine.machine_state = runnable_state;
        state->machine.accumulator = 12345;
        read_instruction_fetched(*state, 2048);
        if (!bytes.empty()) {
            ASSERT_FALSE(perform_input_output(*state));
            EXPECT_EQ(state->machine.accumulator, (12345 * 128 + 7) & word_mask);
            read_instruction_fetched(*state, 2048);
        }
        const Word a = state->machine.accumulator;
        EXPECT_TRUE(perform_input_output(*state));
        EXPECT_EQ(state->machine.sequence_control_register, 100);
        EXPECT_EQ(state->machine.machine_state, input_hung_state);
        EXPECT_EQ(state->machine.accumulator, a);
        EXPECT_TRUE(state->peripherals.file.is_open()) << "an ended tape stays in the reader";
    }
}

TEST(Reader, WaitingReadTakesTheTypedDatum) {
    struct Case {
        Word a;
        std::int32_t datum;
        Word result;
    };
    // clang-format off
    const Case cases[] = {
        {0, 65,  65},
        {3, 200, 456},  // A odd: seven bits
        {0, 300, 44},   // a datum above 255 gives its low eight bits
        {1, 300, 172},  // ... or seven
        {0, 383, 127},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A = " << c.a << ", datum " << c.datum);
        auto state = state_new();
        state->machine.machine_state = input_hung_state;
        state->machine.accumulator = c.a;
        state->peripherals.peripheral_data = c.datum;
        read_instruction_fetched(*state, 2048);
        EXPECT_FALSE(perform_input_output(*state));
        EXPECT_EQ(state->machine.accumulator, c.result);
        EXPECT_EQ(state->machine.machine_state, runnable_state);
    }
}

TEST(Reader, TapeComesBeforeTheTypedDatum) {
    auto state = state_new();
    LoadedTape tape(*state, "\x05");
    state->machine.machine_state = input_hung_state;
    state->peripherals.peripheral_data = 9;
    read_instruction_fetched(*state, 2048);
    EXPECT_FALSE(perform_input_output(*state));
    EXPECT_EQ(state->machine.accumulator, 5);
}

TEST(BinaryOutput, StartsANewLineOnlyPastColumnSixty) {
    struct Case {
        int column;
        const char* text;
        int column_after;
    };
    // clang-format off
    const Case cases[] = {
        {0,  "200",   3},
        {5,  " 200",  9},
        {60, " 200",  64},
        {61, "\n200", 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        auto state = state_new();
        state->console.output_column = c.column;
        state->machine.accumulator = 256 + 200;  // only the low eight bits are shown
        state->machine.operand_address = 6144;
        EXPECT_FALSE(perform_input_output(*state));
        EXPECT_EQ(console_text(*state), c.text);
        EXPECT_EQ(state->console.output_column, c.column_after);
        EXPECT_EQ(state->machine.accumulator, 456);
    }
}

TEST(FileNames, AUsableNameHasAtMostSeventyNineCharacters) {
    // Both names lie in a folder that does not exist, so a name that is taken is reported.
    // Interactive mode keeps the report from ending the run; it prompts for the line.
    const std::string folder = "/nonexistent-quenmark-folder/";
    const std::string name79 = folder + std::string(79 - folder.size(), 'a');
    const std::string name80 = folder + std::string(80 - folder.size(), 'a');

    auto state = state_new();
    state->console.batch_mode_rather_than_interactive = false;
    CommandFile input(*state, "  " + name79 + "\n");
    ipraw_command(*state);
    EXPECT_EQ(console_text(*state),
              "Quenmark-NT-R: What Next?\n"
              "Quenmark-NT-R: File Not Found\n");
    EXPECT_EQ(state->console.input_buffer[state->console.input_column], '\n');

    auto state80 = state_new();
    state80->console.batch_mode_rather_than_interactive = false;
    CommandFile input80(*state80, " " + name80 + "QUIT\n");
    ipraw_command(*state80);
    EXPECT_EQ(console_text(*state80), "Quenmark-NT-R: What Next?\n")
        << "eighty characters are no name at all";
    EXPECT_EQ(state80->console.input_buffer.substr(state80->console.input_column), "QUIT\n")
        << "the eighty characters stay consumed";
}

TEST(FileNames, EndAtAnyCharacterUpToBlank) {
    // A tab ends the name as a blank does; with no name the reader is emptied and nothing said.
    auto state = state_new();
    state->console.batch_mode_rather_than_interactive = false;
    LoadedTape tape(*state, "\x05");
    CommandFile input(*state, "\t/nonexistent-quenmark-folder/a\n");
    ipraw_command(*state);
    EXPECT_EQ(console_text(*state), "Quenmark-NT-R: What Next?\n");
    EXPECT_FALSE(state->peripherals.file.is_open());
    EXPECT_EQ(state->console.input_buffer[state->console.input_column], '\t');
}

TEST(ReaderData, FailingDatumEndsABatchRun) {
    auto state = state_new();
    CommandFile input(*state, "7\n");
    EXPECT_THROW(reader_data_accept(*state), FATAL_EXCEPTION);
    EXPECT_EQ(console_text(*state), "Quenmark-NT-R: Character Ignored\n");
}

}  // namespace
