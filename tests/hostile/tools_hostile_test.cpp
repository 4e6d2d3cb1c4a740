// The tape tools on hostile input: names they cannot open (10,000 characters, a directory, a NUL
// inside), a thousand empty tapes, tapes of megabytes of random rows, and megabytes of text for
// the punch. Every run must end in its documented way, never by a signal, and change no file.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

struct Tool {
    const char* name;
    const char* path;
    std::string (*header)(const std::string& tape_name);  // the line that names each tape
};

const Tool lumtrace{"Lumtrace", LUMTRACE_PATH, [](const std::string& tape_name) {
                        return "<! File Name \"" + tape_name + "\" !>\n";
                    }};
const Tool vellumscan{"Vellumscan", VELLUMSCAN_PATH, [](const std::string& tape_name) {
                          return "File Name \"" + tape_name + "\"\n";
                      }};

// Runs `program` in `work` with `input` on standard input and checks what every hostile run
// keeps: it ends by itself, not by a signal, and changes no file in the directory.
fixture::RunResult tool_run(const char* program, const fixture::ScratchDirectory& work,
                            const std::string& input,
                            const std::vector<std::string>& arguments = {}) {
    const auto before = fixture::directory_snapshot(work.path());
    fixture::RunResult run = fixture::program_run(program, arguments, work.path(), input, 600);
    EXPECT_FALSE(run.timed_out) << program << " did not end";
    EXPECT_EQ(run.signal, 0) << program << " was ended by a signal";
    EXPECT_EQ(fixture::directory_snapshot(work.path()), before) << program << " changed a file";
    return run;
}

// A teletype tape: a line feed, the letter A, the halt code.
const std::string small_tape = "\x0a\x41\x14";

struct UnusableName {
    const char* what;
    std::string name;
    std::string reason;  // as the tools give it on standard error
};

TEST(ToolNames, NameThatCannotBeOpenedStopsTheRunAfterItsHeaderLine) {
    const UnusableName names[] = {
        {"10,000 characters", std::string(10000, 'n'), "File name too long"},
        {"a directory", "folder", "Is a directory"},
        // Taken only up to the NUL, the name would open t.tape.
        {"a NUL inside the name", std::string("t.tape\0junk", 11),
         "the name holds a NUL character"},
    };
    for (const Tool& tool : {lumtrace, vellumscan}) {
        for (const UnusableName& c : names) {
            SCOPED_TRACE(std::string(tool.name) + ": " + c.what);
            fixture::ScratchDirectory work;
            fs::create_directory(work.path() / "folder");
            fixture::file_write(work.path() / "t.tape", small_tape);

            // The tape named after it is never reached.
            const auto run = tool_run(tool.path, work, c.name + "\nt.tape\n");

            EXPECT_EQ(run.out, tool.header(c.name));
            EXPECT_EQ(run.err, std::string(tool.name) + ": cannot read \"" + c.name +
                                   "\": " + c.reason + "\n");
            EXPECT_EQ(run.status, 1);
        }
    }
}

// The picture and the column numbers that the viewer draws for `rows` (at most 253, the rest
// blank), by its rules: line k shows the hole pair of bit values 4^(k-1) and 2 x 4^(k-1).
std::string header_view(const std::vector<int>& rows) {
    std::string text;
    for (int line = 0; line < 4; ++line) {
        for (std::size_t position = 0; position < 253; ++position) {
            const int pair = position < rows.size() ? rows[position] >> (2 * line) & 3 : 0;
            text += pair == 3 ? ':' : pair == 2 ? '.' : pair == 1 ? '\'' : line == 1 ? '-' : ' ';
        }
        text += '\n';
    }
    for (int power : {100, 10, 1}) {
        for (int position = 0; position < 253; ++position) {
            text += static_cast<char>('0' + position / power % 10);
        }
        text += '\n';
    }
    return text + "\n";
}

