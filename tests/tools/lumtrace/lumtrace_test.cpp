// Conversions through the library: tapes punched by the tests, text expected line by line.
#include "lumtrace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tape_folder.h"

namespace {

// Holds everything one call of lumtrace_run left behind: its return value and all it wrote to each
// stream, so a test compares each as one whole string.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// A tape, the text it converts to after its header line, and the run's counts.
struct Case {
    // Label passed to SCOPED_TRACE, needed because every case writes a tape with the same name.
    const char* what;
    Rows tape;
    // Expected output after the header line, so for an accepted tape it begins with the code line;
    // the summary lines are added from counts.
    std::string text;
    // In the order ignored files, scanned files, parity errors, other problems, the order summary
    // prints them in.
    Counts counts;
};

// One accepted file with nothing wrong: no ignored file, one scanned, no parity error, no other
// problem.
const Counts one_clean_file = {0, 1, 0, 0};

// Built on TapeFolder, so each test runs inside a scratch folder and the tapes it writes are found
// by the bare names on the name list.
class Conversion : public TapeFolder {
   protected:
    // Drives the library through in-memory streams instead of the built program, feeding the names
    // exactly as they would arrive on standard input.
    static RunResult run(const std::string& names) {
        std::istringstream in(names);
        std::ostringstream out;
        std::ostringstream err;
        const int status = lumtrace_run(in, out, err);
        return {status, out.str(), err.str()};
    }

    // Each tape alone in a run of its own.
    static void expect_conversions(const std::vector<Case>& cases) {
        // Every case is a run of its own, so counts and decoding state from one case cannot reach
        // the next, and the single name t.tap keeps each header the same.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Overwrites the tape left by the previous case.
            tape_write("t.tap", c.tape);
            const RunResult result = run("t.tap\n");
            // Compared as one string, so any missing or extra line break around an annotation
            // fails the case.
            EXPECT_EQ(result.out, header("t.tap") + c.text + summary(c.counts));
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.status, 0);
        }
    }
};

// The first row that is neither blank (0) nor fully punched (255) picks the code. In 920 that row
// is 18, the line feed: code 2 plus the parity hole 16. In 903 it is 141, carriage return 13 plus
// 128, or 10, the line feed. The rows 7 and 2 have an odd count of holes. 65 is a letter and 20 is
// the halt code. Each of these ends the file as ignored, with no scan counted.
TEST_F(Conversion, FirstSignificantRowDecidesTheCode) {
    expect_conversions({
        {"920 tape after blank rows; its line feed is text too",
         {0, 0, 18, 65, 156},
         flexowriter_line + "\nA<! Halt Code !>\n",
         one_clean_file},
        {"903 tape starting with carriage return, which writes nothing",
         {141, 72, 201, 20},
         teletype_line + "HI<! Halt Code !>\n",
         one_clean_file},
        {"903 tape starting with line feed",
         {10, 65, 20},
         teletype_line + "\nA<! Halt Code !>\n",
         one_clean_file},
        {"fully punched rows are skipped like blank ones",
         {255, 0, 255, 141, 255, 65, 20},
         teletype_line + "A<! Halt Code !>\n",
         one_clean_file},
        {"a letter rejects the file and nothing after it is read",
         {65, 18, 65, 7, 156},
         "<! First Character Not CR or LF !>\n",
         {1, 0, 0, 0}},
        {"a first row with odd parity rejects the file without a parity error",
         {7, 10, 20},
         "<! First Character Not CR or LF !>\n",
         {1, 0, 0, 0}},
        {"a 920 line feed without its parity hole is not a first row",
         {0, 255, 2, 65, 156},
         "<! First Character Not CR or LF !>\n",
         {1, 0, 0, 0}},
        {"the halt code is not a first row",
         {20},
         "<! First Character Not CR or LF !>\n",
         {1, 0, 0, 0}},
    });
}

