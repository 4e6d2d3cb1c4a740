// Turning text into tape rows in either code, and the command line around it.
#include "quillpunch.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <system_error>

#include "command_line.h"
#include "flexowriter_code.h"

namespace {

constexpr char32_t line_feed_character = U'\n';
constexpr char32_t return_character = U'\r';
constexpr char32_t tab_character = U'\t';

// The 903 row for a 7-bit ASCII code: the eighth hole makes the count of holes even.
constexpr int teletype_row(int ascii) { return has_even_parity(ascii) ? ascii : ascii + 128; }

// The 920 row for a 7-bit code: the three upper bits move up one place past the parity hole
// (bit value 16), which makes the count of holes even. The inverse of flexowriter_code.
constexpr int flexowriter_row(int code) {
    const int row = (code / 16) * 32 + code % 16;
    return has_even_parity(row) ? row : row + 16;
}

// The lowest 920 code whose table entry is `c`, or -1.
constexpr int flexowriter_code_of(char c) {
    for (int code = 0; code < 128; ++code) {
        if (flexowriter_table[code] == c) return code;
    }
    return -1;
}

// How an ASCII character is punched in the 920 code: one code, or an overstrike prefix and the
// code of the second character. `count` is 0 when the FlexoWriter has no way to write it.
struct FlexowriterSpelling {
    int count = 0;
    std::array<int, 2> codes{};
};

// Where a character can be punched two ways, the choice is fixed: a plain table entry before any
// overstrike pair, and of two table entries the lower code. So "?" is code 90, never 96 nor "|"
// then "2"; and "#" is code 11, never "|" then "=".
constexpr std::array<FlexowriterSpelling, 128> flexowriter_spellings_build() {
    std::array<FlexowriterSpelling, 128> spellings{};
    for (int c = 1; c < 128; ++c) {
        // The prefixes standing alone would mark the next character; they are punched as pairs.
        if (c == '|' || c == '_') continue;
        const int code = flexowriter_code_of(static_cast<char>(c));
        if (code >= 0) spellings[c] = {1, {code, 0}};
    }
    auto pairs_add = [&spellings](char prefix, const auto& pairs) {
        for (const OverstrikePair& pair : pairs) {
            // A tab or line feed after the prefix would also move the text: space is the pair
            // that stands for the prefix alone.
            if (pair.second == '\t' || pair.second == '\n') continue;
            FlexowriterSpelling& spelling = spellings[static_cast<unsigned char>(pair.written)];
            if (spelling.count != 0) continue;
            spelling = {2, {flexowriter_code_of(prefix), flexowriter_code_of(pair.second)}};
        }
    };
    pairs_add('|', bar_pairs);
    pairs_add('_', underline_pairs);
    return spellings;
}

constexpr std::array<FlexowriterSpelling, 128> flexowriter_spellings =
    flexowriter_spellings_build();

// Every printing character and tab reaches the FlexoWriter one way or another.
constexpr bool flexowriter_spells_text() {
    if (flexowriter_spellings['\t'].count == 0) return false;
    for (int c = ' '; c <= '~'; ++c) {
        if (flexowriter_spellings[c].count == 0) return false;
    }
    return true;
}
static_assert(flexowriter_spells_text(), "a printing character has no 920 spelling");

constexpr int flexowriter_line_feed_code = flexowriter_code_of('\n');
constexpr int flexowriter_halt_code = flexowriter_code_of(halt_code_character);
static_assert(flexowriter_row(flexowriter_line_feed_code) == flexowriter_first_row);

void line_end_put(Tape& tape, TapeCode code) {
    switch (code) {
        case TapeCode::teletype:
            tape.push_back(teletype_return_row);
            tape.push_back(teletype_line_feed_row);
            return;
        case TapeCode::flexowriter:
            tape.push_back(flexowriter_row(flexowriter_line_feed_code));
            return;
    }
}

void halt_put(Tape& tape, TapeCode code) {
    switch (code) {
        case TapeCode::teletype:
            tape.push_back(teletype_row(halt_code_character));
            return;
        case TapeCode::flexowriter:
            tape.push_back(flexowriter_row(flexowriter_halt_code));
            return;
    }
}

// True for characters that would disturb the line they are shown on: controls, and the
// invisible marks that move or reorder text.
bool hidden_when_shown(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

std::string hex_image(unsigned value, int digits) {
    char image[16];
    std::snprintf(image, sizeof image, "%0*X", digits, value);
    return image;
}

// A leader length: decimal digits only, no sign, at most leader_maximum.
int leader_get(const std::string& value) {
    int leader = -1;
    const char* const end = value.data() + value.size();
    const bool digits_only =
        !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    const auto [stop, error] = std::from_chars(value.data(), end, leader);
    if (!digits_only || error != std::errc() || stop != end || leader > leader_maximum) {
        throw USAGE_ERROR{"--leader wants a number of rows from 0 to " +
                          std::to_string(leader_maximum) + ", not \"" + value + "\""};
    }
    return leader;
}

enum OptionKey { code_key, leader_key, no_halt_key };

constexpr ProgramOption quillpunch_options[] = {
    {"code", true, code_key},
    {"leader", true, leader_key},
    {"no-halt", false, no_halt_key},
};

}  // namespace

std::optional<Decoded> utf8_decode(std::string_view bytes) {
    const auto byte_at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte_at(0);
    std::size_t length = 0;
    char32_t character = 0;
    char32_t least = 0;  // below this the sequence is overlong
    if (lead < 0x80) {
        return Decoded{lead, 1};
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        character = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        character = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        character = lead & 0x07u;
        least = 0x10000;
    } else {
        return std::nullopt;  // a continuation byte, or no lead byte at all
    }
    if (bytes.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte_at(i) & 0xC0u) != 0x80u) return std::nullopt;
        character = (character << 6) | (byte_at(i) & 0x3Fu);
    }
    if (character < least || character > 0x10FFFF) return std::nullopt;
    if (character >= 0xD800 && character <= 0xDFFF) return std::nullopt;
    return Decoded{character, length};
}

