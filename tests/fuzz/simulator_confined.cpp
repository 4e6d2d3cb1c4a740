// Runs of the simulator inside a fuzz target.
#include "simulator_confined.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "console/end_of_run.h"
#include "fuzz_workspace.h"
#include "plotter_budget.h"
#include "simulator_state.h"

namespace fuzz {

namespace {

// Enough for a program to load a short tape and loop a while; few enough that a traced run
// (a display line per instruction) stays in the milliseconds.
constexpr int instruction_budget_thousands = 2;

// A constant clock: the time stamp and the run report print the same text on every run.
CalendarTime fixed_clock() { return {1306627200, 250000000}; }

}  // namespace

std::string zero_store_image() {
    std::string image;
    for (int i = 0; i < 8192; ++i) image += "0 0\n";
    return image;
}

void simulator_run_confined() {
    // One block serves every run, built afresh each time: a new allocation of this size would
    // cost each run its page faults.
    alignas(SimulatorState) static unsigned char storage[sizeof(SimulatorState)];
    SimulatorState* const state = std::construct_at(reinterpret_cast<SimulatorState*>(storage));
    state->console.writer.fd = null_fd();
    state->clock = fixed_clock;
    instruction_budget_set(instruction_budget_thousands);
    descriptors_mark();

    // The simulator's own complaints (unusable files, a failed punch) are expected here. The
    // sanitizers and libFuzzer write to the descriptor or their own stream, not through this.
    std::FILE* error = stderr;
    stderr = null_stream();
    simulator_run(*state);
    stderr = error;

    if (state->console.f != nullptr) std::fclose(state->console.f);
    if (state->peripherals.lib != nullptr) std::fclose(state->peripherals.lib);
    if (state->peripherals.file.fd >= 0) ::close(state->peripherals.file.fd);
    if (state->peripherals.tape.fd >= 0) ::close(state->peripherals.tape.fd);
    std::destroy_at(state);
    descriptors_check();
}

}  // namespace fuzz
