// An end of the run that the simulator does not expect (no memory left, a fault of its own) still
// writes out every console character and every punched byte, and fails the run with a word on
// standard error.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "run/run.h"
#include "simulator_test_support.h"

namespace {

int clock_readings = 0;

// The run's clock: the start of the run reads it once; the next reading finds no memory left.
CalendarTime clock_out_of_memory() {
    if (clock_readings++ > 0) throw std::bad_alloc();
    return {1700000000, 0};
}

// Punches bytes 1 and 2, prints OK, then asks for the time stamp, whose clock reading fails:
// all of it is still in the buffers when the failure comes.
const char* const punch_print_then_fail =
    "CTAPE p.tape\n"
    "OPASC\n"
    "^8\n"
    "4 30\n15 6144\n4 31\n15 6144\n"  // punch 1 and 2
    "4 32\n15 6148\n4 33\n15 6148\n"  // print O (79, with its parity hole 207) and K (75)
    "15 123\n"                        // the time stamp
    "8 17\n"
    "^30\n+1\n+2\n+207\n+75\n"
    "JUMP 8\n"
    "QUIT\n";

TEST(EndOfRun, UnexpectedFailureKeepsConsoleAndPunchAndFails) {
    fixture::ScratchDirectory work;
    fixture::store_images_write("", work.path());
    fixture::file_write(work.path() / "ElliottIn.dat", punch_print_then_fail);
    const ChildRun run = child_run_in(work.path(), [] {
        auto state = state_new();
        state->clock = clock_out_of_memory;
        return simulator_run(*state);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "Quenmark-NT-R: Version 1.3 of 29-MAY-2011\n"
              "Quenmark-NT-R: Simulation Starting\n"
              "Quenmark-NT-R: Punching to file p.tape.\n"
              "OK");
    EXPECT_EQ(run.err, "Quenmark-NT: unexpected failure: std::bad_alloc\n");
    EXPECT_EQ(fixture::file_read(work.path() / "p.tape"), std::string("\1\2", 2));
}

}  // namespace
