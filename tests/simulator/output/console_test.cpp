// The console output routines: columns, fields, messages, word values, the store display line
// and the stream's own 72-character break.
#include "output/console.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "run_signals.h"
#include "simulator_test_support.h"

namespace {

// A display line from its cells: each cell but the last is followed by blanks up to the next
// 15-column boundary (every cell used here is shorter than a field).
std::string line_of_fields(std::initializer_list<std::string> cells) {
    std::string line;
    std::size_t i = 0;
    for (const std::string& cell : cells) {
        line += cell;
        // Pads to the next multiple of 15. "(8180)" has 6 characters and gets 9 blanks, so the
        // next cell starts at column 15. The padding is never zero, which matches
        // ensure_new_field.
        if (++i < cells.size()) line.append(15 - line.size() % 15, ' ');
    }
    return line + "\n";
}

TEST(ConsoleOutput, CharacterPutCountsColumnsAndLineFeedResets) {
    // output_column counts characters since the last line feed written through these routines.
    auto state = state_new();
    string_put(*state, "abc");
    EXPECT_EQ(state->console.output_column, 3);
    character_put(*state, '\n');
    EXPECT_EQ(state->console.output_column, 0);
    ensure_new_line(*state);  // at column 0 it writes nothing
    EXPECT_EQ(console_text(*state), "abc\n");
}

// Each case expects 15 minus column modulo 15 blanks. Columns 0 and 15 give a whole field, and
// column 16 gives 16 modulo 15 equals 1, so 14 blanks to reach 30.
TEST(ConsoleOutput, EnsureNewFieldAlwaysWritesAtLeastOneBlank) {
    struct Case {
        int column;
        int blanks;
    };
    const Case cases[] = {
        {0, 15},   // from the start of a line a whole field of blanks
        {15, 15},  // at a boundary on to the next one, not none
        {14, 1},
        {16, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column);
        auto state = state_new();
        string_put(*state, std::string(static_cast<std::size_t>(c.column), 'x'));
        ensure_new_field(*state);
        EXPECT_EQ(console_text(*state), std::string(static_cast<std::size_t>(c.column), 'x') +
                                            std::string(static_cast<std::size_t>(c.blanks), ' '));
        // The column ends at the next multiple of 15 above the starting column.
        EXPECT_EQ(state->console.output_column, c.column + c.blanks);
    }
}

TEST(ConsoleOutput, MessageStartsOnAFreshLineAndEndsItsLine) {
    auto state = state_new();
    string_put(*state, "1234567");
    // At column 7, message_put first ends the open line, then writes the prefix, the text and a
    // closing line feed.
    message_put(*state, "Hello");
    EXPECT_EQ(console_text(*state), "1234567\nQuenmark-NT-R: Hello\n");
    EXPECT_EQ(state->console.output_column, 0);
    message_put(*state, "two\nlines");  // a line feed in the text starts a line without prefix
    // The second message follows directly, because the first left the column at 0.
    EXPECT_EQ(console_text(*state), "1234567\nQuenmark-NT-R: Hello\nQuenmark-NT-R: two\nlines\n");
}

// A fresh state is in batch mode, since error_put throws FATAL_EXCEPTION without the flag being
// set. The message is written in full before the throw.
TEST(ConsoleOutput, ErrorEndsTheRunOnlyInBatchMode) {
    auto state = state_new();
    EXPECT_THROW(error_put(*state, "Unknown Command"), FATAL_EXCEPTION);
    EXPECT_EQ(console_text(*state), "Quenmark-NT-R: Unknown Command\n");

    auto interactive = state_new();
    interactive->console.batch_mode_rather_than_interactive = false;
    EXPECT_NO_THROW(error_put(*interactive, "Unknown Command"));
    EXPECT_EQ(console_text(*interactive), "Quenmark-NT-R: Unknown Command\n");
}

// natural_put writes no sign and no padding, and 262144 shows that it is not limited to 18 bits.
TEST(ConsoleOutput, NaturalPutWritesPlainDecimal) {
    auto state = state_new();
    natural_put(*state, 0);
    character_put(*state, ' ');
    natural_put(*state, 1007);
    character_put(*state, ' ');
    natural_put(*state, 262144);
    EXPECT_EQ(console_text(*state), "0 1007 262144");
}

// The word is read as 18-bit two's complement: from 131072 up the value is item minus 262144, so
// 262141 shows as -3. After "abc", 12 blanks reach column 15. A non-blank name adds "name = "
// before the value.
TEST(ConsoleOutput, WordPutShowsTheSignedValueInTheNextField) {
    struct Case {
        char name;
        Word item;
        const char* shown;
    };
    const Case cases[] = {
        {' ', 131072, "-131072"},  // the sign bit alone is the most negative word
        {' ', 131071, "+131071"}, {' ', 262143, "-1"},     {' ', 0, "+0"},  // zero has a sign too
        {'A', 0, "A = +0"},       {'Q', 262141, "Q = -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        auto state = state_new();
        string_put(*state, "abc");
        word_put(*state, c.name, c.item);
        EXPECT_EQ(console_text(*state), std::string("abc") + std::string(12, ' ') + c.shown);
    }
}

// The five fields are address, instruction, signed value, octal after &, and six-bit groups after
// #. 262141 is the modifier bit 131072 plus 15 times 8192 plus 8189, hence "/15 8189;". 8200 is 8
// plus one 8192, hence "(8^1)".
TEST(StoreDisplay, LaysOutTheFiveFieldsOfEachLine) {
    struct Case {
        int address;
        Word word;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {8180, 262141, line_of_fields({"(8180)", "/15 8189;", "-3", "&777775", "#__]"})},
        {8181, 8180,   line_of_fields({"(8181)", "0 8180;", "+8180", "&017764", "#!_T"})},
        {8182, 40957,  line_of_fields({"(8182)", "4 8189;", "+40957", "&117775", "#)_]"})},
        {8200, 81921,  line_of_fields({"(8^1)", "10 1;", "+81921", "&240001", "#4 !"})},
        {16383, 0,     line_of_fields({"(8191^1)", "0 0;", "+0", "&000000", "#"})},
        // Six-bit groups of zero at the end are not shown.
        {5, 64,        line_of_fields({"(5)", "0 64;", "+64", "&000100", "# !"})},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.address);
        auto state = state_new();
        state->machine.memory[c.address] = c.word;
        information_put(*state, c.address, false);
        EXPECT_EQ(console_text(*state), c.expected);
        // The display line ends with its own line feed, so the column is back at 0.
        EXPECT_EQ(state->console.output_column, 0);
    }
}

// Pins the columns 0, 15, 30, 45 and 60 that line_of_fields derives, so that helper cannot hide a
// shared mistake.
TEST(StoreDisplay, FieldsStartAtExactColumns) {
    auto state = state_new();
    state->machine.memory[8180] = 262141;
    information_put(*state, 8180, false);
    EXPECT_EQ(console_text(*state),
              "(8180)         /15 8189;      -3             &777775        #__]\n");
}

// With the register flag set, the last three fields show A, Q and the word at b_register_address.
// By default that is word 1, holding 5 here, and 135 holds 0, so its instruction is "0 0;".
TEST(StoreDisplay, RegisterLineShowsAQAndTheBRegisterWord) {
    auto state = state_new();
    state->machine.accumulator = 262143;
    state->machine.q_register = 131072;
    state->machine.memory[1] = 5;
    information_put(*state, 135, true);
    EXPECT_EQ(console_text(*state),
              line_of_fields({"(135)", "0 0;", "A = -1", "Q = -131072", "B = +5"}));

    // After a level switch B is word 7.
    auto switched = state_new();
    switched->machine.b_register_address = 7;
    switched->machine.memory[7] = 9;
    switched->machine.memory[1] = 5;
    information_put(*switched, 0, true);
    EXPECT_EQ(console_text(*switched),
              line_of_fields({"(0)", "0 0;", "A = +0", "Q = +0", "B = +9"}));
}

TEST(StoreDisplay, StartsOnAFreshLine) {
    auto state = state_new();
    string_put(*state, "12");
    information_put(*state, 3, false);
    // Text left at column 2 gets a line feed before the display line.
    EXPECT_EQ(console_text(*state), "12\n" + line_of_fields({"(3)", "0 0;", "+0", "&000000", "#"}));
}

TEST(StoreDisplay, AddressOutsideTheLoadedStoreIsAnEmergencyStop) {
    // Addresses outside 0 to 16383 throw TROUBLE after the message is written, with the register
    // flag clear or set.
    for (int address : {16384, 65535, -1}) {
        SCOPED_TRACE(address);
        auto state = state_new();
        EXPECT_THROW(information_put(*state, address, false), TROUBLE);
        EXPECT_EQ(console_text(*state),
                  "Quenmark-NT-R: Adress not fitting 14 bits encountered! Dumping:\n");
    }
    auto tracing = state_new();
    EXPECT_THROW(information_put(*tracing, 16384, true), TROUBLE);
}

TEST(ConsoleStream, BreaksALineAfterTheSeventySecondCharacter) {
    auto state = state_new();
    // Line length 72 turns on the stream's own breaking.
    console_set_line_length(*state, 72);
    const std::string text = "Either ElliottIn.dat (Input File), one of the memory files";
    // The prefix is 15 characters, and 15 plus 58 gives 73, so the final "s" is the character that
    // goes past the break.
    ASSERT_EQ(text.size(), 58u);
    message_put(*state, text);
    EXPECT_EQ(console_text(*state),
              "Quenmark-NT-R: Either ElliottIn.dat (Input File), one of the memory file\ns\n");
}

// A line feed straight after the 72nd character ends that line; no extra break is added before it.
TEST(ConsoleStream, LineEndAtColumnSeventyTwoIsNotASecondBreak) {
    auto state = state_new();
    console_set_line_length(*state, 72);
    string_put(*state, std::string(72, 'x'));
    character_put(*state, '\n');
    string_put(*state, "y");
    EXPECT_EQ(console_text(*state), std::string(72, 'x') + "\ny");
}

TEST(ConsoleStream, BreakKeepsTheRoutinesColumnCounting) {
    auto state = state_new();
    console_set_line_length(*state, 72);
    string_put(*state, std::string(150, 'x'));
    // 150 characters split as 72 plus 72 plus 6.
    EXPECT_EQ(console_text(*state),
              std::string(72, 'x') + "\n" + std::string(72, 'x') + "\n" + std::string(6, 'x'));
    // The stream's breaks are not line ends of the routines: the count goes on across them.
    EXPECT_EQ(state->console.output_column, 150);
    // ensure_new_line goes by output_column, 150 and not 6, so it writes a line feed.
    ensure_new_line(*state);
    EXPECT_EQ(console_text(*state), std::string(72, 'x') + "\n" + std::string(72, 'x') + "\n" +
                                        std::string(6, 'x') + "\n");
}

TEST(ConsoleStream, NoBreakBeforeTheLineLengthIsSet) {
    auto state = state_new();
    // Before console_set_line_length is called, this 73-character line comes out unbroken.
    message_put(*state, "Either ElliottIn.dat (Input File), one of the memory files");
    EXPECT_EQ(console_text(*state),
              "Quenmark-NT-R: Either ElliottIn.dat (Input File), one of the memory files\n");
}

}  // namespace

