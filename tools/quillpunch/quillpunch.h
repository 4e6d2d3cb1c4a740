// The text-to-tape punch: UTF-8 text becomes a tape file, one byte per row, in the 903 TeleType
// or the 920 FlexoWriter code, framed as the reader and Lumtrace expect a tape to be: blank
// leader, a line end, the text, the halt code and blank trailer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TapeCode {
    teletype,     // 903: ASCII, parity hole in position 8
    flexowriter,  // 920: the FlexoWriter table, parity hole in position 5
};

inline constexpr int leader_default = 30;
inline constexpr int leader_maximum = 10000;  // 25 metres of blank tape at each end

struct PunchOptions {
    TapeCode code = TapeCode::teletype;
    int leader = leader_default;  // blank rows before and after the text
    bool halt = true;             // whether the halt code follows the text
};

using Tape = std::vector<std::uint8_t>;  // one byte per row, bit value 1 the first hole

// Text the chosen code cannot carry, or bytes that are not UTF-8; only the first fault is named.
struct UNPUNCHABLE_TEXT {
    std::int64_t line;      // counted from 1
    std::int64_t column;    // characters from the start of the line, counted from 1
    std::string complaint;  // e.g. "\"é\" (U+00E9) cannot be punched in the 903 code"
};

// What a line feed in the text punches: the code's whole line end (in the 903 code a carriage
// return and a line feed, as a teleprinter needs to begin a line at its left edge), or the line
// feed code alone. In the 920 code the two are the same row.
enum class LineFeed { line_end, line_feed_code };

// Appends the rows for one character of text and returns true; returns false, leaving `tape`
// as it was, when the code cannot carry the character. Text characters are tab, line feed and
// the ASCII printing characters; in the 920 code some of these take two rows, an overstrike
// prefix and a second character.
bool character_put(Tape& tape, TapeCode code, char32_t character,
                   LineFeed line_feed = LineFeed::line_end);

// "903" or "920".
const char* code_name(TapeCode code);

// One character decoded from UTF-8 and the bytes it took.
struct Decoded {
    char32_t character;
    std::size_t length;
};

// The character at the start of `bytes` (which must not be empty), or nothing when they do not
// begin a well-formed UTF-8 sequence: overlong forms, surrogates and values beyond U+10FFFF are
// refused.
std::optional<Decoded> utf8_decode(std::string_view bytes);

// The character as a complaint names it: quoted and numbered ("\"é\" (U+00E9)"), or only
// numbered (U+0007) when showing it would disturb the line. `bytes` is its UTF-8 spelling.
std::string character_image(char32_t character, std::string_view bytes);

// The whole tape for `text`. A carriage return directly before a line feed is taken as part of
// the line end, so CR LF text punches as LF text does. Throws UNPUNCHABLE_TEXT.
Tape tape_punch(std::string_view text, const PunchOptions& options);

struct CommandLine {
    PunchOptions options;
    std::optional<int> exit_status;  // set when the program ends without punching
};

// The options from the program's arguments (without the program name), read left to right; a
// later option overrides an earlier one. --help and --version are answered on `out`, a command
// line that cannot be understood on `err`; the program then ends with `exit_status`.
CommandLine command_line_get(const std::vector<std::string>& arguments, std::FILE* out,
                             std::FILE* err);

// Runs the program: reads all of `text`, and writes the tape to `tape` only once the whole text
// has been accepted. Returns the exit status: 0 when the tape was written; 1 when the text
// cannot be punched, with one line on `err` naming the place, or the text could not be read or
// the tape not written.
int quillpunch_run(const CommandLine& command_line, std::istream& text, std::ostream& tape,
                   std::ostream& err);
