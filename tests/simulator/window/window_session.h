// What the plot window tests need around the real simulator: a virtual X display of their own
// with a window manager, the simulator running there in a scratch directory while the test
// works its window, and the window's picture read back pixel by pixel. Every process started
// here is ended when its object goes, also when a test fails half way.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace plot_window {

using std::chrono::milliseconds;

// A program started with fork and exec. It is killed (if it still runs) and reaped when the
// object goes; it is also killed should the test itself die.
class ChildProcess {
   public:
    // Runs `command` (looked up on PATH) in `directory` with exactly `environment`; the three
    // descriptors become its standard input, output and error.
    ChildProcess(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, const std::string& directory,
                 int input_fd, int output_fd, int error_fd);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits up to `timeout` for the program to end; true when it has ended.
    bool ended_within(milliseconds timeout);
    // The exit status, or -1 when a signal ended it; only once it has ended.
    int exit_status() const;
    // Asks the program to end, then kills it if it does not.
    void stop();

   private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int wait_status_ = 0;
};

// The environment of this test with DISPLAY replaced (or removed, when `display` is empty).
std::vector<std::string> environment_with_display(const std::string& display);

// Xvfb on a display number it finds free itself, and openbox managing its windows.
class VirtualDisplay {
   public:
    VirtualDisplay();  // throws std::runtime_error when either cannot be started
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }  // ":N"
    Display* connection() const { return connection_; }

   private:
    std::string name_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> manager_;
    Display* connection_ = nullptr;
};

// Quenmark-NT running in a scratch directory on `ElliottIn.dat` with zero store images. Its
// keyboard is a pipe the test writes to; its output can be read while it runs.
class SimulatorSession {
   public:
    SimulatorSession(const std::string& command_file, const std::string& display,
                     const std::vector<std::string>& arguments = {});
    ~SimulatorSession();
    SimulatorSession(const SimulatorSession&) = delete;
    SimulatorSession& operator=(const SimulatorSession&) = delete;

    void keyboard_put(const std::string& text);
    std::string output() const;  // standard output so far
    std::string errors() const;  // standard error so far
    // Waits up to `timeout` until the output so far holds `text`.
    bool output_shows_within(const std::string& text, milliseconds timeout) const;
    bool ended_within(milliseconds timeout) { return process_->ended_within(timeout); }
    int exit_status() const { return process_->exit_status(); }
    const std::filesystem::path& directory() const { return work_.path(); }

   private:
    fixture::ScratchDirectory work_;
    fixture::ScratchDirectory streams_;
    int keyboard_fd_ = -1;
    std::unique_ptr<ChildProcess> process_;
};

// ---- The plot window as the operator sees it

constexpr int picture_width = 640;
constexpr int picture_height = 480;
constexpr int border_width = 5;  // the picture starts this far into the window

using Pixel = std::pair<int, int>;  // x, y in the picture

struct Picture {
    std::vector<std::uint32_t> colours;  // 0xRRGGBB, row by row
    std::uint32_t at(int x, int y) const {
        return colours[static_cast<std::size_t>(y * picture_width + x)];
    }
    std::set<Pixel> black() const;
    int neither_black_nor_white() const;
};

// The shown plot window (found by its title), once it is on the screen; 0 if it never comes.
Window plot_window_await(Display* display, milliseconds timeout);
// The picture part of the window as it is on the screen now; nothing if it cannot be read.
std::optional<Picture> picture_get(Display* display, Window window);
// Reads the picture until `wanted` holds or `timeout` has passed; returns the last reading.
std::optional<Picture> picture_await(Display* display, Window window,
                                     const std::function<bool(const Picture&)>& wanted,
                                     milliseconds timeout);

// The pointer, worked through the XTEST extension: positions are picture pixels.
void pointer_move(Display* display, Window window, int x, int y);
void button_press(Display* display, int button);
void button_release(Display* display, int button);
void click(Display* display, Window window, int x, int y, int button);
// Presses "Kill Elliott", the button below the picture.
void kill_button_click(Display* display, Window window);
// What the window manager's close box does: asks it to close the window.
void close_box_press(Display* display, Window window);

}  // namespace plot_window