namespace {

// Text written a piece at a time comes out exactly as the same text written a character at a
// time: the same breaks at the line length, the same columns afterwards.
TEST(ConsoleStream, TextInOnePieceBreaksAsCharacterByCharacter) {
    const std::string long_line(200, 'x');
    const std::string texts[] = {"", "A", long_line, "ab\ncd", long_line + "\n" + long_line,
                                 "\n\n", std::string(72, 'y') + "\nz", std::string(144, 'w')};
    // Leads of 71, 72 and 73 put the text just before, on and just after a break. stream_column,
    // the writer's own position, is checked apart from output_column, because the two differ once
    // breaks occur.
    for (const int line_length : {0, 5, 72}) {
        for (const int lead : {0, 3, 71, 72, 73}) {
            for (const std::string& text : texts) {
                SCOPED_TRACE(testing::Message() << "line length " << line_length << ", lead "
                                                << lead << ", text of " << text.size());
                auto whole = state_new();
                auto single = state_new();
                // Both states get the same line length and lead, so only the way the text is
                // written differs.
                for (auto* state : {whole.get(), single.get()}) {
                    console_set_line_length(*state, line_length);
                    for (int i = 0; i < lead; ++i) character_put(*state, '.');
                }
                string_put(*whole, text);
                for (char c : text) character_put(*single, c);
                EXPECT_EQ(console_text(*whole), console_text(*single));
                EXPECT_EQ(whole->console.output_column, single->console.output_column);
                EXPECT_EQ(whole->console.writer.stream_column,
                          single->console.writer.stream_column);
            }
        }
    }
}

}  // namespace