std::string character_image(char32_t character, std::string_view bytes) {
    const std::string number = "U+" + hex_image(character, 4);
    if (hidden_when_shown(character)) return number;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
    std::string image = "\"";
    image.append(bytes).append("\" (").append(number).append(")");
    return image;
}

const char* code_name(TapeCode code) {
    switch (code) {
        case TapeCode::teletype:
            return "903";
        case TapeCode::flexowriter:
            return "920";
    }
    return "";
}

bool character_put(Tape& tape, TapeCode code, char32_t character, LineFeed line_feed) {
    if (character == line_feed_character && line_feed == LineFeed::line_end) {
        line_end_put(tape, code);
        return true;
    }
    if (character != tab_character && character != line_feed_character &&
        (character < U' ' || character > U'~')) {
        return false;
    }
    switch (code) {
        case TapeCode::teletype:
            tape.push_back(teletype_row(static_cast<int>(character)));
            return true;
        case TapeCode::flexowriter: {
            const FlexowriterSpelling& spelling = flexowriter_spellings[character];
            for (int i = 0; i < spelling.count; ++i) {
                tape.push_back(flexowriter_row(spelling.codes[i]));
            }
            return spelling.count != 0;
        }
    }
    return false;
}

Tape tape_punch(std::string_view text, const PunchOptions& options) {
    Tape tape(options.leader, 0);
    tape.reserve(2 * options.leader + 2 * text.size() + 3);
    line_end_put(tape, options.code);

    std::int64_t line = 1;
    std::int64_t column = 1;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<Decoded> decoded = utf8_decode(text.substr(at));
        if (!decoded) {
            throw UNPUNCHABLE_TEXT{line, column,
                                   "byte 0x" + hex_image(static_cast<unsigned char>(text[at]), 2) +
                                       " is not valid UTF-8"};
        }
        const char32_t character = decoded->character;
        // A carriage return before a line feed is half of a CR LF line end: the line feed
        // punches the whole line end. Anywhere else it is refused as any control is.
        const bool line_end_half = character == return_character && at + 1 < text.size() &&
                                   text[at + 1] == static_cast<char>(line_feed_character);
        if (!line_end_half && !character_put(tape, options.code, character)) {
            throw UNPUNCHABLE_TEXT{line, column,
                                   character_image(character, text.substr(at, decoded->length)) +
                                       " cannot be punched in the " + code_name(options.code) +
                                       " code"};
        }
        if (character == line_feed_character) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        at += decoded->length;
    }

    if (options.halt) halt_put(tape, options.code);
    tape.insert(tape.end(), options.leader, 0);
    return tape;
}

