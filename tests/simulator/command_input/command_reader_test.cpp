// The command reader's scanning routines, each run on a real command file.
#include "command_input/command_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_input/keyboard_source.h"
#include "run_signals.h"
#include "simulator_test_support.h"
#include "test_machine.h"

namespace {

// The text written to the console each time interactive mode reads a fresh line; tests expect one
// copy of it for each line read.
const std::string prompt = "Quenmark-NT-R: What Next?\n";

// Joins `times` copies of `text`; a count of zero or less gives the empty string.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// A look never moves the reader, so two looks in a row give the same character. A column of -1
// means no line is held, both before the first read and after a line end has been passed, so the
// next look fetches a line.
TEST(CommandReader, LooksWithoutConsumingAndPassesLineByLine) {
    auto state = state_new();
    CommandFile file(*state, "AB\nC\n");
    EXPECT_EQ(state->console.input_column, -1);
    EXPECT_EQ(character_look(*state), 'A');
    EXPECT_EQ(character_look(*state), 'A');
    character_get(*state);
    EXPECT_EQ(character_look(*state), 'B');
    character_get(*state);
    EXPECT_EQ(character_look(*state), line_end_code);
    character_get(*state);
    EXPECT_EQ(state->console.input_column, -1);  // the next look reads the next line
    EXPECT_EQ(character_look(*state), 'C');
    EXPECT_EQ(console_text(*state), "");  // no prompt in batch mode
}

// The empty file looks like the end marker at once. Getting past that marker throws, puts the
// console back into batch mode and reports the read beyond the file. No prompt appears, because
// the get reads no new line.
TEST(CommandReader, EndOfInputIsMarkedAndPassingItEndsTheRun) {
    auto state = state_new();
    CommandFile file(*state, "");
    EXPECT_EQ(character_look(*state), end_of_input_code);
    state->console.batch_mode_rather_than_interactive = false;
    EXPECT_THROW(character_get(*state), FATAL_EXCEPTION);
    EXPECT_TRUE(state->console.batch_mode_rather_than_interactive);
    EXPECT_EQ(console_text(*state), "Quenmark-NT-R: Read Beyond File\n");
}

// The end marker comes straight after the last character, with no line end code before it.
TEST(CommandReader, LastLineWithoutLineFeedEndsWithTheEndMarker) {
    auto state = state_new();
    CommandFile file(*state, "QUIT");
    EXPECT_TRUE(string_match(*state, "QUIT"));
    EXPECT_EQ(character_look(*state), end_of_input_code);
}

// A byte of value 20 inside a line reads as the end of input, so the QUIT after it is never
// reached.
TEST(CommandReader, CodeTwentyInsideALineIsTheEndOfInput) {
    auto state = state_new();
    CommandFile file(*state, std::string("A\x14QUIT\n"));
    character_get(*state);
    EXPECT_EQ(character_look(*state), end_of_input_code);
    EXPECT_THROW(character_get(*state), FATAL_EXCEPTION);
    EXPECT_EQ(console_text(*state), "Quenmark-NT-R: Read Beyond File\n");
}

// A return is dropped only when the line feed follows it directly. The one after A is kept, and
// the line holding just "\r\n" reads as a bare line end.
TEST(CommandReader, CarriageReturnOnlyBeforeTheLineFeedIsDropped) {
    auto state = state_new();
    CommandFile file(*state, "A\rB\r\n\r\n");
    EXPECT_EQ(character_look(*state), 'A');
    character_get(*state);
    EXPECT_EQ(character_look(*state), '\r');
    character_get(*state);
    EXPECT_EQ(character_look(*state), 'B');
    character_get(*state);
    EXPECT_EQ(character_look(*state), line_end_code);
    character_get(*state);
    EXPECT_EQ(character_look(*state), line_end_code);  // a line holding only the return
    character_get(*state);
    EXPECT_EQ(character_look(*state), end_of_input_code);
}

// The byte comes back as 233 rather than -23, so characters are read as unsigned.
TEST(CommandReader, CharactersAboveCode127AreKept) {
    auto state = state_new();
    CommandFile file(*state, "\xE9\n");
    EXPECT_EQ(character_look(*state), 0xE9);
}

// ASSERT ends the loop at the first wrong position instead of reporting up to 100,000 failures.
TEST(CommandReader, LongLineIsReadWhole) {
    auto state = state_new();
    CommandFile file(*state, std::string(100000, 'A') + "B\nC\n");
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(character_look(*state), 'A') << "position " << i;
        character_get(*state);
    }
    EXPECT_EQ(character_look(*state), 'B');
    character_get(*state);
    EXPECT_EQ(character_look(*state), line_end_code);
    character_get(*state);
    EXPECT_EQ(character_look(*state), 'C');
}

