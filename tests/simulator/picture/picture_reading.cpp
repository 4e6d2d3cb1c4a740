/*
 * Reads a picture file back into Marks: its width and height, the set of black pixel coordinates
 * and a count of pixels that are neither pure black nor pure white. picture_read picks the reader
 * by file extension. A PNG is decoded with cairo, an SVG is parsed with expat against the layout
 * of one white page rectangle plus a black group of one-pixel-high rects, and a PDF is rendered
 * with pdftoppm to a grey PGM and then scanned. Every reader reports a file that does not fit its
 * expected form by throwing std::runtime_error.
 */
#include "picture_reading.h"

#include <cairo.h>
#include <expat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fixture.h"

namespace picture_reading {

// Expects four bytes per pixel with colour in the low 24 bits, as the RGB24 surface from png_read
// has. Flushing first makes pending drawing visible in the raw data. Exactly 0 counts as black,
// exactly 0xFFFFFF as white, and any other colour is only counted.
Marks surface_marks(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    Marks marks;
    marks.width = cairo_image_surface_get_width(surface);
    marks.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < marks.height; ++y) {
        // Rows start stride bytes apart, which may be more than width times four, so each row is
        // found from the stride and not from the width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < marks.width; ++x) {
            const std::uint32_t colour = row[x] & 0xFFFFFF;
            if (colour == 0) {
                marks.black.insert({x, y});
            } else if (colour != 0xFFFFFF) {
                ++marks.neither_black_nor_white;
            }
        }
    }
    return marks;
}

Marks png_read(const std::filesystem::path& path) {
    // On failure cairo returns an error surface rather than null, so it is still destroyed before
    // throwing.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error("not a PNG picture: " + path.string());
    }
    // Drawn onto a surface of known layout, whatever the file's own.
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(rgb);
    // Painting red under the picture makes any transparent or partly transparent pixel come out
    // neither black nor white, instead of passing as either.
    cairo_set_source_rgb(cr, 1, 0, 0);  // red where the picture were transparent
    cairo_paint(cr);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const Marks marks = surface_marks(rgb);
    cairo_surface_destroy(rgb);
    // Both surfaces are released only after surface_marks has built its own Marks.
    cairo_surface_destroy(surface);
    return marks;
}

namespace {

// State shared by the expat callbacks through the parser's user data. problem holds the last
// problem seen, and in_marks_group is true between the start and end of a g element filled black.
struct SvgReading {
    Marks marks;
    int depth = 0;
    bool in_marks_group = false;
    std::string problem;
};

// Expat gives attributes as alternating name and value pointers ending in null. A missing
// attribute yields an empty string, which whole_number then reports as a problem.
std::string attribute(const XML_Char** attributes, const std::string& name) {
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (name == attributes[i]) return attributes[i + 1];
    }
    return "";
}

// Accepts digits only, so a sign, a decimal point or an empty text records a problem and yields 0.
// Parsing carries on, and svg_read throws afterwards. A digit string too large for int makes
// std::stoi throw std::out_of_range.
int whole_number(const std::string& text, SvgReading& reading) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        reading.problem = "not a whole number: \"" + text + "\"";
        return 0;
    }
    return std::stoi(text);
}

void XMLCALL element_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<SvgReading*>(data);
    const std::string element = name;
    ++reading.depth;
    if (element == "svg") {
        reading.marks.width = whole_number(attribute(attributes, "width"), reading);
        reading.marks.height = whole_number(attribute(attributes, "height"), reading);
    } else if (element == "g") {
        // Any g whose fill is other than black switches the group off, so its rects are checked as
        // the page instead.
        reading.in_marks_group = attribute(attributes, "fill") == "#000000";
    } else if (element == "rect" && reading.in_marks_group) {
        if (attribute(attributes, "height") != "1") reading.problem = "a mark not one pixel high";
        const int x = whole_number(attribute(attributes, "x"), reading);
        const int y = whole_number(attribute(attributes, "y"), reading);
        const int width = whole_number(attribute(attributes, "width"), reading);
        // A run expands to width pixels on row y: x 0, y 0, width 2 gives (0, 0) and (1, 0).
        for (int i = 0; i < width; ++i) reading.marks.black.insert({x + i, y});
    } else if (element == "rect") {
        // The page: white and the whole picture.
        if (attribute(attributes, "fill") != "#ffffff" ||
            whole_number(attribute(attributes, "width"), reading) != reading.marks.width ||
            whole_number(attribute(attributes, "height"), reading) != reading.marks.height) {
            reading.problem = "the page is not a white rectangle of the picture's size";
        }
    } else {
        reading.problem = "unexpected element " + element;
    }
}

