// A scratch folder that is the working directory while a test runs, since the converter opens
// tapes by the names it is given; and ways to punch test tapes in either code.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"

using Rows = std::vector<int>;

inline Rows operator+(Rows front, const Rows& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

inline bool odd_holes(int row) { return std::popcount(static_cast<unsigned>(row)) % 2 == 1; }

// 903 rows for ASCII text: the parity hole is position 8.
inline Rows teletype(std::string_view text) {
    Rows rows;
    for (char c : text) {
        const int row = static_cast<unsigned char>(c);
        rows.push_back(odd_holes(row) ? row + 128 : row);
    }
    return rows;
}

// 920 rows for 7-bit codes: the parity hole is position 5, so the three upper bits of the code
// sit one place higher on the tape.
inline Rows flexowriter_codes(std::initializer_list<int> codes) {
    Rows rows;
    for (int code : codes) {
        const int row = code / 16 * 32 + code % 16;
        rows.push_back(odd_holes(row) ? row + 16 : row);
    }
    return rows;
}

// The 920 codes of the characters these tests punch, written out by hand (not taken from the
// converter's table, which the tests check).
inline int flexowriter_test_code(char c) {
    if (c >= 'A' && c <= 'Z') return 33 + (c - 'A');
    if (c >= '0' && c <= '9') return 16 + (c - '0');
    switch (c) {
        case '\n':
            return 2;
        case '\t':
            return 4;
        case '.':
            return 31;
        case '|':
            return 62;
        case ' ':
            return 64;
        case '\x14':
            return 76;
        case '_':
            return 126;
    }
    ADD_FAILURE() << "no test code for character " << static_cast<int>(c);
    return 0;
}

inline Rows flexowriter(std::string_view text) {
    Rows rows;
    for (char c : text) rows = rows + flexowriter_codes({flexowriter_test_code(c)});
    return rows;
}

class TapeFolder : public testing::Test {
   protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
    }

    void TearDown() override { std::filesystem::current_path(previous_); }

    static void tape_write(const std::string& name, const Rows& rows) {
        std::ofstream tape(name, std::ios::binary);
        for (int row : rows) tape.put(static_cast<char>(row));
        ASSERT_TRUE(tape.good()) << name;
    }

    fixture::ScratchDirectory folder_;
    std::filesystem::path previous_;
};

// The lines every file and every run begin and end with, as the converter must write them.
inline std::string header(std::string_view name) {
    return "<! File Name \"" + std::string(name) + "\" !>\n";
}
inline const std::string flexowriter_line = "<! 920 FlexoWriter Code !>\n";
inline const std::string teletype_line = "<! 903 TeleType Code !>\n";

struct Counts {
    int ignored;
    int scanned;
    int parities;
    int problems;
};

inline std::string summary(Counts counts) {
    std::ostringstream text;
    text << "<! " << counts.ignored << " Files Ignored & " << counts.scanned
         << " Files Scanned !>\n"
         << "<! " << counts.parities << " Parity Errors & " << counts.problems
         << " Other Problems !>\n";
    return text.str();
}
