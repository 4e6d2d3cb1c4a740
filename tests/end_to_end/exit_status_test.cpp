// How each way of ending a run shows in the exit status and on standard error, with the console
// exactly as it always was. One row per way of ending that a run without a window can reach;
// the window's own endings, the signals and an unexpected failure inside the simulator are
// tried where their set-up lives (the plot window, the peripherals' run and the console tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

using fixture::completion_report;
using fixture::message_line;
const std::string& run_start = fixture::console_start;

// The line length is set once the first store image is open: the lines break after 72.
const std::string missing_files_advice =
    "Quenmark-NT-R: Either ElliottIn.dat (Input File), one of the memory file\ns\n"
    "Quenmark-NT-R: Quenmark-NT.M0.dat or Quenmark-NT.M1.dat or a valid libra\nry\n" +
    message_line("Quenmark-NT.LIBRARY.dat is missing. Provide the missing") +
    message_line("File(s) and try again.");

// The store dump of an emergency stop with every word and register 0.
std::string zero_store_dump() {
    std::string dump;
    for (const char* address : {"(0)", "(1)", "(2)", "(3)", "(4)", "(5)", "(6)", "(7)"}) {
        dump.append(address).append("            0 0;           +0             &000000        #\n");
    }
    return dump + "(135)          0 0;           A = +0         Q = +0         B = +0\n";
}

struct Ending {
    const char* what;
    std::string commands;                       // ElliottIn.dat
    std::map<std::string, std::string> files;   // other files; "" content removes an image
    std::string invocation;                     // options and redirections after the program
    std::string keyboard;                       // standard input
    std::string out;                            // the console, clock digits masked
    std::string err;
    int status;
};