TEST(CommandReader, CharacterMatchConsumesOnlyWhatMatches) {
    auto state = state_new();
    CommandFile file(*state, "^5\n");
    EXPECT_FALSE(character_match(*state, '*'));
    EXPECT_TRUE(character_match(*state, '^'));
    EXPECT_EQ(character_look(*state), '5');
}

// Each input leaves the line end behind, so all four letters were taken whatever their case.
TEST(StringMatch, AcceptsEachLetterInUpperOrLowerCase) {
    for (const char* input : {"KEYB\n", "keyb\n", "KeyB\n", "kEYb\n"}) {
        SCOPED_TRACE(input);
        auto state = state_new();
        CommandFile file(*state, input);
        EXPECT_TRUE(string_match(*state, "KEYB"));
        EXPECT_EQ(character_look(*state), line_end_code);
    }
}

// Worked example: '1' is 49 and 49 + 32 = 81, 'Q'; '0' is 48, giving 80, 'P'; '2' is 50, giving
// 82, 'R'. So "QPR" matches "102".
TEST(StringMatch, DigitsOfAWordAlsoMatchTheLettersThirtyTwoAbove) {
    auto state = state_new();
    CommandFile file(*state, "DUMPQPR\n");
    EXPECT_TRUE(string_match(*state, "DUMP102"));
    EXPECT_EQ(character_look(*state), line_end_code);
}

TEST(StringMatch, NeedsNoDelimiterAfterTheWord) {
    auto state = state_new();
    CommandFile file(*state, "KEYBOARD\n");
    EXPECT_TRUE(string_match(*state, "KEYB"));
    EXPECT_EQ(character_look(*state), 'O');
}

// After any failure, input_column is back at the count passed before the try, and the first
// character looked at is left. For "XKEYX" with one passed, K, E and Y match, X fails, and the
// column returns to 1 with 'K' next.
TEST(StringMatch, FailureConsumesNothing) {
    struct Case {
        const char* input;
        int passed_before;  // characters passed before the match is tried
        const char* word;
        char left;
    };
    const Case cases[] = {
        {"ELSE\n", 0, "EIN", 'E'},    // fails on the second letter of a fresh line
        {"GOTO\n", 0, "QUIT", 'G'},   // fails on the first letter
        {"XKEYX\n", 1, "KEYB", 'K'},  // backs up to the middle of a line
        {"TROFF\n", 0, "TRACE", 'T'}, {"BROFF\n", 0, "BREAK", 'B'},
        {"KEY\n", 0, "KEYB", 'K'},  // the line ends inside the word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.word << " against " << c.input);
        auto state = state_new();
        CommandFile file(*state, c.input);
        for (int i = 0; i < c.passed_before; ++i) character_get(*state);
        EXPECT_FALSE(string_match(*state, c.word));
        EXPECT_EQ(state->console.input_column, c.passed_before);
        EXPECT_EQ(character_look(*state), c.left);
    }
}

// Three matches are tried against one line but only one prompt is written: a failed match that
// fetched the line does not fetch it again.
TEST(StringMatch, FailedMatchOnAFreshLineKeepsTheLineWithoutAnotherPrompt) {
    auto state = state_new();
    state->console.batch_mode_rather_than_interactive = false;
    CommandFile file(*state, "ELSE\nNEXT\n");
    EXPECT_FALSE(string_match(*state, "EIN"));
    EXPECT_FALSE(string_match(*state, "EXIT"));
    EXPECT_TRUE(string_match(*state, "ELSE"));
    EXPECT_EQ(console_text(*state), prompt);
}

