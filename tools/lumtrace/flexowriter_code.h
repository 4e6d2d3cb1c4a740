// The two 8-hole tape codes that Lumtrace reads: the 920 FlexoWriter code (a 7-bit code with
// its parity hole in position 5, read through a code table, with two overstrike prefixes) and
// the 903 TeleType code (7-bit ASCII with its parity hole in position 8). Both punch an even
// number of holes in every row. The tables are public and complete, so that a tool punching
// text can read them backwards.
#pragma once

#include <array>
#include <bit>
#include <string_view>

inline constexpr int flexowriter_first_row = 18;     // line feed: a 920 tape starts with it
inline constexpr int teletype_line_feed_row = 10;    // line feed: a 903 tape starts with it ...
inline constexpr int teletype_return_row = 141;      // ... or with carriage return and parity
inline constexpr char halt_code_character = '\x14';  // DC4 in either code

// True when the row has an even number of holes over all eight positions, as every row of
// either code should.
constexpr bool has_even_parity(int row) {
    return std::popcount(static_cast<unsigned>(row) & 0xFFu) % 2 == 0;
}

// The 7-bit character code a raw 920 row carries: the parity hole (bit value 16) is dropped and
// the three holes above it move down one place. Row 18 gives code 2, row 65 code 33.
constexpr int flexowriter_code(int row) { return (row / 32) * 16 + row % 16; }

namespace flexowriter_detail {

constexpr std::array<char, 128> table_build() {
    std::array<char, 128> table{};  // NUL: the code is not a character
    auto run_place = [&table](int code, std::string_view characters) {
        for (char c : characters) table[code++] = c;
    };
    table[2] = '\n';
    table[4] = '\t';
    run_place(8, "(),#:&*/0123456789");
    run_place(28, "=+-.");
    run_place(32, ";ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    table[62] = '|';  // overstrike prefix
    table[64] = ' ';
    table[76] = halt_code_character;
    run_place(88, "[]?<>^~%");
    run_place(96, "?abcdefghijklmnopqrstuvwxyz");
    table[126] = '_';  // overstrike prefix
    return table;
}

}  // namespace flexowriter_detail

// The 920 FlexoWriter code table, indexed by 7-bit code; NUL where the code is no character.
// Codes 90 and 96 both give "?".
inline constexpr std::array<char, 128> flexowriter_table = flexowriter_detail::table_build();

// The character for a 7-bit 920 code (0 to 127), or NUL.
constexpr char flexowriter_character(int code) { return flexowriter_table[code & 127]; }

// What an overstrike prefix and the character after it are written as.
struct OverstrikePair {
    char second;   // the character after the prefix, as the code table gives it
    char written;  // what the pair stands for
};

// Pairs after the prefix "|". Space, tab and line feed give the bar itself; the tab and the line
// feed then go on to move the text as they would alone.
// clang-format off
inline constexpr std::array<OverstrikePair, 14> bar_pairs = {{
    {'.', '!'},  {'~', '"'},  {'=', '#'},  {'S', '$'},  {'<', '\''}, {'2', '?'},  {'a', '@'},
    {'/', '\\'}, {'>', '`'},  {'6', '{'},  {'9', '}'},
    {' ', '|'},  {'\t', '|'}, {'\n', '|'},
}};
// clang-format on

// Pairs after the prefix "_": only the underline itself, followed as above.
inline constexpr std::array<OverstrikePair, 3> underline_pairs = {{
    {' ', '_'},
    {'\t', '_'},
    {'\n', '_'},
}};

// What the prefix ('|' or '_') and the following character stand for, or NUL when the pair
// means nothing.
constexpr char overstrike_written(char prefix, char second) {
    if (prefix == '|') {
        for (const OverstrikePair& pair : bar_pairs) {
            if (pair.second == second) return pair.written;
        }
    } else if (prefix == '_') {
        for (const OverstrikePair& pair : underline_pairs) {
            if (pair.second == second) return pair.written;
        }
    }
    return '\0';
}
