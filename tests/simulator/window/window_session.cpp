/*
 * Starts Xvfb and openbox as child processes, reads back the display number Xvfb chooses through a
 * pipe, and then runs the simulator on that display with a pipe as its keyboard and files for its
 * output. On the X side it finds the plot window by walking the window tree for its title, reads
 * the picture back with XGetImage, and fakes pointer input through XTEST. Every wait polls against
 * a steady_clock deadline in steps of poll_interval. ChildProcess owns each started program and
 * ends it with SIGTERM, then SIGKILL. A VirtualDisplay must exist before a SimulatorSession can be
 * given its name, and plot_window_await must find the window before any picture can be read.
 */
#include "window_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// Read by environment_with_display, which copies this process's own variables.
extern char** environ;

namespace plot_window {

namespace {

// Windows are matched on this exact title, so if the simulator's title differs, plot_window_await
// returns 0.
constexpr const char* plot_window_title = "QUENMARK-NT-R - Elliott - 18bit Simulator";
// Bounds both the wait for Xvfb's display number and the wait for openbox to announce itself.
constexpr milliseconds start_timeout{20000};
// The pause between tries in every wait loop, and also poll's own timeout in display_number_read.
constexpr milliseconds poll_interval{20};

// Windows come and go while the tests look at them: an X error only makes the call at hand fail.
int x_error_ignore(Display*, XErrorEvent*) { return 0; }

// ended_within, output_shows_within, plot_window_await and picture_await each try once before they
// look at the deadline.
bool before(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::steady_clock::now() < deadline;
}

// O_CLOEXEC keeps the parent's copy out of other children; the dup2 in the child makes a copy
// without that flag, so the copy survives exec.
int null_device_open() {
    const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open /dev/null");
    return fd;
}

// Reads the display number that Xvfb writes once it accepts connections.
std::string display_number_read(int fd, milliseconds timeout) {
    // Reads are joined until a newline arrives: reading "1" and then "2\n" returns "12". A poll
    // timeout or interruption just loops again, and a read of 0 means the write end has closed.
    // That can only happen once Xvfb has ended, because the parent closes its own copy first.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    while (text.find('\n') == std::string::npos && before(deadline)) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(poll_interval.count())) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;  // Xvfb ended without a display
        text.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = text.find('\n');
    // An empty result covers a timeout, an early end and an empty first line alike; the caller
    // treats it as failure.
    if (end == std::string::npos || end == 0) return "";
    return text.substr(0, end);
}

// A window manager that follows EWMH sets this root property to one window. Because only_if_exists
// is False, the atom is created if it is missing, so before openbox starts the property simply
// reads as absent.
bool window_manager_running(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &after, &data);
    const bool running = status == Success && type == XA_WINDOW && items == 1;
    if (data != nullptr) XFree(data);
    return running;
}

// Depth first, a window before its children: returns the first viewable window whose WM_NAME
// equals title, else 0. A window that matches but is not viewable is still searched below. If a
// window vanishes mid-walk, XQueryTree fails under x_error_ignore and that branch yields 0.
Window shown_window_named(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            return window;
        }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        found = shown_window_named(display, children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Moves the pointer to (x, y) of the window itself.
void pointer_move_in_window(Display* display, Window window, int x, int y) {
    // XTestFakeMotionEvent takes root coordinates, so the window-relative point is translated
    // first. XSync waits until the server has handled the motion before the next request.
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
    XSync(display, False);
}

}  // namespace

// ---- Processes

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::vector<std::string>& environment,
                           const std::string& directory, int input_fd, int output_fd,
                           int error_fd) {
    // The argument and variable arrays are built before fork, so the child makes only system calls
    // between fork and exec. They point into the caller's strings, which the child's copy of
    // memory keeps.
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> variables;
    for (const std::string& variable : environment)
        variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);
    // If the parent died between fork and prctl, no death signal would ever come; getppid then
    // differs from this value and the child leaves at once.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Should the test die, nothing it started stays behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        if (chdir(directory.c_str()) != 0) _exit(126);
        // The descriptors become 0, 1 and 2. Exit code 126 means setup failed and 127 means exec
        // failed; exit_status reports both.
        if (dup2(input_fd, 0) < 0 || dup2(output_fd, 1) < 0 || dup2(error_fd, 2) < 0) _exit(126);
        execvpe(arguments[0], arguments.data(), variables.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() { stop(); }

// Polls waitpid without blocking every 5 ms. Once reaped, wait_status_ is kept and later calls
// return true at once without calling waitpid again. A zero timeout still makes one try.
bool ChildProcess::ended_within(milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_) {
        if (waitpid(pid_, &wait_status_, WNOHANG) == pid_) {
            reaped_ = true;
        } else if (!before(deadline)) {
            return false;
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    return true;
}

int ChildProcess::exit_status() const {
    // Gives -1 both before the program is reaped and when a signal ended it.
    return reaped_ && WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : -1;
}

// Allows 3 s after SIGTERM. SIGKILL cannot be caught, so the blocking waitpid that follows
// returns.
void ChildProcess::stop() {
    if (reaped_ || pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (ended_within(milliseconds(3000))) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &wait_status_, 0);
    reaped_ = true;
}

// With ":3" the copy ends in "DISPLAY=:3"; with "" no DISPLAY is left at all, which is how Xvfb is
// started.
std::vector<std::string> environment_with_display(const std::string& display) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        // Only an X display of the test's choosing, never one the test was started with.
        if (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") ||
            text.starts_with("GDK_BACKEND=")) {
            continue;
        }
        environment.push_back(text);
    }
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    return environment;
}

