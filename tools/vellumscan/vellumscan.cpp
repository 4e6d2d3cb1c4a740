// Reading a tape's header and drawing it as rows of hole marks.
#include "vellumscan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TapeFile = std::unique_ptr<std::FILE, FileCloser>;

// Reads up to `count` rows into `rows`; fewer only at the end of the tape.
std::size_t rows_get(std::FILE* file, const std::string& name, std::uint8_t* rows,
                     std::size_t count) {
    const std::size_t got = std::fread(rows, 1, count, file);
    if (std::ferror(file)) throw UNREADABLE_TAPE{name, std::strerror(errno)};
    return got;
}

// The mark for a pair of hole positions, indexed by the pair's value: the lower-valued hole is
// drawn high ('), the higher-valued one low (.).
constexpr char pair_mark[4] = {' ', '\'', '.', ':'};

}  // namespace

std::optional<TapeHeader> tape_header_get(const std::string& name) {
    // The system would take the name only up to a NUL and open some other file.
    if (name.find('\0') != std::string::npos) {
        throw UNREADABLE_TAPE{name, "the name holds a NUL character"};
    }
    const TapeFile file(std::fopen(name.c_str(), "rb"));
    if (!file) throw UNREADABLE_TAPE{name, std::strerror(errno)};
    // Unbuffered, so that each read asks the system for exactly the rows wanted: we read in
    // blocks of a header's length and stop at the header's last row, however long the tape.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    // Leading blank tape, a block at a time. The block that holds the first non-zero row holds
    // only header rows after it, so the header never needs more than one further read.
    TapeHeader header{};
    std::size_t got = 0;
    std::size_t first = 0;
    do {
        got = rows_get(file.get(), name, header.data(), header.size());
        const auto hole = std::find_if(header.begin(), header.begin() + got,
                                       [](std::uint8_t row) { return row != 0; });
        first = static_cast<std::size_t>(hole - header.begin());
    } while (first == got && got == header.size());
    if (first == got) return std::nullopt;  // blank to its end

    std::copy(header.begin() + first, header.begin() + got, header.begin());
    const std::size_t taken = got - first;
    std::fill(header.begin() + taken, header.end(), 0);
    if (got == header.size() && taken < header.size()) {
        rows_get(file.get(), name, header.data() + taken, header.size() - taken);
    }
    return header;
}

void header_picture_put(std::ostream& out, const TapeHeader& header) {
    std::string line(header_length, ' ');
    for (int pair = 0; pair < 4; ++pair) {
        for (int position = 0; position < header_length; ++position) {
            const int value = (header[position] >> (2 * pair)) & 3;
            line[position] = pair_mark[value];
            // The feed holes run between the third and fourth hole positions, so an empty pair
            // there shows as '-' and every row keeps its place along the tape.
            if (pair == 1 && value == 0) line[position] = '-';
        }
        out << line << '\n';
    }
}

void column_numbers_put(std::ostream& out) {
    std::string line(header_length, '0');
    for (int power : {100, 10, 1}) {
        for (int position = 0; position < header_length; ++position) {
            line[position] = static_cast<char>('0' + position / power % 10);
        }
        out << line << '\n';
    }
}

int show_tape_headers(std::istream& names, std::ostream& out, std::ostream& err) {
    // The one catch of the run: an unreadable tape ends it here, after its "File Name" line.
    try {
        std::string name;
        while (std::getline(names, name)) {
            if (!name.empty() && name.back() == '\r') name.pop_back();
            out << "File Name \"" << name << "\"\n";
            const std::optional<TapeHeader> header = tape_header_get(name);
            if (!header) {
                out.flush();  // the note belongs after the file's name
                err << "Vellumscan: \"" << name << "\" is blank tape, no row has a hole\n";
                continue;
            }
            header_picture_put(out, *header);
            column_numbers_put(out);
            out << '\n';
        }
    } catch (const UNREADABLE_TAPE& failure) {
        out.flush();
        err << "Vellumscan: cannot read \"" << failure.name << "\": " << failure.reason << '\n';
        return 1;
    }
    // A full disk or a closed pipe must not pass for a run that showed every tape.
    if (!out.flush()) {
        err << "Vellumscan: the pictures could not be written out\n";
        return 1;
    }
    return 0;
}