// Each case gives the value and the character the number stops at, and nothing goes to the
// console. 777777 in base 8 is 8^6 - 1 = 262143. 4294967297 is 2^32 + 1 and wraps to 1. 2147483648
// is 2^31 and becomes the lowest 32-bit value.
TEST(NaturalGet, ReadsDigitsOfTheBaseAndStopsAtTheFirstOther) {
    struct Case {
        const char* input;
        int base;
        std::int32_t value;
        int left;
    };
    const Case cases[] = {
        {"12AB\n", 10, 12, 'A'},
        {"19\n", 8, 1, '9'},  // 8 and 9 end an octal number
        {"777777\n", 8, 262143, line_end_code},
        {"0042 7\n", 10, 42, ' '},
        {"65536\n", 10, 65536, line_end_code},
        {"4294967297\n", 10, 1, line_end_code},  // 32-bit arithmetic wraps round
        {"2147483648\n", 10, -2147483647 - 1, line_end_code},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto state = state_new();
        CommandFile file(*state, c.input);
        EXPECT_EQ(natural_get(*state, c.base), c.value);
        EXPECT_EQ(character_look(*state), c.left);
        EXPECT_EQ(console_text(*state), "");
    }
}

// With no digit, a batch run ends with Bad Parameter. An interactive run reports it after the
// prompt, returns 0 and consumes nothing.
TEST(NaturalGet, MissingDigitsAreABadParameter) {
    auto batch = state_new();
    CommandFile batch_file(*batch, "X\n");
    EXPECT_THROW(natural_get(*batch, 10), FATAL_EXCEPTION);
    EXPECT_EQ(console_text(*batch), "Quenmark-NT-R: Bad Parameter\n");

    auto interactive = state_new();
    interactive->console.batch_mode_rather_than_interactive = false;
    CommandFile interactive_file(*interactive, "X\n");
    EXPECT_EQ(natural_get(*interactive, 10), 0);
    EXPECT_EQ(character_look(*interactive), 'X');
    EXPECT_EQ(console_text(*interactive), prompt + "Quenmark-NT-R: Bad Parameter\n");

    // No sign and no blank is taken before the first digit.
    for (const char* input : {"-5\n", " 5\n", "+5\n"}) {
        SCOPED_TRACE(input);
        auto state = state_new();
        state->console.batch_mode_rather_than_interactive = false;
        CommandFile file(*state, input);
        EXPECT_EQ(natural_get(*state, 10), 0);
        EXPECT_EQ(character_look(*state), input[0]);
    }
}

// In batch mode the blanks, tab and two empty lines before 42 are skipped without any prompt, and
// the blank between 42 and 7 is skipped too.
TEST(ParameterGet, SkipsBlanksControlCharactersAndLineEnds) {
    auto state = state_new();
    CommandFile file(*state, " \t  \n\n  42 7\n");
    EXPECT_EQ(parameter_get(*state), 42);
    EXPECT_EQ(parameter_get(*state), 7);
    EXPECT_EQ(console_text(*state), "");
}

// The blank line and the line holding 42 are two reads, so two prompts.
TEST(ParameterGet, PromptsForEveryLineItReadsInInteractiveMode) {
    auto state = state_new();
    state->console.batch_mode_rather_than_interactive = false;
    CommandFile file(*state, "   \n  42\n");
    EXPECT_EQ(parameter_get(*state), 42);
    EXPECT_EQ(console_text(*state), repeated(prompt, 2));
}

// Only blanks come before the end marker, so the search for a digit runs past the file.
TEST(ParameterGet, EndOfInputBeforeTheNumberEndsTheRun) {
    auto state = state_new();
    CommandFile file(*state, "   \n");
    EXPECT_THROW(parameter_get(*state), FATAL_EXCEPTION);
    EXPECT_EQ(console_text(*state), "Quenmark-NT-R: Read Beyond File\n");
}

