// Reading tape files row by row, decoding them in the code their first significant row names,
// and writing the text with its annotations.
#include "lumtrace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A tape file that cannot be opened or read; it ends the run.
struct UNREADABLE_TAPE {
    std::string name;
    std::string reason;  // the system's words for the failure
};

// The text on its way to the output stream. Written in blocks, since nearly every tape row
// becomes one character.
struct TextOutput {
    std::ostream* stream = nullptr;
    std::vector<char> buffer = std::vector<char>(65536);
    std::size_t used = 0;     // characters in `buffer` not yet on `stream`
    std::int64_t column = 1;  // where the next character lands, counted from 1
};

struct ConversionState {
    // For the whole run.
    std::int64_t ignored = 0;   // files rejected by their first significant row
    std::int64_t scanned = 0;   // files whose first significant row named a code
    std::int64_t parities = 0;  // rows with an odd number of holes
    std::int64_t problems = 0;  // every other fault annotated, end-of-file checks included
    // For the current file.
    int first = 0;            // first significant row, 0 until one is seen; 18 means 920 code
    std::int64_t spaces = 0;  // spaces read but not yet written
    std::int64_t haltcodes = 0;
    int value = 0;          // the row, then its 7-bit character code
    char character = '\0';  // the last decoded character
    char bar = '\0';        // pending overstrike prefix: '|', '_' or NUL
    TextOutput output;
    std::vector<unsigned char> rows = std::vector<unsigned char>(65536);  // read buffer
};

void output_flush(TextOutput& output) {
    output.stream->write(output.buffer.data(), static_cast<std::streamsize>(output.used));
    output.used = 0;
}

void character_put(TextOutput& output, char c) {
    if (output.used == output.buffer.size()) output_flush(output);
    output.buffer[output.used++] = c;
    output.column = c == '\n' ? 1 : output.column + 1;
}

void text_put(TextOutput& output, std::string_view text) {
    while (!text.empty()) {
        if (output.used == output.buffer.size()) output_flush(output);
        const std::size_t n = std::min(text.size(), output.buffer.size() - output.used);
        std::memcpy(output.buffer.data() + output.used, text.data(), n);
        output.used += n;
        const std::size_t line_end = text.substr(0, n).rfind('\n');
        output.column = line_end == std::string_view::npos
                            ? output.column + static_cast<std::int64_t>(n)
                            : static_cast<std::int64_t>(n - line_end);
        text.remove_prefix(n);
    }
}

// The number in decimal with one leading space, as every count is shown.
void decimal_image_put(TextOutput& output, std::int64_t number) {
    character_put(output, ' ');
    text_put(output, std::to_string(number));
}

// Writes `text` and ends the line. The text goes on from wherever the output line stands: no line
// end is forced before it.
void line_put(TextOutput& output, std::string_view text) {
    text_put(output, text);
    character_put(output, '\n');
}

// The tab action: spaces up to the next tab stop.
void new_column(ConversionState& state) {
    const std::int64_t stop = tab_stop_after(state.output.column);
    while (state.output.column < stop) character_put(state.output, ' ');
}

void put_spaces(ConversionState& state) {
    for (; state.spaces > 0; --state.spaces) character_put(state.output, ' ');
}

// The character after an overstrike prefix: the pair is written as one symbol, or annotated.
void pair_put(ConversionState& state) {
    TextOutput& output = state.output;
    put_spaces(state);
    const char written = overstrike_written(state.bar, state.character);
    if (written == '\0') {
        ++state.problems;
        text_put(output, "<! Unknown Pair '");
        character_put(output, state.bar);
        text_put(output, "' &");
        decimal_image_put(output, state.value);
        text_put(output, " !>");
    } else {
        character_put(output, written);
        if (state.character == '\t') new_column(state);
        if (state.character == '\n') character_put(output, '\n');
    }
    state.bar = '\0';
}

// A decoded character with no prefix pending.
void character_act(ConversionState& state) {
    TextOutput& output = state.output;
    const char c = state.character;
    switch (c) {
        case '\t':  // spaces before a tab would only be overtaken by it
            state.spaces = 0;
            new_column(state);
            return;
        case '\n':  // trailing spaces are not worth keeping
            state.spaces = 0;
            character_put(output, '\n');
            return;
        case '\r':  // the line feed does the work; spaces before it stay pending
            return;
        case ' ':
            ++state.spaces;
            return;
        case halt_code_character:
            put_spaces(state);
            ++state.haltcodes;
            line_put(output, "<! Halt Code !>");
            return;
    }
    put_spaces(state);
    if (c >= '!' && c <= '~') {
        character_put(output, c);
    } else {
        ++state.problems;
        text_put(output, "<! Unknown Character");
        decimal_image_put(output, state.value);
        text_put(output, " !>");
    }
}

