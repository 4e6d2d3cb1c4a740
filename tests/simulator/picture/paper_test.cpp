// The plotter's paper on its own: the marks it keeps and the picture's extent, the runs of
// marked pixels across its tiles, the largest picture and the memory it bounds, and the SVG text.
#include "devices/paper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using MarkRun = std::tuple<int, int, int>;  // y, x, length

std::vector<MarkRun> runs_of(const Paper& paper) {
    std::vector<MarkRun> runs;
    paper_runs_for_each(paper, [&](std::int32_t y, std::int32_t x, std::int32_t length) {
        runs.emplace_back(y, x, length);
    });
    return runs;
}

TEST(Paper, AnEmptyPaperIsTheWindowArea) {
    const Paper paper;
    const PaperPicture picture = paper_picture(paper);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.origin_x, 0);
    EXPECT_EQ(picture.origin_y, 0);
    EXPECT_TRUE(runs_of(paper).empty());
}

// Marks on both sides of tile edges, below zero too: each lands where it was made, and runs go
// on across the edges between tiles.
TEST(Paper, RunsCrossTileEdgesOnBothSidesOfZero) {
    Paper paper;
    for (int x = -70; x <= 70; ++x) paper_pixel_mark(paper, x, -1);  // across -64 and 0 and 64
    paper_line_mark(paper, -65, -64, -64, -65);
    paper_line_mark(paper, 63, 63, 63, 63);
    paper_pixel_mark(paper, 700, 500);  // beyond the window's right and bottom edges
    const PaperPicture picture = paper_picture(paper);
    EXPECT_EQ(picture.origin_x, 70);
    EXPECT_EQ(picture.origin_y, 65);
    EXPECT_EQ(picture.width, 70 + 701);
    EXPECT_EQ(picture.height, 65 + 501);
    const std::vector<MarkRun> expected = {
        {0, -64 + 70, 1},   // (-64, -65)
        {1, -65 + 70, 1},   // (-65, -64)
        {64, 0, 141},       // row -1, x from -70 to 70
        {128, 63 + 70, 1},  // (63, 63)
        {565, 770, 1},      // (700, 500)
    };
    EXPECT_EQ(runs_of(paper), expected);
    EXPECT_EQ(paper.left_out, 0);
}

// A mark is kept when the picture, with the window area and the marks kept before, stays within
// 16384 pixels each way; otherwise it is counted and left out.
TEST(Paper, MarksThatWouldWidenThePicturePastItsLargestAreLeftOut) {
    struct Mark {
        int x, y;
        bool kept;
    };
    const Mark marks[] = {
        {-10000, 0, true},
        {6384, 0, false},    // from -10000 to 6384 would be 16385 pixels wide
        {6383, 0, true},     // 16384 wide
        {-10001, 0, false},  // one more to the left is too many
        {0, 15904, true},    // 0 to 15904: 15905 high, the window's 480 inside
        {0, -480, false},    // -480 to 15904 would be 16385 high
        {0, -479, true},
        {2147483647, 2147483647, false},
    };
    Paper paper;
    int left_out = 0;
    for (const Mark& mark : marks) {
        SCOPED_TRACE(testing::Message() << "(" << mark.x << ", " << mark.y << ")");
        paper_pixel_mark(paper, mark.x, mark.y);
        if (!mark.kept) ++left_out;
        EXPECT_EQ(paper.left_out, left_out);
    }
    const PaperPicture picture = paper_picture(paper);
    EXPECT_EQ(picture.width, 16384);
    EXPECT_EQ(picture.height, 16384);
    EXPECT_EQ(picture.origin_x, 10000);
    EXPECT_EQ(picture.origin_y, 479);
}