// The first case gives its rows by hand rather than through flexowriter(), so it checks the
// converter's 920 chart on its own. For example, 65 is code 33: 2 * 32 + 1, two holes, no parity
// hole added. Each unknown character is one other problem, hence 2 in the counts.
TEST_F(Conversion, RowsDecodeThroughTheirCode) {
    expect_conversions({
        {"920 rows written out by hand: A B z ; % and both question marks, 0 and 9",
         {18, 65, 66, 250, 80, 175, 170, 192, 48, 57, 156},
         flexowriter_line + "\nABz;%??09<! Halt Code !>\n",
         one_clean_file},
        {"920 codes outside the chart are annotated with the 7-bit code",
         flexowriter("\nA") + flexowriter_codes({5, 123}) + flexowriter("B\x14"),
         flexowriter_line +
             "\nA<! Unknown Character 5 !><! Unknown Character 123 !>B<! Halt Code !>\n",
         {0, 1, 0, 2}},
        {"903 control characters are annotated with their code",
         teletype("\nA\x1b\x01\x7f"
                  "B\x14"),  // 127 with parity is row 255: skipped
         teletype_line + "\nA<! Unknown Character 27 !><! Unknown Character 1 !>B<! Halt Code !>\n",
         {0, 1, 0, 2}},
        {"903 bar and underline are plain characters", teletype("\r|_.\x14"),
         teletype_line + "|_.<! Halt Code !>\n", one_clean_file},
        {"903 text with its parity hole set and clear", teletype("\rHello, World!\x14"),
         teletype_line + "Hello, World!<! Halt Code !>\n", one_clean_file},
    });
}

// Rows 7, 67 and 193 each have three holes, odd in both layouts, so each costs one parity error
// and only that row; a pending bar survives the annotation and still pairs with the full stop. In
// the last case 0 and 255 after the halt code are skipped and 7 is lost, so the halt code stays
// the last character and no final-character problem is counted.
TEST_F(Conversion, ParityErrorLosesOnlyItsRow) {
    expect_conversions({
        {"920: a bar stays pending across the error",
         flexowriter("\n|") + Rows{7} + flexowriter(".\x14"),
         flexowriter_line + "\n<! Parity Error !>!<! Halt Code !>\n",
         {0, 1, 1, 0}},
        {"920 letter without its parity hole",
         flexowriter("\nA") + Rows{67} + flexowriter("B\x14"),
         flexowriter_line + "\nA<! Parity Error !>B<! Halt Code !>\n",
         {0, 1, 1, 0}},
        {"903 letter with a wrong eighth hole, twice",
         teletype("\nA") + Rows{193, 193} + teletype("B\x14"),
         teletype_line + "\nA<! Parity Error !><! Parity Error !>B<! Halt Code !>\n",
         {0, 1, 2, 0}},
        {"903: three holes after the halt code leave the halt code last",
         teletype("\nA\x14") + Rows{0, 255, 7, 0},
         // No line end after the annotation: the summary follows on its line.
         teletype_line + "\nA<! Halt Code !>\n<! Parity Error !>",
         {0, 1, 1, 0}},
    });
}

// Bar is 920 code 62 and underline 126. A prefix followed by another prefix gives one Multiple
// Bars annotation and one problem, and only the later prefix stays pending. A prefix with nothing
// after it is written as itself. In the last case the halt row is taken as the second of a pair,
// so no halt code is counted: one problem for the bad pair, one for zero halt codes.
TEST_F(Conversion, OverstrikePrefixes) {
    expect_conversions({
        {"a bar after a bar keeps one bar pending",
         flexowriter("\n||.\x14"),
         flexowriter_line + "\n<! Multiple Bars !>!<! Halt Code !>\n",
         {0, 1, 0, 1}},
        {"the later of two different prefixes is the one pending",
         flexowriter("\n|_ \x14"),
         flexowriter_line + "\n<! Multiple Bars !>_<! Halt Code !>\n",
         {0, 1, 0, 1}},
        {"and the other way round",
         flexowriter("\n_|.\x14"),
         flexowriter_line + "\n<! Multiple Bars !>!<! Halt Code !>\n",
         {0, 1, 0, 1}},
        {"three bars are two problems",
         flexowriter("\n|||.\x14"),
         flexowriter_line + "\n<! Multiple Bars !><! Multiple Bars !>!<! Halt Code !>\n",
         {0, 1, 0, 2}},
        {"a bar as the last row is written plain",
         flexowriter("\nA\x14|"),
         flexowriter_line + "\nA<! Halt Code !>\n|<! Final Character Not Halt Code !>\n",
         {0, 1, 0, 1}},
        {"an underline as the last row is written plain; the spaces before it are not",
         flexowriter("\nA  _"),
         flexowriter_line + "\nA_<! Final Character Not Halt Code !>\n<! 0 Halt Codes !>\n",
         {0, 1, 0, 2}},
        {"a bar and a parity error as the last rows",
         flexowriter("\nA\x14|") + Rows{7},
         flexowriter_line +
             "\nA<! Halt Code !>\n<! Parity Error !>|<! Final Character Not Halt Code !>\n",
         {0, 1, 1, 1}},
        {"a halt code after a bar is a bad pair, yet still the last character",
         flexowriter("\nA|\x14"),
         flexowriter_line + "\nA<! Unknown Pair '|' & 76 !><! 0 Halt Codes !>\n",
         {0, 1, 0, 2}},
    });
}