TEST(ToolNames, LongNameThatIsAPathIsUsedWhole) {
    std::string name;
    for (int i = 0; i < 2000; ++i) name += "./";
    name += "t.tape";  // 4,006 characters, within the system's limit for a path
    fixture::ScratchDirectory work;
    fixture::file_write(work.path() / "t.tape", small_tape);

    const auto converted = tool_run(lumtrace.path, work, name + "\n");
    EXPECT_EQ(converted.out, lumtrace.header(name) +
                                 "<! 903 TeleType Code !>\n"
                                 "\n"
                                 "A<! Halt Code !>\n"
                                 "<! 0 Files Ignored & 1 Files Scanned !>\n"
                                 "<! 0 Parity Errors & 0 Other Problems !>\n");
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(converted.status, 0);

    const auto shown = tool_run(vellumscan.path, work, name + "\n");
    EXPECT_EQ(shown.out, vellumscan.header(name) + header_view({10, 65, 20}));
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.status, 0);
}

TEST(ManyTapes, ThousandEmptyTapesAreEachReported) {
    fixture::ScratchDirectory work;
    std::string names, converted, shown, blank_notes;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "empty" + std::to_string(i);
        fixture::file_write(work.path() / name, "");
        names += name + "\n";
        // No significant row: no code line, two problems.
        converted += lumtrace.header(name) +
                     "<! Final Character Not Halt Code !>\n"
                     "<! 0 Halt Codes !>\n";
        shown += vellumscan.header(name);
        blank_notes += "Vellumscan: \"" + name + "\" is blank tape, no row has a hole\n";
    }

    const auto lumtrace_run = tool_run(lumtrace.path, work, names);
    EXPECT_EQ(lumtrace_run.out, converted +
                                    "<! 0 Files Ignored & 0 Files Scanned !>\n"
                                    "<! 0 Parity Errors & 2000 Other Problems !>\n");
    EXPECT_EQ(lumtrace_run.err, "");
    EXPECT_EQ(lumtrace_run.status, 0);

    const auto vellumscan_run = tool_run(vellumscan.path, work, names);
    EXPECT_EQ(vellumscan_run.out, shown);
    EXPECT_EQ(vellumscan_run.err, blank_notes);
    EXPECT_EQ(vellumscan_run.status, 0);
}

std::string random_rows(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> row(0, 255);
    std::string rows(count, '\0');
    for (char& c : rows) c = static_cast<char>(row(generator));
    return rows;
}

// The counts the converter must reach on a 903 tape, taken straight from the code's rules: rows
// with an odd number of holes are parity errors; of the others (blank and fully punched rows
// aside), characters that are neither printing nor layout nor the halt code are problems, and so
// are a last character that is not the halt code and a count of halt codes other than one.
struct TeletypeCounts {
    long parities = 0;
    long problems = 0;
};

TeletypeCounts teletype_counts(const std::string& tape) {
    TeletypeCounts counts;
    long haltcodes = 0;
    int last = 0;
    for (const char c : tape) {
        const auto row = static_cast<unsigned char>(c);
        if (row == 0 || row == 255) continue;
        if (std::popcount(row) % 2 == 1) {
            ++counts.parities;
            continue;
        }
        last = row % 128;
        const bool layout = last == 9 || last == 10 || last == 13 || last == 32;
        if (last == 20) {
            ++haltcodes;
        } else if (!layout && (last < 33 || last > 126)) {
            ++counts.problems;
        }
    }
    counts.problems += (last != 20) + (haltcodes != 1);
    return counts;
}

TEST(BigTapes, ConverterCountsEveryFaultOfARandomTape) {
    fixture::ScratchDirectory work;
    std::string tape = random_rows(2 << 20, 903);
    tape.insert(tape.begin(), '\x0a');  // a line feed first: the 903 code
    fixture::file_write(work.path() / "random.tape", tape);
    const TeletypeCounts counts = teletype_counts(tape);

    const auto run = tool_run(lumtrace.path, work, "random.tape\n");

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string opening = lumtrace.header("random.tape") + "<! 903 TeleType Code !>\n";
    EXPECT_EQ(run.out.substr(0, opening.size()), opening);
    const std::string summary = "<! 0 Files Ignored & 1 Files Scanned !>\n<! " +
                                std::to_string(counts.parities) + " Parity Errors & " +
                                std::to_string(counts.problems) + " Other Problems !>\n";
    ASSERT_GE(run.out.size(), summary.size());
    EXPECT_EQ(run.out.substr(run.out.size() - summary.size()), summary);
}