TEST(ExitStatus, EachWayOfEndingTheRun) {
    const Ending endings[] = {
        // ---- Status 0: the run ended as the operator or the command input meant it to.
        {"QUIT", "QUIT\n", {}, "", "", run_start + completion_report(0), "", 0},
        {"the command file runs out", "COPY done\n", {}, "", "",
         run_start + "done\n" + message_line("Read Beyond File") + completion_report(0), "", 0},
        {"the command file runs out inside a comment", "(never closed\nQUIT\n", {}, "", "",
         run_start + message_line("Read Beyond File") + completion_report(0), "", 0},
        {"the command file runs out while the reader waits for typed data",
         "^8\n15 2048\n8 9\nJUMP 8\n", {}, "", "",
         run_start + message_line("Read Beyond File") + completion_report(1), "", 0},
        {"the keyboard runs out after KEYB", "KEYB\n", {}, "", "COPY typed\n",
         run_start + "typed\n" + message_line("Read Beyond File") + completion_report(0), "", 0},

        // ---- Status 1: the run failed; standard error says what ended it and where.
        {"an error in batch mode", "^8\nHELLO\nQUIT\n", {}, "", "",
         run_start + message_line("Unknown Command") + completion_report(0),
         "Quenmark-NT: ElliottIn.dat:2:1: Unknown Command in \"HELLO\"\n", 1},
        {"a tape that cannot be opened", "IPRAW gone.tape\nQUIT\n", {}, "", "",
         run_start + message_line("File Not Found") + completion_report(0),
         "Quenmark-NT: ElliottIn.dat:1:16: File Not Found in \"IPRAW gone.tape\" (gone.tape: No "
         "such file or directory)\n",
         1},
        // Counted: the stop at 1727 that starts the library feed, and the read at 9 that waits
        // for it (a read that waits is counted, and counted again when it is obeyed).
        {"the library runs out while the program reads it",
         "ADLIB\n^1727\n8 1727\n^9\n15 2048\nJUMP 1727\nQUIT\n",
         {{"Quenmark-NT.LIBRARY.dat", ""}}, "", "",
         run_start + message_line("Read Beyond File") + completion_report(2),
         "Quenmark-NT: Quenmark-NT.LIBRARY.dat:1:1: Read Beyond File (the library ended while the "
         "program read it)\n",
         1},
        // The program reads the library at 9 and 10 for ever: 7 is read, X is no number. Counted:
        // the stop at 1727, the read that waits, the read of 7, the jump at 10, the read that
        // waits again.
        {"an error in the library", "ADLIB\n^1727\n8 1727\n^9\n15 2048\n8 9\nJUMP 1727\nQUIT\n",
         {{"Quenmark-NT.LIBRARY.dat", "7\nX\n"}}, "", "",
         run_start + message_line("Unknown Command") + completion_report(5),
         "Quenmark-NT: Quenmark-NT.LIBRARY.dat:2:1: Unknown Command in \"X\"\n", 1},
        // 67, the letter C, has an odd number of holes: the second instruction fails.
        {"an error while the machine runs", "OPASC\n^8\n4 20\n15 6148\n^20\n+67\nJUMP 8\nQUIT\n",
         {}, "", "", run_start + message_line("Parity Error") + completion_report(2),
         "Quenmark-NT: address 9, instruction 2: Parity Error\n", 1},
        {"the emergency stop", "DISPLAY 16384 16384\nQUIT\n", {}, "", "",
         run_start + message_line("Adress not fitting 14 bits encountered! Dumping:") +
             zero_store_dump() + message_line("Simulation EMERGENCY stopped after 0 instructions,") +
             message_line("time elapsed: #.#s on #-MON-#."),
         "Quenmark-NT: ElliottIn.dat:1:20: emergency stop in \"DISPLAY 16384 16384\" (address "
         "16384 is outside the words 0 to 16383 that can be shown)\n",
         1},
        {"missing files", "", {{"Quenmark-NT.M1.dat", ""}, {"ElliottIn.dat", ""}}, "", "",
         message_line("Version 1.3 of 29-MAY-2011") + missing_files_advice,
         "Quenmark-NT: missing files: Quenmark-NT.M1.dat, ElliottIn.dat\n", 1},
        {"a plot and no display", "OPASC\n^8\n15 4864\nJUMP 8\nQUIT\n", {}, "", "",
         run_start + message_line("Plotter needs a display: none could be opened") + completion_report(1),
         "Quenmark-NT: address 8, instruction 1: the plotter needs a display and none could be "
         "opened\n",
         1},
        {"a store image that is too short", "QUIT\n", {{"Quenmark-NT.M0.dat", "1 2\n"}}, "", "",
         message_line("Version 1.3 of 29-MAY-2011"),
         "Quenmark-NT: Quenmark-NT.M0.dat: it ends before word 1 (it must hold 8192 pairs of "
         "numbers)\n",
         1},
        {"the instruction limit", "^8\n8 9\n8 8\nJUMP 8\nQUIT\n", {}, "--max-instructions 2500", "",
         run_start + completion_report(2500),
         "Quenmark-NT: the limit of 2500 instructions was reached; the next instruction was at "
         "8\n",
         1},
        {"a line of more than a mebibyte", std::string(1048577, ' ') + "\nQUIT\n", {}, "", "",
         run_start + completion_report(0),
         "Quenmark-NT: ElliottIn.dat:1: a line longer than 1048576 bytes in \"" +
             std::string(200, ' ') + "...\"\n",
         1},
        {"a punch file that cannot be written", "CTAPE /dev/full\nOPASC\n^8\n15 6144\n8 9\nJUMP 8\n",
         {}, "", "",
         run_start + message_line("Punching to file /dev/full.") + fixture::first_stop_lines(9) +
             message_line("Read Beyond File") + completion_report(2),
         "Quenmark-NT: cannot write the punch file: No space left on device\n", 1},
        {"a console that cannot be written", "QUIT\n", {}, "> /dev/full", "", "",
         "Quenmark-NT: standard output could not be written: No space left on device\n", 1},

        // ---- Status 2: nothing was run.
        {"an option that is not understood", "QUIT\n", {}, "--fast", "", "",
         "Quenmark-NT: unknown option \"--fast\"\nusage: Quenmark-NT [OPTION...]\n", 2},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        fixture::ScratchDirectory work;
        fixture::commands_lay_out(work.path(), ending.commands);
        for (const auto& [name, contents] : ending.files) {
            if (contents.empty() && name != "Quenmark-NT.LIBRARY.dat") {
                fs::remove(work.path() / name);
            } else {
                fixture::file_write(work.path() / name, contents);
            }
        }
        // No display, whatever the machine running the tests has.
        const std::string command = std::string("exec env -u DISPLAY -u WAYLAND_DISPLAY '") +
                                    QUENMARK_PATH + "' " + ending.invocation;
        const fixture::RunResult run =
            fixture::program_run("/bin/sh", {"-c", command}, work.path(), ending.keyboard, 60);
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(fixture::clock_masked(run.out), ending.out);
        EXPECT_EQ(run.err, ending.err);
        EXPECT_EQ(run.status, ending.status);
    }
}

}  // namespace