// Takes one row of the current file. Returns false when the row rejects the file, after which
// no further row of it is wanted.
bool row_convert(ConversionState& state, int row) {
    if (row == 0 || row == 255) return true;  // blank tape and fully punched rows carry nothing
    state.value = row;

    if (state.first == 0) {
        state.first = row;
        if (row == flexowriter_first_row) {
            line_put(state.output, "<! 920 FlexoWriter Code !>");
            ++state.scanned;
        } else if (row == teletype_line_feed_row || row == teletype_return_row) {
            line_put(state.output, "<! 903 TeleType Code !>");
            ++state.scanned;
        } else {
            line_put(state.output, "<! First Character Not CR or LF !>");
            // Looks like a well-ended tape, so that the end-of-file checks stay silent.
            state.haltcodes = 1;
            state.character = halt_code_character;
            ++state.ignored;
            return false;
        }
    }

    if (!has_even_parity(row)) {
        // The row is lost; pending spaces and a pending prefix wait for the next good row.
        ++state.parities;
        text_put(state.output, "<! Parity Error !>");
        return true;
    }

    if (state.first == flexowriter_first_row) {
        state.value = flexowriter_code(row);
        state.character = flexowriter_character(state.value);
        if (state.character == '|' || state.character == '_') {
            if (state.bar != '\0') {
                ++state.problems;
                text_put(state.output, "<! Multiple Bars !>");
            }
            state.bar = state.character;
            return true;
        }
    } else {
        state.value = row % 128;
        state.character = static_cast<char>(state.value);
    }

    if (state.bar != '\0') {
        pair_put(state);
    } else {
        character_act(state);
    }
    return true;
}

// The checks after a file's last row: a well-made tape ends in its one halt code.
void file_end_check(ConversionState& state) {
    TextOutput& output = state.output;
    if (state.bar != '\0') character_put(output, state.bar);  // a prefix with nothing to mark
    if (state.character != halt_code_character) {
        ++state.problems;
        line_put(output, "<! Final Character Not Halt Code !>");
    }
    if (state.haltcodes != 1) {
        ++state.problems;
        text_put(output, "<!");
        decimal_image_put(output, state.haltcodes);
        line_put(output, " Halt Codes !>");
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TapeFile = std::unique_ptr<std::FILE, FileCloser>;

// Converts the named tape file. Spaces still pending at its end are dropped, and the line is
// left open: the next file's header may follow on it. Throws UNREADABLE_TAPE.
void file_convert(ConversionState& state, const std::string& name) {
    text_put(state.output, "<! File Name \"");
    text_put(state.output, name);
    line_put(state.output, "\" !>");

    // The system would take the name only up to a NUL and open some other file.
    if (name.find('\0') != std::string::npos) {
        throw UNREADABLE_TAPE{name, "the name holds a NUL character"};
    }
    const TapeFile file(std::fopen(name.c_str(), "rb"));
    if (!file) throw UNREADABLE_TAPE{name, std::strerror(errno)};

    state.first = 0;
    state.spaces = 0;
    state.haltcodes = 0;
    state.character = '\0';
    state.bar = '\0';

    std::vector<unsigned char>& rows = state.rows;
    bool wanted = true;
    while (wanted) {
        const std::size_t got = std::fread(rows.data(), 1, rows.size(), file.get());
        if (std::ferror(file.get())) throw UNREADABLE_TAPE{name, std::strerror(errno)};
        for (std::size_t i = 0; i < got && wanted; ++i) wanted = row_convert(state, rows[i]);
        if (got < rows.size()) break;  // end of the tape
    }
    file_end_check(state);
}

void summary_put(ConversionState& state) {
    TextOutput& output = state.output;
    text_put(output, "<!");
    decimal_image_put(output, state.ignored);
    text_put(output, " Files Ignored &");
    decimal_image_put(output, state.scanned);
    line_put(output, " Files Scanned !>");
    text_put(output, "<!");
    decimal_image_put(output, state.parities);
    text_put(output, " Parity Errors &");
    decimal_image_put(output, state.problems);
    line_put(output, " Other Problems !>");
}

}  // namespace

int lumtrace_run(std::istream& names, std::ostream& out, std::ostream& err) {
    ConversionState state;
    state.output.stream = &out;
    // The one catch of the run: an unreadable tape ends it here, after its header line.
    try {
        std::string name;
        while (std::getline(names, name)) {
            if (!name.empty() && name.back() == '\r') name.pop_back();
            file_convert(state, name);
        }
    } catch (const UNREADABLE_TAPE& failure) {
        output_flush(state.output);
        out.flush();  // the header line belongs before the report
        err << "Lumtrace: cannot read \"" << failure.name << "\": " << failure.reason << '\n';
        return 1;
    }
    summary_put(state);
    output_flush(state.output);
    // A full disk or a closed pipe must not pass for a run that converted every tape.
    if (!out.flush()) {
        err << "Lumtrace: the text could not be written out\n";
        return 1;
    }
    return 0;
}
