// The page's entry points into the simulator: one run on the files of the working folder, the
// Tapewright assembler for a demo's source, and the plotter's paper for its picture files. The
// page (page/machine.js) calls them; nothing else in the project does.
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devices/paper.h"
#include "page_devices.h"
#include "run/run.h"
#include "simulator_state.h"
#include "tapewright.h"

namespace {

// The canvas and the paper outlive their run: the page keeps showing the last run's plot, and
// the paper's picture files are of it.
PageOperator page_operator;
PagePlotter plotter(page_operator);
Paper paper;

// Emscripten's file system starts with the file-creation mask 0777, which would leave every
// file a run or Tapewright makes (a punched tape, an assembled tape) unreadable, even by the
// page; a command-line program starts with the usual 022.
void file_creation_mask_usual() { ::umask(022); }

// A command-line run ends with the program, and the system closes every file the run left open
// (the command file, the tapes, the library, the console). A page goes on to the next run, so
// they are closed here.
void run_files_close(SimulatorState& state) {
    if (state.console.f != nullptr) std::fclose(state.console.f);
    if (state.peripherals.lib != nullptr) std::fclose(state.peripherals.lib);
    for (const int fd :
         {state.peripherals.file.fd, state.peripherals.tape.fd, state.console.writer.fd}) {
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace

extern "C" {

// One run of the simulator in the working folder, as the command-line program runs in the
// current directory; the console goes to the page's teleprinter device. Returns the exit status;
// a failed run has written its line to standard error.
EMSCRIPTEN_KEEPALIVE int page_run() {
    file_creation_mask_usual();
    page_operator = {};
    plotter.picture_clear();
    paper = Paper{};
    auto state = std::make_unique<SimulatorState>();
    PageHost host(*state, plotter, page_operator);
    PageKeyboard keyboard(host, page_operator);
    state->plotter.display = &plotter;
    state->plotter.paper = &paper;
    state->host = &host;
    state->console.keyboard = &keyboard;
    state->console.writer.fd = ::open("/dev/teleprinter", O_WRONLY);
    const int status = simulator_run(*state);
    plotter.show();
    run_files_close(*state);
    return status;
}

// Assembles the Tapewright source file `source` into the load tape `tape`, both in the working
// folder. Returns Tapewright's status; its complaints go to standard error.
EMSCRIPTEN_KEEPALIVE int page_assemble(const char* source, const char* tape) {
    file_creation_mask_usual();
    TapewrightOptions options;
    options.input = source;
    options.tape = tape;
    std::istringstream in;
    std::ostringstream out, err;
    const int status = tapewright_run(options, in, out, err);
    std::fputs(err.str().c_str(), stderr);
    return status;
}

// The last run's paper as an SVG document (the simulator's own writer).
EMSCRIPTEN_KEEPALIVE const char* page_paper_svg() {
    static std::string svg;
    svg = paper_svg(paper);
    return svg.c_str();
}

// The last run's paper for the page to draw: its picture's width and height, the picture pixel
// of the canvas's (0, 0), and how many marks lay beyond the largest picture; then the runs of
// marked pixels, three numbers each (row, first column, length) from `page_paper_runs`.
EMSCRIPTEN_KEEPALIVE const double* page_paper_picture() {
    static double numbers[5];
    const PaperPicture picture = paper_picture(paper);
    numbers[0] = picture.width;
    numbers[1] = picture.height;
    numbers[2] = picture.origin_x;
    numbers[3] = picture.origin_y;
    numbers[4] = static_cast<double>(paper.left_out);
    return numbers;
}

// The runs of marked pixels, as `page_paper_picture` describes them, and their number.
EMSCRIPTEN_KEEPALIVE const std::int32_t* page_paper_runs(int* count) {
    static std::vector<std::int32_t> runs;
    runs.clear();
    paper_runs_for_each(paper, [](std::int32_t y, std::int32_t x, std::int32_t length) {
        runs.insert(runs.end(), {y, x, length});
    });
    *count = static_cast<int>(runs.size() / 3);
    return runs.data();
}

}  // extern "C"
