// The real Tapewright, and programs it assembles run by the real simulator in a scratch folder:
// each simulator output below is worked out by hand, instruction counts included (the clock
// digits of the report are masked). Then the command line, refusals and disassembly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "load_tape.h"

namespace {

const std::string& starting = fixture::console_start;

// The first stop and the report.
std::string stopped(int address, int instructions) {
    return fixture::first_stop_lines(address) + fixture::completion_report(instructions);
}

// The example of the manual page: print a text until a zero word.
const std::string hello_source = R"((hello.tw)
        <
        0 first         (B := the address of the first code)
next:   /4 0            (A := the code B points at)
        7 stop          (a zero word ends the text)
        15 6148         (to the teleprinter)
        10 1            (B := B + 1)
        8 next
stop:   8 stop
first:  =text
text:   "HELLO
"
        +0
)";

class TapewrightRun : public testing::Test {
   protected:
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
    void write(const std::string& name, const std::string& contents) const {
        fixture::file_write(folder_.path() / name, contents);
    }
    std::string read(const std::string& name) const {
        return fixture::file_read(folder_.path() / name);
    }

    fixture::RunResult tapewright(const std::vector<std::string>& arguments,
                                  const std::string& input = "") const {
        return fixture::program_run(TAPEWRIGHT_PATH, arguments, folder_.path(), input, 60);
    }

    // Runs Tapewright and expects it to succeed silently.
    void tapewright_expect(const std::vector<std::string>& arguments,
                           const std::string& input = "") const {
        const fixture::RunResult run = tapewright(arguments, input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    // Blank store images, the command file, and a run of the simulator; its output with the
    // clock masked.
    std::string simulator_run(const std::string& commands) const {
        tapewright_expect({"--images", "."});
        write("ElliottIn.dat", commands);
        const fixture::RunResult run =
            fixture::program_run(QUENMARK_PATH, {}, folder_.path(), "", 60);
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.timed_out);
        return fixture::clock_masked(run.out);
    }

    fixture::ScratchDirectory folder_;
};

// Amend lines with a JUMP: "0 first" once, five instructions for each of the six codes, then
// /4 and 7 on the zero word and the stop at 14: 1 + 30 + 3 = 34 instructions.
TEST_F(TapewrightRun, TextPrintedOnTheTeleprinter) {
    write("hello.tw", hello_source);
    tapewright_expect({"--commands", "part.dat", "--jump", "hello.tw"});
    EXPECT_EQ(simulator_run("OPASC\n" + read("part.dat") + "QUIT\n"),
              starting + "HELLO\n" + stopped(14, 34));
}

// Store images, run by a JUMP. Each number costs 16 instructions (5 to count, 3 to find no
// tens digit, 8 for the units and the line end); 10 costs 20 (the carry, and the tens digit);
// 11 and 12 cost 18 each; then the stop at 221: 9 × 16 + 20 + 2 × 18 + 1 = 201.
TEST_F(TapewrightRun, LoopCountsAndPrintsNumbers) {
    write("count.tw", R"((Counts from 1 to 12 and prints each number on a line of its own.)
^200
<
again:  10 units        (units := units + 1)
        4 units
        2 ten           (A := 10 - units)
        7 carry         (ten units make a ten)
        8 show
carry:  4 zero
        5 units
        10 tens
show:   0 tens          (B := tens)
        4 tens
        7 ones          (no tens digit below 10)
        /4 digits       (A := the code of digit B)
        15 6148
ones:   0 units
        /4 digits
        15 6148
        4 newline
        15 6148
        10 left
        4 left
        9 again         (until twelve numbers are printed)
stop:   8 stop
units:  +0
tens:   +0
left:   -12
ten:    +10
zero:   +0
newline: +10
digits: "0123456789"
)");
    tapewright_expect({"--images", ".", "count.tw"});
    write("ElliottIn.dat", "OPASC\nJUMP 200\nQUIT\n");
    const fixture::RunResult run = fixture::program_run(QUENMARK_PATH, {}, folder_.path(), "", 60);
    EXPECT_EQ(fixture::clock_masked(run.out),
              starting + "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n" + stopped(221, 201));
}

// A program in three parts: at 100 in module 0, which prints "0" and jumps with B to 16381;
// there, at the end of module 1, "1" is printed; the line end is printed from 16384, in module
// 2, and the program stops at 16385. The words 16379 to 16385 make one block, which the loader
// stores across the module boundary.
const std::string modules_source = R"(^100
<
        4 zero_code     (A := "0")
        15 6148
        0 onward        (B := 16381)
        /8 0            (to 0 + B)
zero_code: +48
onward: =one
^16379
line_end: +10
one_code: +177          ("1" with its parity hole)
one:    4 one_code
        15 6148
        4 line_end
        15 6148         (16384: module 2)
stop:   8 stop
)";