// Each pair is punched as line feed (2), prefix, second code, halt (76). An unknown pair costs one
// problem and is annotated with the prefix character and the second code as a number.
TEST_F(Conversion, EveryOverstrikePair) {
    struct Pair {
        int prefix;  // 920 code: 62 bar, 126 underline
        int second;  // 920 code
        std::string written;
        int problems;
    };
    // The prefix with a tab leaves the prefix in column 1, so the tab starts in column 2 and
    // reaches the stop at 11 after nine spaces.
    const std::string to_column_11(9, ' ');  // the prefix is written in column 1
    const Pair pairs[] = {
        {62, 31, "!", 0},                            // .
        {62, 94, "\"", 0},                           // ~
        {62, 28, "#", 0},                            // =
        {62, 51, "$", 0},                            // S
        {62, 91, "'", 0},                            // <
        {62, 18, "?", 0},                            // 2
        {62, 97, "@", 0},                            // a
        {62, 15, "\\", 0},                           // /
        {62, 92, "`", 0},                            // >
        {62, 22, "{", 0},                            // 6
        {62, 25, "}", 0},                            // 9
        {62, 64, "|", 0},                            // space
        {62, 4, "|" + to_column_11, 0},              // tab
        {62, 2, "|\n", 0},                           // line feed
        {62, 33, "<! Unknown Pair '|' & 33 !>", 1},  // capital A
        {62, 98, "<! Unknown Pair '|' & 98 !>", 1},  // b
        {62, 90, "<! Unknown Pair '|' & 90 !>", 1},  // ?
        {62, 5, "<! Unknown Pair '|' & 5 !>", 1},    // no character at all
        {126, 64, "_", 0},
        {126, 4, "_" + to_column_11, 0},
        {126, 2, "_\n", 0},
        {126, 31, "<! Unknown Pair '_' & 31 !>", 1},
        {126, 33, "<! Unknown Pair '_' & 33 !>", 1},
    };
    // A separate run per pair, so the problem count belongs to that pair alone.
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << "prefix " << p.prefix << ", second " << p.second);
        expect_conversions({{"pair",
                             flexowriter_codes({2, p.prefix, p.second, 76}),
                             flexowriter_line + "\n" + p.written + "<! Halt Code !>\n",
                             {0, 1, 0, p.problems}}});
    }
}