// Pen steps marked the quick way, near the mark before, land where a plain set of pixels says,
// across tile edges either side of zero and at the edge of the largest picture, where a mark
// in the same tile as the last may still be left out.
TEST(Paper, PenStepsMarkWhatAPlainSetOfPixelsHolds) {
    Paper paper;
    std::set<std::pair<int, int>> kept;
    int low_x = 0, high_x = 0, low_y = 0, high_y = 0, left_out = 0;
    const auto mark = [&](int x, int y) {
        const int new_low_x = kept.empty() ? x : std::min(low_x, x);
        const int new_high_x = kept.empty() ? x : std::max(high_x, x);
        const int new_low_y = kept.empty() ? y : std::min(low_y, y);
        const int new_high_y = kept.empty() ? y : std::max(high_y, y);
        if (std::max(new_high_x + 1, 640) - std::min(new_low_x, 0) > 16384 ||
            std::max(new_high_y + 1, 480) - std::min(new_low_y, 0) > 16384) {
            ++left_out;
            return;
        }
        low_x = new_low_x, high_x = new_high_x, low_y = new_low_y, high_y = new_high_y;
        kept.insert({x, y});
    };
    std::mt19937 random(1912);
    const auto walk = [&](int x, int y, int steps) {
        for (int i = 0; i < steps; ++i) {
            const int next_x = x + static_cast<int>(random() % 3) - 1;
            const int next_y = y + static_cast<int>(random() % 3) - 1;
            paper_line_mark(paper, x, y, next_x, next_y);
            mark(x, y);
            if (next_x != x || next_y != y) mark(next_x, next_y);
            x = next_x, y = next_y;
        }
    };
    walk(0, 0, 200000);
    paper_pixel_mark(paper, -10000, 40);  // the picture is now 6383 short of its widest
    mark(-10000, 40);
    walk(6380, 40, 20000);                 // to and fro across x = 6383
    ASSERT_GT(left_out, 0);

    std::set<std::pair<int, int>> shown;
    const PaperPicture picture = paper_picture(paper);
    paper_runs_for_each(paper, [&](std::int32_t y, std::int32_t x, std::int32_t length) {
        for (int i = 0; i < length; ++i) shown.insert({x + i - picture.origin_x, y - picture.origin_y});
    });
    EXPECT_EQ(shown, kept);
    EXPECT_EQ(paper.left_out, left_out);
}

// A pen that wanders far and wide marks no more tiles than a picture of the largest size holds:
// 257 by 257 tiles of 64 by 64 pixels at the very most, 512 bytes each.
TEST(Paper, MemoryStaysWithinTheLargestPictureWhereverThePenGoes) {
    Paper paper;
    std::mt19937 random(1906);
    std::uniform_int_distribution<int> coordinate(-100000, 100000);
    for (int i = 0; i < 200000; ++i) paper_pixel_mark(paper, coordinate(random), coordinate(random));
    int x = 0, y = 0;
    for (int i = 0; i < 2000000; ++i) {  // and a walk that turns every way
        x += static_cast<int>(random() % 3) - 1;
        y += static_cast<int>(random() % 3) - 1;
        paper_line_mark(paper, x, y, x + 1, y);
    }
    EXPECT_LE(paper.tiles.size(), 257u * 257u);
    const PaperPicture picture = paper_picture(paper);
    EXPECT_LE(picture.width, 16384);
    EXPECT_LE(picture.height, 16384);
    EXPECT_GT(paper.left_out, 0);
}

TEST(Paper, SvgIsAWhitePageWithARectangleForEachRun) {
    Paper paper;
    paper_line_mark(paper, -2, 0, -1, 0);
    paper_pixel_mark(paper, 5, 3);
    EXPECT_EQ(paper_svg(paper),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"642\" height=\"480\" "
              "viewBox=\"0 0 642 480\" shape-rendering=\"crispEdges\">\n"
              "<rect width=\"642\" height=\"480\" fill=\"#ffffff\"/>\n"
              "<g fill=\"#000000\">\n"
              "<rect x=\"0\" y=\"0\" width=\"2\" height=\"1\"/>\n"
              "<rect x=\"7\" y=\"3\" width=\"1\" height=\"1\"/>\n"
              "</g>\n"
              "</svg>\n");
}

}  // namespace
