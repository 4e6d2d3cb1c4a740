// What the simulator's unit tests share: a fresh state, the text written to the console so far,
// a command file opened as the current command input, and a whole run in a child process.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command_input/keyboard_source.h"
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

// What a child process left: its exit status (-1 when it did not exit by itself within a
// minute), its standard output and its standard error.
// A keyboard that is not standard input (a browser page's input line): its lines in turn, then
// the end of its input. Given the state, it notes how much console text was still unwritten at
// each request.
class LinesKeyboard final : public KeyboardSource {
   public:
    explicit LinesKeyboard(std::vector<std::string> lines, const SimulatorState* state = nullptr)
        : lines_(std::move(lines)), state_(state) {}
    bool line_get(std::string& line) override {
        if (state_ != nullptr) unwritten.push_back(state_->console.writer.used);
        if (next_ == lines_.size()) return false;
        line = lines_[next_++];
        return true;
    }
    std::vector<std::size_t> unwritten;

   private:
    std::vector<std::string> lines_;
    const SimulatorState* state_;
    std::size_t next_ = 0;
};

struct ChildRun {
    int status = -1;
    std::string out, err;
};

// Runs `body` in a child process in the folder `work`, whose working directory and standard
// streams it may take: standard output and error go to the files stdout and stderr there. The
// child exits with what `body` returns.
inline ChildRun child_run_in(const std::filesystem::path& work, const std::function<int()>& body) {
    const auto out_path = work / "stdout";
    const auto err_path = work / "stderr";
    ChildRun run;
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        _exit(body());
    }
    int wait_status = 0;
    if (fixture::child_wait(child, 60, wait_status) || !WIFEXITED(wait_status)) return run;
    run.status = WEXITSTATUS(wait_status);
    run.out = fixture::file_read(out_path);
    run.err = fixture::file_read(err_path);
    return run;
}