// Spaces are held back rather than written at once. A line feed or a tab discards them. A
// character, halt code, unknown-character annotation or bad pair writes them out first. A carriage
// return, a parity error, a Multiple Bars annotation or a lone prefix leaves them pending.
TEST_F(Conversion, PendingSpaces) {
    // A sits in column 1, so twelve written spaces would put the tab in column 14, past the stop
    // at 11. The nine spaces expected show the twelve were dropped and the tab counted from column
    // 2.
    const std::string dropped_before_tab = std::string(12, ' ');
    expect_conversions({
        {"dropped before a line feed", teletype("\nA  \nB\x14"),
         teletype_line + "\nA\nB<! Halt Code !>\n", one_clean_file},
        {"dropped before a tab: A then 12 spaces would reach column 14, the tab goes to 11",
         teletype("\nA" + dropped_before_tab + "\tB\x14"),
         teletype_line + "\nA         B<! Halt Code !>\n", one_clean_file},
        {"written before a character", teletype("\nA  B\x14"),
         teletype_line + "\nA  B<! Halt Code !>\n", one_clean_file},
        {"written before a halt code", teletype("\nA  \x14"),
         teletype_line + "\nA  <! Halt Code !>\n", one_clean_file},
        {"written before an unknown character",
         teletype("\nA  \x1b\x14"),
         teletype_line + "\nA  <! Unknown Character 27 !><! Halt Code !>\n",
         {0, 1, 0, 1}},
        {"a carriage return between spaces changes nothing", teletype("\nA \r B\x14"),
         teletype_line + "\nA  B<! Halt Code !>\n", one_clean_file},
        {"a carriage return does not save them from a line feed", teletype("\nA \r\nB\x14"),
         teletype_line + "\nA\nB<! Halt Code !>\n", one_clean_file},
        {"pending across a parity error",
         teletype("\nA ") + Rows{7} + teletype("B\x14"),
         teletype_line + "\nA<! Parity Error !> B<! Halt Code !>\n",
         {0, 1, 1, 0}},
        {"pending across a multiple bars annotation",
         flexowriter("\nA ||.\x14"),
         flexowriter_line + "\nA<! Multiple Bars !> !<! Halt Code !>\n",
         {0, 1, 0, 1}},
        {"pending across a prefix, then written before its pair", flexowriter("\nA |.\x14"),
         flexowriter_line + "\nA !<! Halt Code !>\n", one_clean_file},
        {"written before a bad pair",
         flexowriter("\nA  |B\x14"),
         flexowriter_line + "\nA  <! Unknown Pair '|' & 34 !><! Halt Code !>\n",
         {0, 1, 0, 1}},
        {"written before a bar and tab, which then moves on from column 5",
         flexowriter("\nA  |\tB\x14"), flexowriter_line + "\nA  |      B<! Halt Code !>\n",
         one_clean_file},
        {"written before a bar and line feed", flexowriter("\nA |\nB\x14"),
         flexowriter_line + "\nA |\nB<! Halt Code !>\n", one_clean_file},
    });
}

// Every column from 1 to 40 is tried alone. A tab in column c adds stop minus c spaces, so a tab
// in column 11 adds 6 to reach 17: a tab already on a stop moves on to the next one.
TEST_F(Conversion, TabStops) {
    struct Stop {
        int first_column;
        int last_column;
        int stop;
    };
    // Each entry covers the columns whose tab goes to the same stop; past column 40 only the long
    // case below is checked.
    const Stop stops[] = {{1, 10, 11}, {11, 16, 17}, {17, 26, 27}, {27, 36, 37}, {37, 40, 47}};
    for (const Stop& s : stops) {
        for (int column = s.first_column; column <= s.last_column; ++column) {
            SCOPED_TRACE(testing::Message() << "tab in column " << column);
            // column - 1 letters put the tab exactly in column.
            const std::string before(column - 1, 'x');
            expect_conversions({{"tab", teletype("\n" + before + "\tY\x14"),
                                 teletype_line + "\n" + before + std::string(s.stop - column, ' ') +
                                     "Y<! Halt Code !>\n",
                                 one_clean_file}});
        }
    }
    // Two tabs from column 1 go to 11 and then 17: 16 spaces. The parity annotation is 18
    // characters wide, filling columns 1 to 18, so the tab in 19 adds 8 spaces to reach 27. In
    // 920, A and B take columns 1 and 2, and the tab adds 8 to reach 11.
    expect_conversions({
        {"two tabs go to two stops", teletype("\n\t\tY\x14"),
         teletype_line + "\n" + std::string(16, ' ') + "Y<! Halt Code !>\n", one_clean_file},
        {"an annotation takes columns: the tab leaves column 19 for 27",
         teletype("\n") + Rows{7} + teletype("\tY\x14"),
         teletype_line + "\n<! Parity Error !>        Y<! Halt Code !>\n",
         {0, 1, 1, 0}},
        {"920 tab", flexowriter("\nAB\tC\x14"), flexowriter_line + "\nAB        C<! Halt Code !>\n",
         one_clean_file},
    });
    // 72000 columns of annotations, more than the output holds before it is written out: the
    // tab from column 72001 goes to 72007.
    std::string annotations;
    // Each annotation is 18 columns wide, so 4000 of them take 72000 and the tab then adds six
    // spaces.
    for (int i = 0; i < 4000; ++i) annotations += "<! Parity Error !>";
    // Rows(4000, 7) is four thousand odd-parity rows, each lost with its own annotation, hence
    // 4000 parity errors.
    expect_conversions({{"a tab after 4000 annotations",
                         teletype("\n") + Rows(4000, 7) + teletype("\tY\x14"),
                         teletype_line + "\n" + annotations + "      Y<! Halt Code !>\n",
                         {0, 1, 4000, 0}}});
}

