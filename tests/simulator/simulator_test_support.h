// What the simulator's unit tests share: a fresh state, the text written to the console so far,
// and a command file opened as the current command input.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "fixture.h"
#include "simulator_state.h"

// The state is too large for the stack, as in the simulator itself.
inline std::unique_ptr<SimulatorState> state_new() { return std::make_unique<SimulatorState>(); }

// Everything written through the console routines since the state was made (the tests never
// fill the writer, so nothing has been flushed).
inline std::string console_text(const SimulatorState& state) {
    return std::string(state.console.writer.buffer, state.console.writer.used);
}

// ElliottIn.dat with the given contents in a scratch directory, open as the command file for as
// long as the object lives.
class CommandFile {
   public:
    CommandFile(SimulatorState& state, const std::string& contents) : state_(state) {
        const auto path = directory_.path() / "ElliottIn.dat";
        fixture::file_write(path, contents);
        state.console.f = std::fopen(path.c_str(), "r");
    }
    ~CommandFile() {
        if (state_.console.f != nullptr) std::fclose(state_.console.f);
        state_.console.f = nullptr;
    }
    CommandFile(const CommandFile&) = delete;
    CommandFile& operator=(const CommandFile&) = delete;

   private:
    fixture::ScratchDirectory directory_;
    SimulatorState& state_;
};