// The caller takes the opening parenthesis. ignore_comments then follows the nesting across the
// lines and stops just after the parenthesis that closes the outer comment.
TEST(IgnoreComments, SkipsNestedCommentsOverSeveralLines) {
    auto state = state_new();
    CommandFile file(*state,
                     "(outer (nested\n"
                     "still nested) outer again\n"
                     "(another)\n"
                     "end)X\n");
    ASSERT_TRUE(character_match(*state, '('));
    ignore_comments(*state);
    EXPECT_EQ(character_look(*state), 'X');
}

// The line leaves one level open, so a second read is needed and finds the end.
TEST(IgnoreComments, UnclosedCommentReadsBeyondTheFile) {
    auto state = state_new();
    state->console.batch_mode_rather_than_interactive = false;
    CommandFile file(*state, "(never (closed)\n");
    ASSERT_TRUE(character_match(*state, '('));
    EXPECT_THROW(ignore_comments(*state), FATAL_EXCEPTION);
    // The read that finds nothing left is prompted for like any other.
    EXPECT_EQ(console_text(*state), repeated(prompt, 2) + "Quenmark-NT-R: Read Beyond File\n");
}

// The parenthesis taken by character_match is the first of the 100,000. The 100,000 closing ones
// end the comment, so the final one is not consumed.
TEST(IgnoreComments, DeepNestingIsSkipped) {
    auto state = state_new();
    CommandFile file(*state, std::string(100000, '(') + std::string(100000, ')') + ")X\n");
    ASSERT_TRUE(character_match(*state, '('));
    ignore_comments(*state);
    EXPECT_EQ(character_look(*state), ')');  // one closing parenthesis too many is left
}

// The keyboard gives lines without line ends. The empty line reads as a bare line end, and the
// return at the end of "C\r" is dropped. Four reads are made, and the fourth finds no line.
TEST(KeyboardSource, LinesArriveAsFromStandardInputOnceTheConsoleIsWrittenOut) {
    TestMachine t;
    SimulatorState& state = t.state();
    LinesKeyboard keyboard({"AB", "", "C\r"}, &state);
    state.console.keyboard = &keyboard;
    state.console.batch_mode_rather_than_interactive = false;
    command_input_select(state, CommandInput::keyboard);
    string_put(state, "before");
    const int expected[] = {'A', 'B', line_end_code, line_end_code, 'C', line_end_code};
    for (const int c : expected) {
        ASSERT_EQ(character_look(state), c);
        character_get(state);
    }
    EXPECT_EQ(character_look(state), end_of_input_code);
    EXPECT_THROW(character_get(state), FATAL_EXCEPTION);
    // Each prompt is on the console before the operator is asked for the line.
    EXPECT_EQ(keyboard.unwritten, (std::vector<std::size_t>{0, 0, 0, 0}));
    // The console shows a line end after the unfinished "before" ahead of the first prompt.
    EXPECT_EQ(t.output(), "before\n" + repeated(prompt, 4) + "Quenmark-NT-R: Read Beyond File\n");
    EXPECT_EQ(state.console.lines_read[static_cast<int>(CommandInput::keyboard)], 4);
}

// A line of exactly longest_command_line bytes is accepted. The next line, one byte longer, ends
// the run at the look that fetches it.
TEST(KeyboardSource, LineLongerThanTheLongestEndsTheRun) {
    TestMachine t;
    SimulatorState& state = t.state();
    LinesKeyboard keyboard(
        {std::string(longest_command_line, 'A'), std::string(longest_command_line + 1, 'B')},
        &state);
    state.console.keyboard = &keyboard;
    command_input_select(state, CommandInput::keyboard);
    EXPECT_EQ(character_look(state), 'A');
    // Moving the column to the line's length skips past the long line without a million separate
    // gets.
    state.console.input_column = static_cast<std::int32_t>(longest_command_line);
    EXPECT_EQ(character_look(state), line_end_code);
    character_get(state);
    EXPECT_THROW(character_look(state), FATAL_EXCEPTION);
    // rfind from position 0 checks only that the failure text starts with the source, line number
    // and limit. The substr in the message keeps a failing report short.
    EXPECT_EQ(state.ending.failure.rfind("keyboard:2: a line longer than 1048576 bytes", 0), 0u)
        << state.ending.failure.substr(0, 80);
}

}  // namespace
