// Picture files read back as the marks they show: PNG through cairo, SVG through expat (its
// rectangles), PDF rendered by pdftoppm at one pixel a point and read as grey levels, dark below
// half grey. What the tests compare is the set of marked pixels and the picture's size.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>

typedef struct _cairo_surface cairo_surface_t;

namespace picture_reading {

using Pixel = std::pair<int, int>;  // x, y from the picture's top left corner

struct Marks {
    int width = 0, height = 0;
    std::set<Pixel> black;
    int neither_black_nor_white = 0;  // pixels that are grey (a PNG or PDF that is not crisp)
};

// The marks of a cairo image surface of 24 or 32 bits a pixel, as it is drawn (alpha aside).
Marks surface_marks(cairo_surface_t* surface);

// Each throws std::runtime_error when the file cannot be read as its kind.
Marks png_read(const std::filesystem::path& path);
Marks svg_read(const std::filesystem::path& path);
Marks pdf_read(const std::filesystem::path& path);

// By the file's extension.
Marks picture_read(const std::filesystem::path& path);

}  // namespace picture_reading