// LOAD's count, worked out from the initial instructions and the loader:
//   782  the initial instructions: 8181 once; 104 for the first bootstrap word (30 blank rows
//        and 2 rows at 3 instructions, the third row at 2, then 8186 to 8190); 14 for each word
//        after it, one more for the last of the bootstrap and of the loader (8191); 0 8179 and
//        8 8182 at 8177; 8 block at 8177: 1 + 104 + 14 + 15 + 2 + (45 × 14 + 15) + 1;
//   42 + 17 n for a block of n words: 2 to start, 9 to read each of address and count (3, 3,
//        2 and 1 for its four rows), 3 and 6 to keep them, 17 a word, 11 for the checksum and
//        2 to go on; 43 for the entry block (no words, 3 to jump to the entry).
// Here: 782 + (42 + 17 × 6) + (42 + 17 × 7) + 43 + the program's 9 instructions = 1139.
TEST_F(TapewrightRun, ProgramLoadedFromATapeAcrossModules) {
    write("modules.tw", modules_source);
    tapewright_expect({"--tape", "program.tape", "modules.tw"});
    EXPECT_EQ(simulator_run("OPASC\nIPRAW program.tape\nLOAD\nQUIT\n"),
              starting + "Quenmark-NT-R: Loaded tape program.tape into reader.\n01\n" +
                  stopped(16385, 1139));
}

