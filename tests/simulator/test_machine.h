// A whole simulator state for processor tests: words are deposited, the machine is stepped or
// run, and what it wrote on the console is read back.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "devices/plot_display.h"
#include "output/console.h"
#include "simulator_state.h"

// An instruction word: the B-modifier bit, the function in bits 16 to 13 and the address.
constexpr Word instruction_word(int function, int address, bool modified = false) {
    return (modified ? 131072 : 0) + function * 8192 + address;
}

// A plot display the operator has already closed: the next thousandth-instruction service ends
// the run, as when the plot window is closed while the machine runs.
inline void plot_closed_by_operator(SimulatorState& state) {
    class ClosedDisplay final : public PlotDisplay {
        bool open() override { return true; }
        void line_mark(int, int, int, int) override {}
        bool service() override { return true; }
        void wait_for_close() override {}
    };
    static ClosedDisplay closed;
    state.plotter.plot = true;
    state.plotter.display = &closed;
}

class TestMachine {
   public:
    TestMachine() : state_(std::make_unique<SimulatorState>()), console_(std::tmpfile()) {
        state_->console.writer.fd = fileno(console_);
    }
    ~TestMachine() { std::fclose(console_); }
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    SimulatorState& state() { return *state_; }
    MachineState& machine() { return state_->machine; }
    Word& word(int address) { return state_->machine.memory[address]; }

    // Everything written on the console so far.
    std::string output() {
        console_flush(*state_);
        std::string text;
        char chunk[4096];
        off_t offset = 0;
        for (;;) {
            const ssize_t n = ::pread(fileno(console_), chunk, sizeof chunk, offset);
            if (n <= 0) break;
            text.append(chunk, static_cast<std::size_t>(n));
            offset += n;
        }
        return text;
    }

   private:
    std::unique_ptr<SimulatorState> state_;
    std::FILE* console_;
};
