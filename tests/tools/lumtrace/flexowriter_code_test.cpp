// The public code tables, which a text-to-tape tool reads backwards: every code holds exactly
// the character of the FlexoWriter chart, and every other code holds NUL.
#include "flexowriter_code.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

namespace {

// Characters laid along a run of codes starting at `code`.
void run_add(std::map<int, char>& chart, int code, std::string_view characters) {
    for (char c : characters) chart[code++] = c;
}

TEST(FlexowriterCode, TableHoldsTheChartAndNothingElse) {
    std::map<int, char> chart = {{2, '\n'}, {4, '\t'},    {62, '|'},
                                 {64, ' '}, {76, '\x14'}, {126, '_'}};
    run_add(chart, 8, "(),#:&*/0123456789");
    run_add(chart, 28, "=+-.");
    run_add(chart, 32, ";ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    run_add(chart, 88, "[]?<>^~%");
    run_add(chart, 96, "?abcdefghijklmnopqrstuvwxyz");

    for (int code = 0; code < 128; ++code) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const auto entry = chart.find(code);
        EXPECT_EQ(flexowriter_character(code), entry == chart.end() ? '\0' : entry->second);
    }
    // Spot checks from the chart's own examples, against a slip in the runs above.
    EXPECT_EQ(flexowriter_character(8), '(');
    EXPECT_EQ(flexowriter_character(16), '0');
    EXPECT_EQ(flexowriter_character(25), '9');
    EXPECT_EQ(flexowriter_character(32), ';');
    EXPECT_EQ(flexowriter_character(58), 'Z');
    EXPECT_EQ(flexowriter_character(90), '?');
    EXPECT_EQ(flexowriter_character(97), 'a');
    EXPECT_EQ(flexowriter_character(122), 'z');
}

TEST(FlexowriterCode, RowLosesItsParityHole) {
    struct Case {
        int row;
        int code;
    };
    const Case cases[] = {
        {18, 2},     // line feed
        {65, 33},    // A
        {156, 76},   // halt code
        {126, 62},   // |, parity hole punched
        {238, 126},  // _, parity hole blank
        {250, 122},  // z
        {16, 0},     // the parity hole alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        EXPECT_EQ(flexowriter_code(c.row), c.code);
    }
}

TEST(FlexowriterCode, OverstrikePairsKnowOnlyTheirOwnPrefix) {
    EXPECT_EQ(overstrike_written('|', 'S'), '$');
    EXPECT_EQ(overstrike_written('|', '\n'), '|');
    EXPECT_EQ(overstrike_written('|', 'A'), '\0');  // only the small a makes "@"
    EXPECT_EQ(overstrike_written('_', '\t'), '_');
    EXPECT_EQ(overstrike_written('_', '.'), '\0');  // "!" needs the bar
    EXPECT_EQ(overstrike_written('\0', ' '), '\0');
}

}  // namespace