// A file with no halt code gets two problems: its last character is not a halt code, and it has
// zero halt codes. Two halt codes are reported with their number and counted once. Whatever
// follows the last halt code counts as the final character, even a space or carriage return that
// writes nothing.
TEST_F(Conversion, HaltCodes) {
    expect_conversions({
        {"none",
         teletype("\nA"),
         teletype_line + "\nA<! Final Character Not Halt Code !>\n<! 0 Halt Codes !>\n",
         {0, 1, 0, 2}},
        {"two",
         teletype("\nA\x14"
                  "B\x14"),
         teletype_line + "\nA<! Halt Code !>\nB<! Halt Code !>\n<! 2 Halt Codes !>\n",
         {0, 1, 0, 1}},
        {"one, followed by text",
         teletype("\nA\x14"
                  "B"),
         teletype_line + "\nA<! Halt Code !>\nB<! Final Character Not Halt Code !>\n",
         {0, 1, 0, 1}},
        {"one, followed by a space, which is read though never written",
         teletype("\nA\x14 "),
         teletype_line + "\nA<! Halt Code !>\n<! Final Character Not Halt Code !>\n",
         {0, 1, 0, 1}},
        {"one, followed by a carriage return",
         teletype("\nA\x14\r"),
         teletype_line + "\nA<! Halt Code !>\n<! Final Character Not Halt Code !>\n",
         {0, 1, 0, 1}},
        {"920: one, followed by text",
         flexowriter("\nA\x14"
                     "B"),
         flexowriter_line + "\nA<! Halt Code !>\nB<! Final Character Not Halt Code !>\n",
         {0, 1, 0, 1}},
    });
}

// Tapes are read in blocks; a pair split by a long stretch of blank tape still meets.
TEST_F(Conversion, LongTapeIsReadToItsEnd) {
    // The bar and its full stop sit 200000 blank rows apart. The pending prefix has to survive
    // every read in between to come out as an exclamation mark.
    expect_conversions({
        {"a bar, 200000 blank rows, a full stop",
         flexowriter("\nA|") + Rows(200000, 0) + flexowriter(".\x14"),
         flexowriter_line + "\nA!<! Halt Code !>\n", one_clean_file},
    });
}