// ---- The virtual display

VirtualDisplay::VirtualDisplay() {
    // Installed before any X call here, so X errors make the call at hand fail instead of reaching
    // Xlib's default handler, which ends the process.
    XSetErrorHandler(x_error_ignore);
    const int null_fd = null_device_open();
    int number_pipe[2];
    // The write end becomes Xvfb's standard output, which is why "-displayfd" is given 1.
    if (pipe2(number_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Xvfb chooses a free display number and writes it to its standard output when ready.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"},
        environment_with_display(""), "/", null_fd, number_pipe[1], null_fd);
    // Without this close, the parent's own write end would keep the pipe open, and an Xvfb that
    // dies would cost the full timeout instead of ending the read.
    close(number_pipe[1]);
    const std::string number = display_number_read(number_pipe[0], start_timeout);
    close(number_pipe[0]);
    // server_ is already constructed, so when the constructor throws, its destructor stops Xvfb.
    if (number.empty()) {
        close(null_fd);
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    // A number "3" gives the name ":3".
    name_ = ":" + number;
    manager_ = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                              environment_with_display(name_), "/", null_fd,
                                              null_fd, null_fd);
    close(null_fd);
    connection_ = XOpenDisplay(name_.c_str());
    if (connection_ == nullptr) throw std::runtime_error("cannot connect to Xvfb on " + name_);
    const auto deadline = std::chrono::steady_clock::now() + start_timeout;
    // Waiting for the check property means openbox is managing the display before any window the
    // tests look at is mapped.
    while (!window_manager_running(connection_)) {
        if (!before(deadline)) throw std::runtime_error("openbox did not start (is it installed?)");
        std::this_thread::sleep_for(poll_interval);
    }
}

// The connection is closed first, then openbox is stopped before Xvfb, the reverse of their start.
VirtualDisplay::~VirtualDisplay() {
    if (connection_ != nullptr) XCloseDisplay(connection_);
    manager_.reset();
    server_.reset();
}

// ---- The simulator

SimulatorSession::SimulatorSession(const std::string& command_file, const std::string& display,
                                   const std::vector<std::string>& arguments) {
    fixture::commands_lay_out(work_.path(), command_file);
    int keyboard[2];
    // The read end becomes the simulator's standard input and the write end stays in keyboard_fd_.
    // Closing the parent's read end below lets a write fail once the simulator ends.
    if (pipe2(keyboard, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    keyboard_fd_ = keyboard[1];
    // O_TRUNC starts both files empty; output() and errors() reread them whole while the program
    // runs.
    const int out =
        open((streams_.path() / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err =
        open((streams_.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) throw std::runtime_error("cannot create the output files");
    std::vector<std::string> environment = environment_with_display(display);
    environment.push_back("NO_AT_BRIDGE=1");  // no accessibility bus on a virtual display
    std::vector<std::string> command{QUENMARK_PATH};
    // The given arguments follow the program path in order.
    command.insert(command.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<ChildProcess>(command, environment, work_.path().string(),
                                              keyboard[0], out, err);
    close(keyboard[0]);
    close(out);
    close(err);
}

SimulatorSession::~SimulatorSession() {
    // The simulator sees end of input on its keyboard before process_ is stopped.
    if (keyboard_fd_ >= 0) close(keyboard_fd_);
    process_.reset();
}

void SimulatorSession::keyboard_put(const std::string& text) {
    // Ignoring SIGPIPE lasts for the whole process from the first call on.
    signal(SIGPIPE, SIG_IGN);  // a simulator that has ended makes the write fail, not the test
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from where it stopped; any failure
    // ends it silently.
    while (done < text.size()) {
        const ssize_t n = write(keyboard_fd_, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string SimulatorSession::output() const {
    return fixture::file_read(streams_.path() / "stdout");
}

std::string SimulatorSession::errors() const {
    return fixture::file_read(streams_.path() / "stderr");
}

bool SimulatorSession::output_shows_within(const std::string& text, milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The whole output is reread on each try, and text may match anywhere in it, including output
    // from earlier steps.
    while (output().find(text) == std::string::npos) {
        if (!before(deadline)) return false;
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

// ---- The window

std::set<Pixel> Picture::black() const {
    std::set<Pixel> pixels;
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            // Only exact 0x000000 counts, so a dark grey pixel is left out.
            if (at(x, y) == 0x000000) pixels.insert({x, y});
        }
    }
    return pixels;
}

int Picture::neither_black_nor_white() const {
    int count = 0;
    // Counts each pixel that is neither pure black nor pure white, for example a grey or coloured
    // one.
    for (std::uint32_t colour : colours) count += colour != 0x000000 && colour != 0xFFFFFF;
    return count;
}

Window plot_window_await(Display* display, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const Window window =
            shown_window_named(display, DefaultRootWindow(display), plot_window_title);
        // The whole tree is searched again on each try; after the deadline the result is 0.
        if (window != 0 || !before(deadline)) return window;
        std::this_thread::sleep_for(poll_interval);
    }
}

std::optional<Picture> picture_get(Display* display, Window window) {
    // XSync first, so fake input sent earlier has been handled before the picture is read. The
    // area starts border_width in on both axes and is 640 by 480.
    XSync(display, False);
    XImage* image = XGetImage(display, window, border_width, border_width, picture_width,
                              picture_height, AllPlanes, ZPixmap);
    // Fails when the window has gone or the area cannot be read; the error handler keeps that from
    // ending the test.
    if (image == nullptr) return std::nullopt;
    Picture picture;
    picture.colours.reserve(picture_width * picture_height);
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            // Only the low 24 bits are kept, so 0xFF00FF00 is stored as 0x00FF00.
            picture.colours.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) &
                                      0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return picture;
}

std::optional<Picture> picture_await(Display* display, Window window,
                                     const std::function<bool(const Picture&)>& wanted,
                                     milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::optional<Picture> picture = picture_get(display, window);
        // The last reading comes back even when wanted never held, or nullopt when that reading
        // failed, so the caller must check it again.
        if ((picture && wanted(*picture)) || !before(deadline)) return picture;
        std::this_thread::sleep_for(poll_interval);
    }
}

void pointer_move(Display* display, Window window, int x, int y) {
    // Picture pixel (0, 0) is window pixel (5, 5).
    pointer_move_in_window(display, window, border_width + x, border_width + y);
}

void button_press(Display* display, int button) {
    // The event goes wherever the pointer is, so a pointer move must come first, as click does.
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    XSync(display, False);
}

void button_release(Display* display, int button) {
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    XSync(display, False);
}

void click(Display* display, Window window, int x, int y, int button) {
    pointer_move(display, window, x, y);
    button_press(display, button);
    button_release(display, button);
}

void kill_button_click(Display* display, Window window) {
    XWindowAttributes attributes;
    // When the window cannot be queried, nothing is clicked.
    if (XGetWindowAttributes(display, window, &attributes) == 0) return;
    // The button fills the width of the window below the picture.
    const int top = border_width + picture_height;
    const int bottom = attributes.height - border_width;
    // For a window 530 high, top is 485 and bottom is 525, so the click lands at y 505.
    pointer_move_in_window(display, window, attributes.width / 2, (top + bottom) / 2);
    button_press(display, 1);
    button_release(display, 1);
}

void close_box_press(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // asked for by the operator
    // Sent to the root with the substructure masks, so the window manager gets the request and
    // closes the window itself.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

}  // namespace plot_window