void XMLCALL element_end(void* data, const XML_Char* name) {
    auto& reading = *static_cast<SvgReading*>(data);
    --reading.depth;
    // Any closing g clears the flag, so a rect after the marks group is taken as a page rectangle
    // and not as marks.
    if (std::string(name) == "g") reading.in_marks_group = false;
}

}  // namespace

Marks svg_read(const std::filesystem::path& path) {
    const std::string text = fixture::file_read(path);
    SvgReading reading;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, element_start, element_end);
    // The whole text goes to expat in one call, marked final.
    const bool parsed =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    // The error text is fetched while the parser still exists, and the parser is freed before any
    // throw. A malformed file reports its XML error ahead of any recorded problem.
    const std::string error = parsed ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (!parsed) throw std::runtime_error("not XML: " + error);
    if (!reading.problem.empty()) throw std::runtime_error(reading.problem);
    return reading.marks;
}

Marks pdf_read(const std::filesystem::path& path) {
    const fixture::ScratchDirectory work;
    const std::filesystem::path page = work.path() / "page";
    // At 72 dots per inch one pixel is one point. With -singlefile, pdftoppm writes page.pgm
    // without a page-number suffix, which is the name read below.
    const std::string command = "pdftoppm -r 72 -gray -singlefile '" + path.string() + "' '" +
                                page.string() + "'";
    const int status = std::system(command.c_str());
    // A tool killed by a signal or exiting non-zero both count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("pdftoppm could not render " + path.string());
    }
    // A binary PGM: "P5", width, height, the largest value, then a byte a pixel.
    const std::string pgm = fixture::file_read(page.string() + ".pgm");
    std::size_t at = 0;
    // Each call skips whitespace and returns the next run of non-whitespace characters, leaving at
    // just after it.
    auto token = [&] {
        while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
        const std::size_t start = at;
        while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
        return pgm.substr(start, at - start);
    };
    if (token() != "P5") throw std::runtime_error("not a binary PGM");
    Marks marks;
    marks.width = std::stoi(token());
    marks.height = std::stoi(token());
    if (token() != "255") throw std::runtime_error("not an 8-bit PGM");
    // Skips the single whitespace byte that separates the header from the pixel bytes. Without
    // this, the size check below would be off by one.
    ++at;  // the one blank after the header
    // The pixel data must be exactly one byte per pixel, so a 640 by 480 page needs 307200 bytes
    // after the header.
    if (pgm.size() - at != static_cast<std::size_t>(marks.width) * marks.height) {
        throw std::runtime_error("a PGM of the wrong size");
    }
    for (int y = 0; y < marks.height; ++y) {
        for (int x = 0; x < marks.width; ++x) {
            const auto grey = static_cast<unsigned char>(pgm[at + y * marks.width + x]);
            // Greys below 128 count as black. Any grey other than 0 or 255 is also counted, so one
            // dark grey pixel adds to both.
            if (grey < 128) marks.black.insert({x, y});
            if (grey != 0 && grey != 255) ++marks.neither_black_nor_white;
        }
    }
    return marks;
}

Marks picture_read(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // The extension match is case-sensitive, so ".PNG" is refused.
    if (extension == ".png") return png_read(path);
    if (extension == ".svg") return svg_read(path);
    if (extension == ".pdf") return pdf_read(path);
    throw std::runtime_error("not a picture file: " + path.string());
}

}  // namespace picture_reading
