// Tests for the tape header viewer. Tapes are punched into a scratch folder; every expected picture
// is written out by hand, column by column, each column's four marks read top to bottom.
#include "vellumscan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::uint8_t>;

// Each picture shows this many tape rows, positions 0 to 252, so the three number lines count up
// to 252.
constexpr std::size_t width = 253;

// Takes the front list by value, extends it and returns it, so tests can build a tape as leader +
// body.
Rows operator+(Rows front, const Rows& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// A row of 0 has no holes: ahead of the first hole it is leader and is skipped, and a tape of
// nothing else counts as blank.
Rows blank_rows(std::size_t count) { return Rows(count, 0); }

// The four picture lines, top to bottom.
using Picture = std::array<std::string, 4>;

// A picture with no holes: spaces, with '-' all along the second line.
Picture empty_picture() {
    return {std::string(width, ' '), std::string(width, '-'), std::string(width, ' '),
            std::string(width, ' ')};
}

// Sets the marks at one position, given top to bottom.
void mark(Picture& picture, std::size_t position, std::string_view column) {
    // A column string of the wrong length fails the test and returns from mark before any line is
    // indexed; the calling test goes on.
    ASSERT_EQ(column.size(), 4u) << column;
    // column[0] lands on the top line and column[3] on the bottom, so each case string reads as
    // the column looks on screen.
    for (std::size_t line = 0; line < 4; ++line) picture[line][position] = column[line];
}

// The hundreds digit of each position: 100 zeros for 0–99, 100 ones for 100–199 and 53 twos for
// 200–252, 253 in all.
std::string hundreds_line() {
    return std::string(100, '0') + std::string(100, '1') + std::string(53, '2');
}

std::string tens_line() {
    std::string hundred;
    // Each digit repeated ten times gives one hundred characters; three hundreds make 300, cut to
    // 253, so position 252 shows tens digit 5.
    for (char digit = '0'; digit <= '9'; ++digit) hundred += std::string(10, digit);
    return (hundred + hundred + hundred).substr(0, width);
}

std::string units_line() {
    std::string line;
    while (line.size() < width) line += "0123456789";
    return line.substr(0, width);
}

// Printed for every listed tape, including blank and unreadable ones, as the later tests expect.
std::string name_line(const std::string& name) { return "File Name \"" + name + "\"\n"; }

// Everything shown for one tape: its name, its picture, the column numbers, an empty line.
std::string shown(const std::string& name, const Picture& picture) {
    std::string text = name_line(name);
    for (const std::string& line : picture) text += line + "\n";
    // The final extra newline gives the empty line, so one tape shows as nine lines: name, four
    // picture lines, three number lines, empty.
    return text + hundreds_line() + "\n" + tens_line() + "\n" + units_line() + "\n\n";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline adds no element after a trailing newline, so the nine-line output gives nine
    // entries, the last one empty.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t line_count(const std::string& text) {
    // Counts newline characters only, so the checks for one line on err need exactly one
    // newline-ended message.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// What a run wrote and the exit status it gave.
struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// Runs the viewer in-process on string streams; `names` holds one file name per line.
Outcome view(const std::string& names) {
    std::istringstream in(names);
    std::ostringstream out;
    std::ostringstream err;
    const int status = show_tape_headers(in, out, err);
    return {out.str(), err.str(), status};
}

std::string file_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class TapeViewer : public testing::Test {
   protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vellumscan_test_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place in the string's buffer, so afterwards `pattern`
        // names the folder it created, one per test.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
    }

    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(folder_, ignored);
    }

    // Punches a tape file into the scratch folder; returns the name to list for it.
    std::string tape(const std::string& file_name, const Rows& rows) {
        const fs::path path = folder_ / file_name;
        // trunc lets a test reuse one file name across loop rounds; each round's tape replaces the
        // last.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(rows.data()),
                   static_cast<std::streamsize>(rows.size()));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(file.good()) << "cannot punch " << path;
        // The full path is both what the viewer is given and what it prints as the name.
        return path.string();
    }

    // Set in SetUp and removed with everything in it by TearDown.
    fs::path folder_;
};

