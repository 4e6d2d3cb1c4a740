// The plotter's paper: every pixel the pen has marked, kept in tiles of bits that exist only
// where something is marked. The picture of the paper covers the window area (0..639 by
// 0..479) and every kept mark, and is never more than 16384 pixels either way: a mark that
// would make it larger, with the window area and the marks kept before it, is left out and
// counted. So the paper never holds more than a 16384 by 16384 picture's bits, however long the
// pen goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

inline constexpr int paper_window_width = 640;
inline constexpr int paper_window_height = 480;
inline constexpr int paper_largest_side = 16384;

// 64 by 64 pixels: bit x of rows[y] is the pixel (x, y) of the tile.
struct PaperTile {
    std::uint64_t rows[64] = {};
};

struct Paper {
    std::unordered_map<std::uint64_t, std::unique_ptr<PaperTile>> tiles;  // by tile_key
    bool marked = false;             // some mark has been kept
    std::int32_t min_x = 0, max_x = 0;  // the kept marks' extent, when `marked`
    std::int32_t min_y = 0, max_y = 0;
    std::int64_t left_out = 0;       // marks that did not fit the largest picture
    std::uint64_t last_key = 0;      // the tile marked last, found again without a lookup
    PaperTile* last_tile = nullptr;
    std::int32_t last_left = 0, last_top = 0;  // its first pixel
    // The part of that tile within the marks' extent: a mark there changes nothing but its bit.
    std::int32_t near_left = 0, near_top = 0;
    std::uint32_t near_width = 0, near_height = 0;
};

// The picture of the paper: its size, and where the window area's origin lies in it.
struct PaperPicture {
    std::int32_t width = paper_window_width, height = paper_window_height;
    std::int32_t origin_x = 0, origin_y = 0;  // the picture pixel of the window's (0, 0)
};

void paper_pixel_mark(Paper& paper, std::int32_t x, std::int32_t y);

// Most marks fall near the last one: only their bit to set.
inline void paper_pixel_mark_near(Paper& paper, std::int32_t x, std::int32_t y) {
    const auto across = static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(paper.near_left);
    const auto down = static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(paper.near_top);
    if (across < paper.near_width && down < paper.near_height) {
        paper.last_tile->rows[y - paper.last_top] |= std::uint64_t{1} << (x - paper.last_left);
    } else {
        paper_pixel_mark(paper, x, y);
    }
}

// A pen-down step marks the pixels of the line from (x1, y1) to (x2, y2); a pen step moves at
// most one pixel each way, so these are its two ends (one pixel when the pen stood still).
inline void paper_line_mark(Paper& paper, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                            std::int32_t y2) {
    paper_pixel_mark_near(paper, x1, y1);
    if (x2 != x1 || y2 != y1) paper_pixel_mark_near(paper, x2, y2);
}

PaperPicture paper_picture(const Paper& paper);

// Calls `run` for each horizontal run of marked pixels, row by row from the top and from left
// to right within a row, in the picture's coordinates: the run is row y, columns x to x + length
// - 1.
void paper_runs_for_each(const Paper& paper,
                         const std::function<void(std::int32_t y, std::int32_t x,
                                                  std::int32_t length)>& run);

// The picture as an SVG document: a white page of the picture's size, one unit a pixel, and a
// black rectangle one pixel high for each run of marked pixels.
std::string paper_svg(const Paper& paper);
