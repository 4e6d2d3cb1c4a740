// The plotter's paper and its picture as SVG, which needs no library.
#include "paper.h"

#include <algorithm>
#include <bit>
#include <map>
#include <vector>

namespace {

// A tile row is 64 pixels, so one uint64_t holds it, bit n for the column n pixels from the tile's
// left edge.
constexpr int tile_side = 64;

// Floor division by 64, negative coordinates included: 63 gives 0, -1 gives -(0/64)-1 = -1, -64
// gives -(63/64)-1 = -1 and -65 gives -(64/64)-1 = -2.
std::int32_t tile_of(std::int32_t coordinate) {
    return coordinate >= 0 ? coordinate / tile_side : -((-(coordinate + 1)) / tile_side) - 1;
}

// Each index is taken as unsigned 32 bits, x in the high half and y in the low, so negative
// indices get keys of their own; paper_runs_for_each unpacks them the same way.
std::uint64_t tile_key(std::int32_t tile_x, std::int32_t tile_y) {
    return (std::uint64_t{static_cast<std::uint32_t>(tile_x)} << 32) |
           static_cast<std::uint32_t>(tile_y);
}

// Whether a picture that holds [low, high] and the window's [0, window) stays within the
// largest side.
bool side_fits(std::int64_t low, std::int64_t high, std::int64_t window) {
    // The picture always takes in the origin and the whole window: low -10, high 100 and window 80
    // give max(101, 80) - (-10) = 111. The 64-bit sums cannot overflow for 32-bit coordinates.
    return std::max(high + 1, window) - std::min<std::int64_t>(low, 0) <= paper_largest_side;
}

}  // namespace

// The bounds are widened in 64 bits first; when either side would exceed paper_largest_side the
// pixel is only counted in left_out and the paper is left as it was, so the bounds never describe
// a picture too large.
void paper_pixel_mark(Paper& paper, std::int32_t x, std::int32_t y) {
    const std::int64_t low_x = paper.marked ? std::min(paper.min_x, x) : x;
    const std::int64_t high_x = paper.marked ? std::max(paper.max_x, x) : x;
    const std::int64_t low_y = paper.marked ? std::min(paper.min_y, y) : y;
    const std::int64_t high_y = paper.marked ? std::max(paper.max_y, y) : y;
    if (!side_fits(low_x, high_x, paper_window_width) ||
        !side_fits(low_y, high_y, paper_window_height)) {
        ++paper.left_out;
        return;
    }
    paper.marked = true;
    paper.min_x = static_cast<std::int32_t>(low_x);
    paper.max_x = static_cast<std::int32_t>(high_x);
    paper.min_y = static_cast<std::int32_t>(low_y);
    paper.max_y = static_cast<std::int32_t>(high_y);

    const std::int32_t tile_x = tile_of(x), tile_y = tile_of(y);
    const std::uint64_t key = tile_key(tile_x, tile_y);
    // Consecutive pixels in one tile reuse the cached tile and skip the lookup; the pointer is to
    // the tile the unique_ptr holds, not to a slot of the container.
    if (paper.last_tile == nullptr || paper.last_key != key) {
        std::unique_ptr<PaperTile>& tile = paper.tiles[key];
        if (!tile) tile = std::make_unique<PaperTile>();
        paper.last_tile = tile.get();
        paper.last_key = key;
        paper.last_left = tile_x * tile_side;
        paper.last_top = tile_y * tile_side;
    }
    // Because tile_of floors, x - last_left and y - last_top are always within 0 to 63.
    paper.last_tile->rows[y - paper.last_top] |= std::uint64_t{1} << (x - paper.last_left);

    // The near rectangle is the current tile clipped to the marked bounds: tile 0 with min_x 5 and
    // max_x 20 gives near_left 5 and near_width 16.
    paper.near_left = std::max(paper.last_left, paper.min_x);
    paper.near_top = std::max(paper.last_top, paper.min_y);
    paper.near_width = static_cast<std::uint32_t>(
        std::min(paper.last_left + tile_side - 1, paper.max_x) - paper.near_left + 1);
    paper.near_height = static_cast<std::uint32_t>(
        std::min(paper.last_top + tile_side - 1, paper.max_y) - paper.near_top + 1);
}

PaperPicture paper_picture(const Paper& paper) {
    PaperPicture picture;
    // An unmarked paper gives a PaperPicture with its default values.
    if (!paper.marked) return picture;
    const std::int32_t left = std::min(paper.min_x, 0), top = std::min(paper.min_y, 0);
    picture.width = std::max(paper.max_x + 1, paper_window_width) - left;
    picture.height = std::max(paper.max_y + 1, paper_window_height) - top;
    // origin_x and origin_y move paper coordinates into picture coordinates, whose top left is at
    // 0.
    picture.origin_x = -left;
    picture.origin_y = -top;
    return picture;
}

void paper_runs_for_each(const Paper& paper,
                         const std::function<void(std::int32_t, std::int32_t, std::int32_t)>& run) {
    const PaperPicture picture = paper_picture(paper);
    // The tiles row by row of tiles, each row from left to right.
    std::map<std::int32_t, std::map<std::int32_t, const PaperTile*>> tile_rows;
    for (const auto& [key, tile] : paper.tiles) {
        const auto tile_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32));
        const auto tile_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
        tile_rows[tile_y][tile_x] = tile.get();
    }
    for (const auto& [tile_y, row_of_tiles] : tile_rows) {
        for (int row = 0; row < tile_side; ++row) {
            const std::int32_t y = tile_y * tile_side + row + picture.origin_y;
            // A run may go on from one tile into the next.
            std::int32_t run_start = 0, run_end = -1;  // [run_start, run_end) in picture pixels
            for (const auto& [tile_x, tile] : row_of_tiles) {
                std::uint64_t bits = tile->rows[row];
                const std::int32_t tile_left = tile_x * tile_side + picture.origin_x;
                // Each pass takes the lowest block of set bits: bits 0b0111000 give first 3 and
                // length 3. A block that starts where the current run ends extends it; otherwise
                // the finished run is reported.
                while (bits != 0) {
                    const int first = std::countr_zero(bits);
                    const int length = std::countr_one(bits >> first);
                    const std::int32_t start = tile_left + first;
                    if (start == run_end) {
                        run_end += length;
                    } else {
                        if (run_end > run_start) run(y, run_start, run_end - run_start);
                        run_start = start;
                        run_end = start + length;
                    }
                    // A length of 64 happens only for a full row, where shifting by 64 would be
                    // undefined, so the bits are cleared outright.
                    bits = length == 64 ? 0 : bits & ~(((std::uint64_t{1} << length) - 1) << first);
                }
            }
            // The last run of each pixel row is reported here; rows with no set bits report
            // nothing.
            if (run_end > run_start) run(y, run_start, run_end - run_start);
        }
    }
}

// Each run becomes a black rectangle one pixel high over a white background the size of the
// picture, which width, height and viewBox all share.
std::string paper_svg(const Paper& paper) {
    const PaperPicture picture = paper_picture(paper);
    const std::string width = std::to_string(picture.width);
    const std::string height = std::to_string(picture.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      "\" shape-rendering=\"crispEdges\">\n"
                      "<rect width=\"" +
                      width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n<g fill=\"#000000\">\n";
    paper_runs_for_each(paper, [&](std::int32_t y, std::int32_t x, std::int32_t length) {
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(length) + "\" height=\"1\"/>\n";
    });
    svg += "</g>\n</svg>\n";
    return svg;
}
