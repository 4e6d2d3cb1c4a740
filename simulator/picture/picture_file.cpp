// Writing the plotter's paper as a picture file.
#include "picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "file_replace.h"

#ifdef QUENMARK_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>
#endif

namespace {

// Works on unsigned char values because std::tolower is undefined for negative char values, and
// lowers case so that "Plot.PNG" matches ".png".
std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

#ifdef QUENMARK_CAIRO

// Turns a cairo status into this file's failure form: nothing on success, otherwise cairo's own
// text for the status.
std::optional<std::string> cairo_failure(cairo_status_t status) {
    if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
    return std::string(cairo_status_to_string(status));
}

// A byte a pixel, which is what cairo's PNG writer works from whatever the surface: grey levels,
// 255 white and 0 black.
std::optional<std::string> png_write(const Paper& paper, const std::string& path) {
    const PaperPicture picture = paper_picture(paper);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_A8, picture.width, picture.height);
    if (const auto failure = cairo_failure(cairo_surface_status(surface))) {
        cairo_surface_destroy(surface);
        return failure;
    }
    // Flushed before the pixel bytes are touched directly, and marked dirty after, so that cairo
    // and the direct writes do not disagree about the surface's contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Whitens every row in full, including any padding where the stride is wider than the picture.
    std::memset(data, 0xFF, static_cast<std::size_t>(stride) * picture.height);
    // A run starts at row y, column x, so its first byte is y * stride + x; with a stride of 644,
    // y = 2, x = 5 and length 3 blacken bytes 1293 to 1295.
    paper_runs_for_each(paper, [&](std::int32_t y, std::int32_t x, std::int32_t length) {
        std::memset(data + static_cast<std::ptrdiff_t>(y) * stride + x, 0,
                    static_cast<std::size_t>(length));
    });
    cairo_surface_mark_dirty(surface);
    const auto failure = cairo_failure(cairo_surface_write_to_png(surface, path.c_str()));
    cairo_surface_destroy(surface);
    return failure;
}

// Draws straight into `path`: a white page, then each run as a black rectangle one pixel high,
// with antialiasing off so that the rectangles keep hard pixel edges.
std::optional<std::string> pdf_write(const Paper& paper, const std::string& path) {
    const PaperPicture picture = paper_picture(paper);
    cairo_surface_t* surface =
        cairo_pdf_surface_create(path.c_str(), picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    int pending = 0;
    paper_runs_for_each(paper, [&](std::int32_t y, std::int32_t x, std::int32_t length) {
        cairo_rectangle(cr, x, y, length, 1);
        if (++pending == 4096) {  // filled a batch at a time, so that no path grows too long
            cairo_fill(cr);
            pending = 0;
        }
    });
    // Fills the rectangles left over after the last full batch of 4096, or all of them when there
    // were fewer.
    cairo_fill(cr);
    // The context's status is read before the context is destroyed; the surface's status is read
    // only after finishing, when the PDF has been written out, and only if no earlier failure was
    // found, so the first failure is the one returned.
    auto failure = cairo_failure(cairo_status(cr));
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (!failure) failure = cairo_failure(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return failure;
}

#endif

}  // namespace

// Only the last extension counts: "run.tar.svg" gives ".svg", and a name with no extension gives
// none.
std::optional<PictureFormat> picture_format_of(const std::string& name) {
    const std::string extension = lower_case(std::filesystem::path(name).extension().string());
    if (extension == ".svg") return PictureFormat::svg;
#ifdef QUENMARK_CAIRO
    if (extension == ".png") return PictureFormat::png;
    if (extension == ".pdf") return PictureFormat::pdf;
#endif
    return std::nullopt;
}

std::optional<std::string> picture_file_refusal(const std::string& name) {
    // The tests run in order and the first refusal is returned: the format, a NUL, then an
    // existing file, then its folder.
    if (!picture_format_of(name)) {
#ifdef QUENMARK_CAIRO
        return "a plot file's name ends in .png, .pdf or .svg, not \"" + name + "\"";
#else
        return "this build writes plot files only as .svg, not \"" + name + "\"";
#endif
    }
    // c_str() would end the name at the NUL, so the tests below would check a different path.
    if (name.find('\0') != std::string::npos) return "a plot file's name holds a NUL character";
    struct stat status {};
    // A name that does not exist yet fails stat and skips to the folder test.
    if (::stat(name.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return "the plot file \"" + name + "\" is a directory";
        if (::access(name.c_str(), W_OK) != 0) {
            return "the plot file \"" + name + "\" cannot be written: " + std::strerror(errno);
        }
    }
    // The picture is written beside the name and then takes its place: the folder must take it.
    std::filesystem::path folder = std::filesystem::path(name).parent_path();
    // A bare name such as "out.svg" has an empty parent path and lives in the working folder.
    if (folder.empty()) folder = std::filesystem::current_path();
    // Making a new entry in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "the plot file \"" + name + "\" cannot be created: " + std::strerror(errno);
    }
    return std::nullopt;
}

std::optional<std::string> picture_file_write(const Paper& paper, const std::string& name) {
    const std::optional<PictureFormat> format = picture_format_of(name);
    // Checked again here because this is called without picture_file_refusal necessarily having
    // passed.
    if (!format) return "not a picture file's name";
    std::string temporary;
    if (const auto failure = temporary_beside(name, temporary)) return failure;
    std::optional<std::string> failure;
    switch (*format) {
        case PictureFormat::svg:
            failure = file_contents_write(temporary, paper_svg(paper));
            break;
        // In a build without cairo, picture_format_of never returns png or pdf, so neither of
        // these cases is reached there.
        case PictureFormat::png:
#ifdef QUENMARK_CAIRO
            failure = png_write(paper, temporary);
#endif
            break;
        case PictureFormat::pdf:
#ifdef QUENMARK_CAIRO
            failure = pdf_write(paper, temporary);
#endif
            break;
    }
    // The temporary takes the name's place only after it was written completely.
    if (!failure) failure = temporary_settle(temporary, name);
    // Any failure, in writing or in settling, attempts to delete the temporary; `name` is not
    // touched on failure, and the result of the removal is ignored.
    if (failure) std::remove(temporary.c_str());
    return failure;
}
