// Runs of the simulator inside a fuzz target.
#include "simulator_confined.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>

#include "devices/plot_display.h"
#include "fuzz_workspace.h"
#include "run/run.h"
#include "simulator_state.h"

namespace fuzz {

namespace {

// Enough for a program to load a short tape and loop a while; few enough that a traced run
// (a display line per instruction) stays in the milliseconds.
constexpr int instruction_budget = 2000;

// A display that takes every pen step and that no operator closes, so that a plotting program
// runs on as it would with the window (and a step beyond the pen's range meets the range
// failure).
class AcceptingDisplay final : public PlotDisplay {
    bool open() override { return true; }
    void line_mark(int, int, int, int) override {}
    bool service() override { return false; }
    void wait_for_close() override {}
};

// A constant clock: the time stamp and the run report print the same text on every run.
CalendarTime fixed_clock() { return {1306627200, 250000000}; }

}  // namespace

std::string zero_store_image() {
    std::string image;
    for (int i = 0; i < 8192; ++i) image += "0 0\n";
    return image;
}

void simulator_run_confined(const std::int32_t* loaded_store) {
    // One block serves every run, built afresh each time: a new allocation of this size would
    // cost each run its page faults.
    alignas(SimulatorState) static unsigned char storage[sizeof(SimulatorState)];
    // Default-initialised: the buffers need no clearing; the store is cleared by start-up.
    SimulatorState* const state = new (storage) SimulatorState;
    state->console.writer.fd = null_fd();
    state->clock = fixed_clock;
    state->instruction_limit = instruction_budget;
    state->loaded_store = loaded_store;
    static AcceptingDisplay display;
    state->plotter.display = &display;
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