const ProgramDescription quillpunch_program = {
    "Quillpunch", "usage: Quillpunch [--code 903|920] [--leader N] [--no-halt] < text > tape",
    "Punches UTF-8 text from standard input as a paper tape on standard output.\n"
    "  --code 903|920  the tape code: 903 TeleType (the default) or 920 FlexoWriter\n"
    "  --leader N      blank rows before and after the text, 0 to 10000 (30 when not given)\n"
    "  --no-halt       leave out the halt code after the text\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"};

CommandLine command_line_get(const std::vector<std::string>& arguments, std::FILE* out,
                             std::FILE* err) {
    CommandLine command_line;
    std::vector<std::string> with_name{quillpunch_program.name};
    with_name.insert(with_name.end(), arguments.begin(), arguments.end());
    const ParsedCommandLine parsed = command_line_parse(
        quillpunch_program, with_name, quillpunch_options,
        [&](int key, const char* value) {
            switch (static_cast<OptionKey>(key)) {
                case code_key:
                    if (std::string_view(value) == "903") {
                        command_line.options.code = TapeCode::teletype;
                    } else if (std::string_view(value) == "920") {
                        command_line.options.code = TapeCode::flexowriter;
                    } else {
                        throw USAGE_ERROR{"--code wants 903 or 920, not \"" + std::string(value) +
                                          "\""};
                    }
                    break;
                case leader_key:
                    command_line.options.leader = leader_get(value);
                    break;
                case no_halt_key:
                    command_line.options.halt = false;
                    break;
            }
        },
        out, err);
    command_line.exit_status = parsed.exit_status;
    if (!command_line.exit_status && !parsed.operands.empty()) {
        std::fprintf(
            err, "Quillpunch: unexpected argument \"%s\"; the text comes on standard input\n%s\n",
            parsed.operands.front().c_str(), quillpunch_program.usage);
        command_line.exit_status = 2;
    }
    return command_line;
}

int quillpunch_run(const CommandLine& command_line, std::istream& text, std::ostream& tape,
                   std::ostream& err) {
    // The one catch of the run: unpunchable text ends it here, before anything is written to
    // the tape.
    try {
        std::string input;
        char block[65536];
        while (text.read(block, sizeof block) || text.gcount() > 0) {
            input.append(block, static_cast<std::size_t>(text.gcount()));
        }
        if (text.bad()) {
            err << "Quillpunch: cannot read the text\n";
            return 1;
        }

        const Tape rows = tape_punch(input, command_line.options);
        tape.write(reinterpret_cast<const char*>(rows.data()),
                   static_cast<std::streamsize>(rows.size()));
        tape.flush();
        if (!tape) {
            err << "Quillpunch: cannot write the tape\n";
            return 1;
        }
        return 0;
    } catch (const UNPUNCHABLE_TEXT& failure) {
        err << "Quillpunch: line " << failure.line << ", column " << failure.column << ": "
            << failure.complaint << '\n';
        return 1;
    }
}