struct BigTapeCase {
    const char* what;
    std::string tape;
    std::vector<int> header;  // the rows the picture shows
};

TEST(BigTapes, ViewerShowsOnlyTheHeaderOfALongTape) {
    std::string counting(3 << 20, '\0');
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<char>(i % 255 + 1);
    std::vector<int> first_253;
    for (int row = 1; row <= 253; ++row) first_253.push_back(row);
    const std::string random = random_rows(4 << 20, 920);
    std::vector<int> random_header;
    const std::size_t first = random.find_first_not_of('\0');
    for (std::size_t i = first; i < first + 253; ++i) {
        random_header.push_back(static_cast<unsigned char>(random[i]));
    }

    const BigTapeCase cases[] = {
        {"a leader of a million blank rows", std::string(1000000, '\0') + counting, first_253},
        {"blank up to its last row", std::string(2000000, '\0') + "\xff", {255}},
        {"4 MB of random rows", random, random_header},
    };
    for (const BigTapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::ScratchDirectory work;
        fixture::file_write(work.path() / "long.tape", c.tape);

        const auto run = tool_run(vellumscan.path, work, "long.tape\n");

        EXPECT_EQ(run.out, vellumscan.header("long.tape") + header_view(c.header));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

// The 903 row of an ASCII character: the eighth hole makes the count of holes even.
char teletype_row(char c) {
    const auto code = static_cast<unsigned char>(c);
    return static_cast<char>(std::popcount(code) % 2 == 1 ? code + 128 : code);
}

TEST(BigText, PunchTakesMegabytesOfTextWhole) {
    const std::string line = "the quick brown fox\n";
    const int lines = 400000;  // 8 MB
    std::string text;
    for (int i = 0; i < lines; ++i) text += line;
    std::string line_rows;  // the characters, then carriage return and line feed
    for (char c : line.substr(0, line.size() - 1)) line_rows += teletype_row(c);
    line_rows += "\x8d\x0a";
    fixture::ScratchDirectory work;

    const auto run = tool_run(QUILLPUNCH_PATH, work, text);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Leader of 30 blank rows, a line end, the lines, the halt code and 30 blank rows.
    const std::string framing_front = std::string(30, '\0') + "\x8d\x0a";
    std::string framing_back(31, '\0');
    framing_back.front() = '\x14';
    ASSERT_EQ(run.out.size(),
              framing_front.size() + line_rows.size() * lines + framing_back.size());
    EXPECT_EQ(run.out.substr(0, framing_front.size()), framing_front);
    EXPECT_EQ(run.out.substr(run.out.size() - framing_back.size()), framing_back);
    for (int i = 0; i < lines; ++i) {
        const std::size_t at =
            framing_front.size() + line_rows.size() * static_cast<std::size_t>(i);
        if (run.out.compare(at, line_rows.size(), line_rows) != 0) {
            ADD_FAILURE() << "line " << i + 1 << " is not punched as the first";
            break;
        }
    }
}

TEST(BigText, FaultAtTheEndOfMegabytesOfTextIsPlacedAndPunchesNothing) {
    const std::string line = "the quick brown fox\n";
    std::string text;
    for (int i = 0; i < 400000; ++i) text += line;
    struct Case {
        const char* what;
        std::string end;
        std::string complaint;
    };
    const Case cases[] = {
        {"a byte that is never UTF-8", "\xff",
         "line 400001, column 1: byte 0xFF is not valid UTF-8"},
        {"a sequence cut short by the end", "abc\xc3",
         "line 400001, column 4: byte 0xC3 is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::ScratchDirectory work;

        const auto run = tool_run(QUILLPUNCH_PATH, work, text + c.end);

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Quillpunch: " + c.complaint + "\n");
    }
}

}  // namespace
