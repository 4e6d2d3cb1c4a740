// Picture files of the plotter's paper: PNG and PDF through cairo (where the build has it) and
// SVG of our own. Uses the devices' paper; the run writes the file when it ends.
#pragma once

#include <optional>
#include <string>

#include "../devices/paper.h"

enum class PictureFormat { png, pdf, svg };

// The format the name's extension asks for (.png, .pdf or .svg, in any case), if this build
// writes it.
std::optional<PictureFormat> picture_format_of(const std::string& name);

// Why `name` cannot take a picture file, checked before the run: an extension this build does
// not write, or a place where no file can be created; nothing when it can. Creates nothing.
std::optional<std::string> picture_file_refusal(const std::string& name);

// Writes the paper's picture to `name`: black marks on white, a pixel a unit, the runs of marked
// pixels as rectangles in PDF and SVG. The picture goes to a new file beside `name` that then
// takes its place, so that `name` is never left half written. Returns why it failed, if it did.
std::optional<std::string> picture_file_write(const Paper& paper, const std::string& name);