TEST_F(Conversion, TapeWithoutSignificantRows) {
    // An empty tape, and one of only blank and fully punched rows. No first row is found, so no
    // code line is written and the file counts as neither ignored nor scanned. The missing halt
    // code gives its two problems.
    const Rows tapes[] = {{}, {0, 255, 0, 0, 255}};
    for (const Rows& tape : tapes) {
        SCOPED_TRACE(testing::Message() << tape.size() << " rows");
        tape_write("e.tap", tape);
        const RunResult result = run("e.tap\n");
        EXPECT_EQ(result.out,
                  "<! File Name \"e.tap\" !>\n"
                  "<! Final Character Not Halt Code !>\n"
                  "<! 0 Halt Codes !>\n"
                  "<! 0 Files Ignored & 0 Files Scanned !>\n"
                  "<! 0 Parity Errors & 2 Other Problems !>\n");
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(Conversion, EmptyNameListWritesOnlyTheSummary) {
    // No names at all: only the summary is written, every count zero.
    const RunResult result = run("");
    EXPECT_EQ(result.out,
              "<! 0 Files Ignored & 0 Files Scanned !>\n"
              "<! 0 Parity Errors & 0 Other Problems !>\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// Counters run on over the files; everything else starts afresh with each file, and a file
// that ends without a line end leaves the next header on its last line.
TEST_F(Conversion, SeveralFilesInOneRun) {
    // three.tap is ignored because its first significant row, 65, is a letter, and empty.tap is
    // neither scanned nor ignored: three files scanned. one.tap and four.tap each lose one row to
    // parity. empty.tap and two.tap give two problems each.
    tape_write("one.tap", teletype("\nA\x14") + Rows{7});  // halt code, then a lost row
    tape_write("empty.tap", {});                           // the last character is no longer DC4
    tape_write("two.tap", flexowriter("\nB  |"));          // spaces and a bar left at the end
    tape_write("three.tap", {0, 65, 10});
    tape_write("four.tap", teletype("\r") + Rows{7} + teletype(" C\x14"));  // 903 again

    const RunResult result = run("one.tap\nempty.tap\ntwo.tap\nthree.tap\nfour.tap\n");

    // one.tap ends on a parity annotation with no line end, so the next header follows on the same
    // line. two.tap's trailing spaces are dropped and its lone bar is written plain.
    EXPECT_EQ(result.out,
              "<! File Name \"one.tap\" !>\n"
              "<! 903 TeleType Code !>\n"
              "\n"
              "A<! Halt Code !>\n"
              "<! Parity Error !><! File Name \"empty.tap\" !>\n"
              "<! Final Character Not Halt Code !>\n"
              "<! 0 Halt Codes !>\n"
              "<! File Name \"two.tap\" !>\n"
              "<! 920 FlexoWriter Code !>\n"
              "\n"
              "B|<! Final Character Not Halt Code !>\n"
              "<! 0 Halt Codes !>\n"
              "<! File Name \"three.tap\" !>\n"
              "<! First Character Not CR or LF !>\n"
              "<! File Name \"four.tap\" !>\n"
              "<! 903 TeleType Code !>\n"
              "<! Parity Error !> C<! Halt Code !>\n"
              "<! 1 Files Ignored & 3 Files Scanned !>\n"
              "<! 2 Parity Errors & 4 Other Problems !>\n");
    EXPECT_EQ(result.status, 0);
}

TEST_F(Conversion, NameLineIsTakenWholeLessItsLineEnd) {
    const std::string long_name = std::string(100, 'n') + ".tap";
    tape_write(long_name, teletype("\nA\x14"));
    tape_write("crlf.tap", teletype("\nB\x14"));
    tape_write("last.tap", teletype("\nC\x14"));

    // The 104-character name shows names are not cut short. crlf.tap shows a carriage return
    // before the line feed is removed. last.tap has no line end at all and is still read.
    const RunResult result = run(long_name + "\ncrlf.tap\r\nlast.tap");

    EXPECT_EQ(result.out, header(long_name) + teletype_line + "\nA<! Halt Code !>\n" +
                              header("crlf.tap") + teletype_line + "\nB<! Halt Code !>\n" +
                              header("last.tap") + teletype_line + "\nC<! Halt Code !>\n" +
                              summary({0, 3, 0, 0}));
    EXPECT_EQ(result.status, 0);
}

// The output stops right after the unreadable file's header. later.tap is never opened and no
// summary is written. The reason goes to err with the name quoted, and the status is 1.
class UnreadableTape : public Conversion {
   protected:
    // Runs good.tap, then `name`, then later.tap, expecting the run to stop at `name`.
    void expect_stop_at(const std::string& name, const std::string& reason) {
        tape_write("good.tap", teletype("\nA\x14"));
        tape_write("later.tap", teletype("\nB\x14"));
        const RunResult result = run("good.tap\n" + name + "\nlater.tap\n");
        EXPECT_EQ(result.out,
                  header("good.tap") + teletype_line + "\nA<! Halt Code !>\n" + header(name));
        EXPECT_EQ(result.err, "Lumtrace: cannot read \"" + name + "\": " + reason + "\n");
        EXPECT_EQ(result.status, 1);
    }
};

TEST_F(UnreadableTape, MissingFileEndsTheRun) {
    expect_stop_at("missing.tap", "No such file or directory");
}

TEST_F(UnreadableTape, DirectoryEndsTheRun) {
    // A directory under the tape's name, so opening it as a tape fails.
    std::filesystem::create_directory("folder.tap");
    expect_stop_at("folder.tap", "Is a directory");
}

TEST_F(UnreadableTape, FileWithoutReadPermissionEndsTheRun) {
    tape_write("locked.tap", teletype("\nA\x14"));
    // Mode 0 removes read permission from everyone.
    ASSERT_EQ(chmod("locked.tap", 0), 0);
    // The probe finds out whether the user running the tests is held to file permissions. If the
    // file still opens, the failure expected below cannot happen, so the test is skipped.
    if (std::FILE* file = std::fopen("locked.tap", "rb")) {
        std::fclose(file);
        GTEST_SKIP() << "this user reads files whatever their permissions";
    }
    expect_stop_at("locked.tap", "Permission denied");
}

}  // namespace