// The last row of the word 48 (at 104) made 49: the first block fails its checksum and the
// loader stops at 8173. The block takes 2 + 9 + 3 + 9 + 6 + 17 × 6 as before, then 9 to read
// the checksum, 1 to add it, 1 for the jump not taken and 1 for the stop: 782 + 143 = 925
// instructions. The disassembler refuses the same tape and names the block.
TEST_F(TapewrightRun, DamagedTapeStopsTheLoaderVisibly) {
    write("modules.tw", modules_source);
    tapewright_expect({"--tape", "program.tape", "modules.tw"});
    std::string tape = read("program.tape");
    const std::size_t block_start = tape_leader_rows + (3 + 46) * 4;
    const std::size_t row = block_start + (2 + 4) * 4 + 3;  // address, count, 4 words, 4th row
    ASSERT_EQ(tape[row], 48);
    tape[row] = 49;
    write("program.tape", tape);
    EXPECT_EQ(
        simulator_run("OPASC\nIPRAW program.tape\nLOAD\nQUIT\n"),
        starting + "Quenmark-NT-R: Loaded tape program.tape into reader.\n" + stopped(8173, 925));

    // The block begins after the 30 rows of leader and the 49 words of the bootstrap and the
    // loader, four rows each: at row 30 + 196 + 1.
    const fixture::RunResult refused = tapewright({"--disassemble", "program.tape"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "program.tape: row 227: the block at 100 fails its checksum: the tape is damaged\n");
}

// The plotter's instructions in the binary output form print their bytes: x 10, y 20, then a
// square of two steps a side, pen down (33 right, 40 down, 34 left, 36 up). 4 instructions for
// x and y, 1 for B, 5 a step, 3 to stop: 48.
TEST_F(TapewrightRun, ProgramThatPlots) {
    write("plot.tw", R"(<
        4 x
        15 4865         (x := A)
        4 y
        15 4866         (y := A)
        0 first
next:   /4 0            (the next step)
        7 stop          (up to a zero word)
        15 4864         (step the pen)
        10 1
        8 next
stop:   8 stop
x:      +10
y:      +20
first:  =steps
steps:  +33 +33 +40 +40 +34 +34 +36 +36 +0
)");
    tapewright_expect({"--commands", "part.dat", "--jump", "plot.tw"});
    EXPECT_EQ(simulator_run(read("part.dat") + "QUIT\n"),
              starting + "10 20 33 33 40 40 34 34 36 36" + stopped(18, 48));
}

// The initial instructions' own reading, pinned on a tape made by hand: after five blank rows,
// three words of a row 8 and the bits 17-14, 13-7 and 6-0: 4 8179 (40947 = 2 × 16384 + 63 × 128
// + 115), 15 6144 (129024 = 7 × 16384 + 112 × 128) and 8 8179 (73715 = 4 × 16384 + 63 × 128 +
// 115). They land in 8177 to 8179: A := the word at 8179, print its low byte (73715 mod 256 =
// 243), stop at 8179. 1 at 8181; the first word 29 (7 rows at 3, the third row at 2, 8182 and
// 8186 to 8190), the second 14, the third 15; then 3: 62 instructions. Tapewright's encoding of
// a word is the same.
TEST_F(TapewrightRun, InitialInstructionsReadARow8AndThreeRowsAWord) {
    const std::vector<int> rows = {0, 0, 0, 0, 0, 8, 2, 63, 115, 8, 7, 112, 0, 8, 4, 63, 115};
    write("boot.tape", std::string(rows.begin(), rows.end()));
    EXPECT_EQ(
        simulator_run("IPRAW boot.tape\nLOAD\nQUIT\n"),
        starting + "Quenmark-NT-R: Loaded tape boot.tape into reader.\n243" + stopped(8179, 62));

    TapeRows encoded(5, 0);
    for (int word : {40947, 129024, 73715}) word_rows_put(encoded, word);
    EXPECT_EQ(std::vector<int>(encoded.begin(), encoded.end()), rows);
}

TEST_F(TapewrightRun, EmptySourceGivesBlankStoreImages) {
    tapewright_expect({"--images", "."}, "");
    std::string blank;
    for (int i = 0; i < 8192; ++i) blank += "0 0\n";
    EXPECT_EQ(read("Quenmark-NT.M0.dat"), blank);
    EXPECT_EQ(read("Quenmark-NT.M1.dat"), blank);
    EXPECT_EQ(fixture::directory_snapshot(folder_.path()).size(), 2u);
}

// Every complaint, the output ones included, in source order on standard error; standard
// output empty, and the files that were there unchanged.
TEST_F(TapewrightRun, ErrorsNameFileLineAndColumnAndNothingIsWritten) {
    write("bad.tw",
          "^16383\n"
          "<\n"
          "        4 far\n"
          "        +300000\n"
          "\"\xC3\xA9\"\n"
          "^8180   +1\n");
    write("Quenmark-NT.M0.dat", "old");
    write("part.dat", "old");
    const auto before = fixture::directory_snapshot(folder_.path());
    const fixture::RunResult run = tapewright({"--commands", "part.dat", "--jump", "--images", ".",
                                               "--tape", "t.tape", "--listing", "-", "bad.tw"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "bad.tw:3:11: label \"far\" is not defined\n"
              "bad.tw:4:9: \"+300000\" does not fit in a word (+0 to +262143)\n"
              "bad.tw:4:9: word 16384 lies beyond the store images (0 to 16383)\n"
              "bad.tw:5:2: \"\xC3\xA9\" (U+00E9) cannot be carried by the 903 code\n"
              "bad.tw:6:9: word 8180 cannot be loaded from a tape: loading uses word 1 (B), 8134 "
              "to 8179 (the bootstrap and the loader) and 8180 to 8191 (the initial "
              "instructions)\n");
    EXPECT_EQ(fixture::directory_snapshot(folder_.path()), before);

    // From standard input the source is named <stdin>.
    const fixture::RunResult piped = tapewright({"--jump"}, "+1\n");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err,
              "<stdin>:2:1: --jump needs an entry point: \"<\" before the word where the program "
              "starts\n");
}

// A file that cannot be written fails the run before any output takes its name.
TEST_F(TapewrightRun, OutputThatCannotBeWrittenLeavesEveryOtherAsItWas) {
    write("hello.tw", hello_source);
    const auto before = fixture::directory_snapshot(folder_.path());
    const fixture::RunResult run =
        tapewright({"--listing", "list.txt", "--tape", "missing/hello.tape", "hello.tw"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Tapewright: cannot write \"missing/hello.tape\": No such file or directory\n");
    EXPECT_EQ(fixture::directory_snapshot(folder_.path()), before);

    const fixture::RunResult unread = tapewright({"gone.tw"});
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(unread.err, "Tapewright: cannot read \"gone.tw\"\n");
}

TEST_F(TapewrightRun, UsageErrorsEndWithStatusTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    const Case cases[] = {
        {{"--images", "-"}, "--images wants a folder, not standard output"},
        {{"a.tw", "b.tw"}, "one input at a time, not \"b.tw\" as well"},
        {{"--disassemble", "--tape", "t"},
         "--disassemble writes source on standard output and takes no other output"},
        {{"--jump", "--tape", "t"}, "--jump ends the amend lines: ask for them with --commands"},
        {{"--listing", "-", "--commands", "-"}, "only one output can go to standard output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complaint);
        const fixture::RunResult run = tapewright(c.arguments, "+1\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "Tapewright: " + c.complaint +
                      "\nusage: Tapewright [--commands FILE] [--jump] [--images FOLDER] [--tape "
                      "FILE] [--listing FILE] [SOURCE]\n"
                      "       Tapewright --disassemble [FOLDER | TAPE]\n");
        EXPECT_TRUE(fixture::directory_snapshot(folder_.path()).empty());
    }
}

// Store images hold no entry point and leave zero words out; the tape has both.
TEST_F(TapewrightRun, DisassemblesStoreImagesAndTapes) {
    write("hello.tw", hello_source);
    tapewright_expect({"--images", ".", "--tape", "hello.tape", "hello.tw"});
    const std::string body =
        "^8\n"
        "        0 15\n"
        "L9:     /4 0\n"
        "        7 L14\n"
        "        15 6148\n"
        "        10 1\n"
        "        8 L9\n"
        "L14:    8 L14\n"
        "        +16\n"
        "        \"HELLO\n"
        "\"\n";
    const fixture::RunResult images = tapewright({"--disassemble"});
    EXPECT_EQ(images.status, 0);
    EXPECT_EQ(images.out, body);
    EXPECT_EQ(images.err, "");
    const fixture::RunResult tape = tapewright({"--disassemble", "hello.tape"});
    EXPECT_EQ(tape.status, 0);
    EXPECT_EQ(tape.out, std::string(body).insert(3, "        <\n") + "        +0\n");

    // The demo greeting through the programs: images, source, images again.
    tapewright_expect({"--images", ".", std::string(DEMO_DIR) + "/greeting/greeting.tw"});
    const auto assembled = fixture::directory_snapshot(folder_.path());
    write("again.tw", tapewright({"--disassemble", "."}).out);
    tapewright_expect({"--images", ".", "again.tw"});
    auto again = fixture::directory_snapshot(folder_.path());
    again.erase("again.tw");
    EXPECT_EQ(again, assembled);
}

}  // namespace
