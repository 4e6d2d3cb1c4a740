// The seams as the page fills them. Each call across to the page is one small function of the
// page's JavaScript, reached through the module's `page` object (page/machine.js).
#include "page_devices.h"

#include <emscripten.h>

#include "output/console.h"

namespace {

// clang-format off
EM_JS(void, page_plotter_show, (const void* pixels, int width, int height), {
    Module.page.plotterShow(pixels, width, height);
});
// The page's turn: resolves once the page has drawn and handled what waited; true when the
// operator has pressed "Kill Elliott".
EM_ASYNC_JS(int, page_turn, (double instructions), {
    return (await Module.page.turn(instructions)) ? 1 : 0;
});
// Waits for the operator's next line: its length in bytes, or -1 for the end of the input.
EM_ASYNC_JS(int, page_keyboard_line_wait, (), {
    return await Module.page.keyboardLineWait();
});
// The bytes of the line just waited for.
EM_JS(void, page_keyboard_line_copy, (char* bytes), {
    Module.page.keyboardLineCopy(bytes);
});
// clang-format on

// The page's turn comes at least this often while the machine runs, so that it keeps drawing
// and answering the operator; a turn costs a few hundredths of a millisecond.
constexpr double turn_every_milliseconds = 15;

constexpr std::uint32_t white = 0xffffffff, black = 0xff000000;  // RGBA bytes, little-endian

}  // namespace

void PagePlotter::picture_clear() {
    std::fill(picture_.begin(), picture_.end(), white);
    changed_ = false;
}

void PagePlotter::show() {
    if (!changed_) return;
    page_plotter_show(picture_.data(), width, height);
    changed_ = false;
}

bool PagePlotter::open() {
    changed_ = true;
    return true;
}

void PagePlotter::line_mark(int x1, int y1, int x2, int y2) {
    // A step moves the pen by at most one pixel each way: the line is its two end pixels.
    pixel_mark(x1, y1);
    pixel_mark(x2, y2);
}

void PagePlotter::pixel_mark(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    picture_[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = black;
    changed_ = true;
}

void PageHost::page_update() {
    console_flush(state_);
    plotter_.show();
}

bool PageHost::turn_due() { return emscripten_get_now() - last_turn_ >= turn_every_milliseconds; }

bool PageHost::turn() {
    page_update();
    if (page_turn(static_cast<double>(state_.instcount)) != 0) operator_.kill_requested = true;
    last_turn_ = emscripten_get_now();
    return operator_.kill_requested;
}

bool PageKeyboard::line_get(std::string& line) {
    host_.page_update();
    const int length = page_keyboard_line_wait();
    if (length < 0) {
        operator_.kill_requested = true;
        line.clear();
        return false;
    }
    line.resize(static_cast<std::size_t>(length));
    page_keyboard_line_copy(line.data());
    return true;
}