// The picture's four lines stand for the bit pairs 1|2, 4|8, 16|32 and 64|128: ' marks the smaller
// value, . the larger, : both, and a blank stays as background.
TEST_F(TapeViewer, DrawsEachHolePairWithItsMark) {
    struct Case {
        std::uint8_t row;
        const char* column;
    };
    // clang-format off
    const Case cases[] = {
        {255, "::::"},  // every hole
        {4,   " '  "},  // the lower hole of the second pair only: a high mark
        {0,   " -  "},  // a blank row after the first hole is still shown
        {1,   "'-  "},
        {2,   ".-  "},
        {3,   ":-  "},
        {8,   " .  "},
        {12,  " :  "},
        {16,  " -' "},
        {32,  " -. "},
        {48,  " -: "},
        {64,  " - '"},
        {128, " - ."},
        {192, " - :"},
        {85,  "''''"},  // 1 + 4 + 16 + 64
        {170, "...."},  // 2 + 8 + 32 + 128
    };
    // clang-format on
    Rows rows = blank_rows(5);  // leader, not shown
    Picture expected = empty_picture();
    // Position i shows case i: the five leader rows are skipped, and the first case, 255, holds
    // the first hole.
    for (std::size_t position = 0; position < std::size(cases); ++position) {
        rows.push_back(cases[position].row);
        mark(expected, position, cases[position].column);
    }
    const std::string name = tape("marks.tape", rows);

    const Outcome run = view(name + "\n");

    EXPECT_EQ(run.out, shown(name, expected));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// The leader lengths straddle multiples of the picture's width, where a reader working in blocks
// could drop or repeat a row.
TEST_F(TapeViewer, PictureHoldsThe253RowsFromTheFirstHoleOn) {
    // Row 5 (1 + 4) sits at position 0, then 251 blank rows, then 128 at position 252; 1 + 251 + 1
    // = 253 fills the picture, and the 100 full rows fall after it.
    const Rows body = Rows{5} + blank_rows(251) + Rows{128} + Rows(100, 255);
    Picture expected = empty_picture();
    mark(expected, 0, "''  ");
    mark(expected, 252, " - .");  // the last row shown; the 255s after it are not

    // 252 to 254 straddle one picture width, 505 and 506 straddle two (506 = 2 × 253), and 600
    // lies past both.
    for (std::size_t leader : {0, 1, 252, 253, 254, 505, 506, 600}) {
        SCOPED_TRACE(testing::Message() << leader << " blank rows ahead");
        const std::string name = tape("long.tape", blank_rows(leader) + body);

        const Outcome run = view(name + "\n");

        EXPECT_EQ(run.out, shown(name, expected));
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(TapeViewer, ShortTapeIsFilledOutWithEmptyPositions) {
    // Rows 1 to 10 fill positions 0 to 9, row 5 = 1 + 4 giving "''" and row 10 = 2 + 8 giving
    // ".."; positions 10 to 252 stay empty.
    const std::string name = tape("short.tape", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Picture expected = empty_picture();
    // clang-format off
    mark(expected, 0, "'-  "); mark(expected, 1, ".-  "); mark(expected, 2, ":-  ");
    mark(expected, 3, " '  "); mark(expected, 4, "''  "); mark(expected, 5, ".'  ");
    mark(expected, 6, ":'  "); mark(expected, 7, " .  "); mark(expected, 8, "'.  ");
    mark(expected, 9, "..  ");
    // clang-format on

    const Outcome run = view(name + "\n");

    EXPECT_EQ(run.out, shown(name, expected));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST_F(TapeViewer, ColumnNumbersGiveEachPositionReadDownwards) {
    const std::string name = tape("numbers.tape", {1});
    const std::vector<std::string> lines = lines_of(view(name + "\n").out);
    ASSERT_EQ(lines.size(), 9u);  // name, four picture lines, three number lines, empty line
    for (std::size_t line = 1; line <= 7; ++line) EXPECT_EQ(lines[line].size(), width) << line;
    EXPECT_EQ(lines[8], "");

    struct Case {
        std::size_t position;
        const char* digits;  // hundreds, tens, units
    };
    // Positions where a digit rolls over (9 to 10, 99 to 100), plus the first and last positions.
    const Case cases[] = {{0, "000"},  {9, "009"},   {10, "010"},
                          {99, "099"}, {100, "100"}, {252, "252"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        const std::string digits = {lines[5][c.position], lines[6][c.position],
                                    lines[7][c.position]};
        EXPECT_EQ(digits, c.digits);
    }
}

TEST_F(TapeViewer, ShowsEveryListedTapeInTurn) {
    const std::string first = tape("first.tape", {7});
    // The two leader rows are skipped, so 128 lands at position 0, the blank row at 1 and 64 at 2.
    const std::string second = tape("second.tape", blank_rows(2) + Rows{128, 0, 64});
    const std::string third = tape("third.tape", {255});
    Picture first_picture = empty_picture();
    mark(first_picture, 0, ":'  ");
    Picture second_picture = empty_picture();
    mark(second_picture, 0, " - .");
    mark(second_picture, 2, " - '");
    Picture third_picture = empty_picture();
    mark(third_picture, 0, "::::");

    const Outcome run = view(first + "\n" + second + "\n" + third + "\n");

    EXPECT_EQ(run.out, shown(first, first_picture) + shown(second, second_picture) +
                           shown(third, third_picture));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST_F(TapeViewer, BlankTapeIsNotedAndTheRunGoesOn) {
    const std::string next = tape("next.tape", {16});
    Picture next_picture = empty_picture();
    mark(next_picture, 0, " -' ");

    // An empty file, one row, exactly one picture width and several widths: each prints only its
    // name line, then the run moves on.
    for (std::size_t length : {0, 1, 253, 1000}) {
        SCOPED_TRACE(testing::Message() << length << " blank rows");
        const std::string blank = tape("blank.tape", blank_rows(length));

        const Outcome run = view(blank + "\n" + next + "\n");

        EXPECT_EQ(run.out, name_line(blank) + shown(next, next_picture));
        EXPECT_EQ(line_count(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find(blank), std::string::npos) << run.err;
        // Besides the tape's name, the message must contain the word "blank"; a blank tape still
        // leaves the status at 0.
        EXPECT_NE(run.err.find("blank"), std::string::npos) << run.err;
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(TapeViewer, UnreadableTapeEndsTheRun) {
    const std::string good = tape("good.tape", {3});
    Picture good_picture = empty_picture();
    mark(good_picture, 0, ":-  ");
    const fs::path folder = folder_ / "folder.tape";
    // A folder given as a tape; the case expects the system's EISDIR message for it.
    fs::create_directory(folder);

    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {(folder_ / "missing.tape").string(), ENOENT},
        {folder.string(), EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        // good, bad, good: only the first tape and the bad tape's name line appear, the third is
        // never shown, and the status is 1.
        const Outcome run = view(good + "\n" + c.name + "\n" + good + "\n");

        EXPECT_EQ(run.out, shown(good, good_picture) + name_line(c.name));
        EXPECT_EQ(line_count(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::strerror(c.error)), std::string::npos) << run.err;
        EXPECT_EQ(run.status, 1);
    }
}

TEST_F(TapeViewer, NameIsTheWholeLineWithoutItsLineEnd) {
    Picture expected = empty_picture();
    mark(expected, 0, ".-  ");
    struct Case {
        std::string file_name;
        const char* line_end;
    };
    // A name longer than eighty characters, one with spaces at both ends and a CR LF end (the CR
    // is dropped, the spaces kept), and a last name with no line end.
    const Case cases[] = {
        {"a_tape_name_of_more_than_eighty_characters_" + std::string(60, 'x') + ".tape", "\n"},
        {" tape with spaces ", "\r\n"},
        {"unended.tape", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        const std::string name = tape(c.file_name, {2});

        const Outcome run = view(name + c.line_end);

        EXPECT_EQ(run.out, shown(name, expected));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

// A tape fed through a pipe whose writer stays: a viewer that reads on past the header's last row
// waits until the writer gives up.
TEST_F(TapeViewer, ReadsNoFurtherThanTheLastRowShown) {
    const std::string pipe_name = (folder_ / "pipe.tape").string();
    // Opening a FIFO waits until both ends are open, so the writer thread and the viewer meet
    // here.
    ASSERT_EQ(mkfifo(pipe_name.c_str(), 0600), 0) << std::strerror(errno);
    // 300 leader rows, then 1 at position 0 and 2 at position 252, the last row shown; all 554
    // rows are written, but no end of file comes while the writer holds the pipe open.
    const Rows rows = blank_rows(300) + Rows{1} + blank_rows(251) + Rows{2};
    Picture expected = empty_picture();
    mark(expected, 0, "'-  ");
    mark(expected, 252, ".-  ");

    std::mutex lock;
    std::condition_variable viewer_finished;
    bool finished = false;
    bool gave_up = false;
    // If the viewer closes its end while the writer is still writing, SIGPIPE would kill the whole
    // test process; ignored, the write just fails.
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        std::ofstream pipe(pipe_name, std::ios::binary);
        pipe.write(reinterpret_cast<const char*>(rows.data()),
                   static_cast<std::streamsize>(rows.size()));
        pipe.flush();
        std::unique_lock<std::mutex> held(lock);
        // wait_for returns the predicate's value, so gave_up is true only after five seconds pass
        // without `finished`; the pipe closes when `pipe` goes out of scope after the wait.
        gave_up =
            !viewer_finished.wait_for(held, std::chrono::seconds(5), [&] { return finished; });
    });

    const Outcome run = view(pipe_name + "\n");
    {
        // Setting the flag under the lock lets the writer's predicate see it, even if the
        // notification comes before the writer starts waiting.
        std::lock_guard<std::mutex> held(lock);
        finished = true;
    }
    viewer_finished.notify_one();
    writer.join();
    std::signal(SIGPIPE, old_handler);

    EXPECT_FALSE(gave_up) << "the viewer waited for more of the tape";
    EXPECT_EQ(run.out, shown(pipe_name, expected));
    EXPECT_EQ(run.status, 0);
}

// Runs the real program in the scratch folder, the names given relative to it.
class TapeViewerProgram : public TapeViewer {
   protected:
    Outcome run_program(const std::string& names, const std::string& output = "out.txt") {
        // The temporary stream closes at the end of this statement, so names.txt is complete
        // before the command runs.
        std::ofstream(folder_ / "names.txt", std::ios::binary) << names;
        // VELLUMSCAN_PATH must be a string literal, since it joins its neighbours by literal
        // concatenation; the names in names.txt resolve relative to the scratch folder.
        const std::string command = "cd '" + folder_.string() +
                                    "' && '" VELLUMSCAN_PATH "' < names.txt > " + output +
                                    " 2> err.txt";
        const int raw = std::system(command.c_str());
        return {file_text(folder_ / "out.txt"), file_text(folder_ / "err.txt"),
                WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    }
};

TEST_F(TapeViewerProgram, ShowsTapesAndNotesBlankOnesOnStandardError) {
    // 300 blank rows make a blank tape, noted on standard error, while the status stays 0.
    tape("blank.tape", blank_rows(300));
    tape("first.tape", blank_rows(10) + Rows{1, 2});
    Picture first_picture = empty_picture();
    mark(first_picture, 0, "'-  ");
    mark(first_picture, 1, ".-  ");

    const Outcome run = run_program("blank.tape\nfirst.tape\n");

    EXPECT_EQ(run.out, name_line("blank.tape") + shown("first.tape", first_picture));
    EXPECT_EQ(line_count(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("blank.tape"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 0);
}

TEST_F(TapeViewerProgram, MissingTapeFailsTheRun) {
    tape("first.tape", {1, 2});
    Picture first_picture = empty_picture();
    mark(first_picture, 0, "'-  ");
    mark(first_picture, 1, ".-  ");

    const Outcome run = run_program("first.tape\nmissing.tape\nfirst.tape\n");

    // The name is shown as listed, relative, not as a full path.
    EXPECT_EQ(run.out, shown("first.tape", first_picture) + name_line("missing.tape"));
    EXPECT_EQ(line_count(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("missing.tape"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::strerror(ENOENT)), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 1);
}

TEST_F(TapeViewerProgram, PicturesThatCannotBeWrittenFailTheRun) {
    tape("first.tape", {1, 2});

    // Every write to /dev/full fails for lack of space, so the pictures cannot be written and the
    // run must report it with status 1.
    const Outcome run = run_program("first.tape\n", "/dev/full");

    EXPECT_EQ(run.err, "Vellumscan: the pictures could not be written out\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace
