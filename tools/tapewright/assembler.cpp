// The assembler in two passes: the first reads the items of the source in order, places each
// word at the amend address and defines the labels; the second fills in the address parts and
// address words that name labels, now that every label is known.
#include "assembler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "quillpunch.h"

namespace {

constexpr int address_mask = module_size - 1;
constexpr int function_count = 16;
constexpr int start_address = 8;  // where amend lines start before any "^"

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_name_character(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

bool is_name(std::string_view text) {
    return !text.empty() && is_letter(text[0]) &&
           std::all_of(text.begin(), text.end(), is_name_character);
}

// The value of a string of decimal (or octal) digits, or nothing when it is empty or holds any
// other character. Values past a trillion are held at that, which every range refuses.
std::optional<long long> digits_value(std::string_view digits, int base = 10) {
    constexpr long long too_large = 1'000'000'000'000;
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c >= '0' + base) return std::nullopt;
        value = std::min(too_large, value * base + (c - '0'));
    }
    return value;
}

// The beginning of `text` that names an unclosed comment or text: at most 16 bytes of its
// first line, not cutting a character in two.
std::string excerpt(std::string_view text) {
    std::size_t length = std::min<std::size_t>({text.find_first_of("\r\n"), text.size(), 16});
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u) {
            --length;
        }
    }
    return std::string(text.substr(0, length));
}

// The source with one character of look-ahead and the place of that character.
class SourceReader {
   public:
    explicit SourceReader(std::string_view text) : text_(text) {}

    bool at_end() const { return at_ == text_.size(); }
    char look() const { return at_end() ? '\0' : text_[at_]; }
    std::string_view rest() const { return text_.substr(at_); }
    SourcePosition position() const { return position_; }

    // Passes one character: a line feed begins the next line; a UTF-8 sequence is one column.
    void pass() {
        if (text_[at_] == '\n') {
            ++position_.line;
            position_.column = 1;
            ++at_;
            return;
        }
        const std::optional<Decoded> decoded = utf8_decode(rest());
        at_ += decoded ? decoded->length : 1;
        ++position_.column;
    }

    // The characters up to the next blank, parenthesis or end of the source, passed.
    std::string_view token_get() {
        const std::size_t from = at_;
        while (!at_end() && !is_blank(look()) && look() != '(' && look() != ')') pass();
        return text_.substr(from, at_ - from);
    }

   private:
    std::string_view text_;
    std::size_t at_ = 0;
    SourcePosition position_;
};

// An address part or address word that names a label or lies relative to its own word, filled
// in by the second pass.
struct AddressReference {
    enum Form { label_form, relative_form } form = label_form;
    std::string label;     // label_form
    long long offset = 0;  // added to the label's address, or to the word's own address
    std::string text;      // as written, for the complaints
    SourcePosition at;
    std::size_t word_index = 0;  // the word it completes
    bool address_word = false;   // "=label": any address; otherwise an address part
};

class Assembler {
   public:
    explicit Assembler(std::string_view source) : source_(source) {}

    Assembly assemble() {
        lines_split();
        while (item_read()) {
        }
        program_.end = source_.position();
        references_resolve();
        entry_check();
        diagnostics_sort(errors_);
        return {std::move(program_), std::move(errors_)};
    }

   private:
    void error(SourcePosition at, std::string message) {
        errors_.push_back({at, std::move(message)});
    }

    void lines_split() {
        std::string_view text = source_.rest();
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            program_.lines.emplace_back(line);
            text.remove_prefix(std::min(end + 1, text.size()));
        }
    }

    // Blanks, line ends and comments, passed; a ")" that closes no comment is refused.
    void space_pass() {
        for (;;) {
            if (source_.at_end()) return;
            const char c = source_.look();
            if (is_blank(c)) {
                source_.pass();
            } else if (c == '(') {
                comment_pass();
            } else if (c == ')') {
                error(source_.position(), "\")\" closes no comment");
                source_.pass();
            } else {
                return;
            }
        }
    }

    // A comment, from its "(" to the ")" that closes it; comments nest.
    void comment_pass() {
        const SourcePosition opened = source_.position();
        const std::string opening = excerpt(source_.rest());
        int depth = 0;
        do {
            if (source_.at_end()) {
                error(opened, "comment " + quoted(opening) + " is never closed");
                return;
            }
            if (source_.look() == '(') ++depth;
            if (source_.look() == ')') --depth;
            source_.pass();
        } while (depth > 0);
    }

    // One item of the source; false at the end.
    bool item_read() {
        space_pass();
        if (source_.at_end()) return false;
        item_at_ = source_.position();
        item_reported_ = false;
        if (source_.look() == '"') {
            text_read();
            return true;
        }
        const std::string_view token = source_.token_get();
        switch (token[0]) {
            case '^':
                origin_read(token);
                break;
            case '>':
                skip_read(token);
                break;
            case '<':
                entry_read(token);
                break;
            case '+':
            case '-':
            case '&':
                number_read(token);
                break;
            case '=':
                address_word_read(token);
                break;
            default:
                if (token[0] == '/' || is_digit(token[0])) {
                    instruction_read(token);
                } else if (token.back() == ':' && is_name(token.substr(0, token.size() - 1))) {
                    label_define(token.substr(0, token.size() - 1));
                } else {
                    word_read(token);
                }
        }
        return true;
    }

    // "^N": the next word goes to N.
    void origin_read(std::string_view token) {
        const std::optional<long long> address = digits_value(token.substr(1));
        if (!address) {
            error(item_at_, quoted(token) + " is not an origin: \"^\" and an address, as ^100");
        } else if (*address >= store_size) {
            error(item_at_, quoted(token) + " lies outside the store (0 to 65535)");
        } else {
            here_ = static_cast<int>(*address);
        }
    }

    // ">N": N words are left as they are.
    void skip_read(std::string_view token) {
        const std::optional<long long> count = digits_value(token.substr(1));
        if (!count) {
            error(item_at_, quoted(token) + " is not a skip: \">\" and a number of words, as >10");
        } else if (here_ + *count > store_size) {
            error(item_at_, quoted(token) + " goes past the end of the store (65535)");
            here_ = store_size;
        } else {
            here_ += static_cast<int>(*count);
        }
    }

    // "<": the program starts at the next word.
    void entry_read(std::string_view token) {
        if (token != "<") {
            error(item_at_, quoted(token) + " is not an entry point: \"<\" stands alone");
        } else if (program_.entry) {
            error(item_at_, "a second entry point (the first is at line " +
                                std::to_string(program_.entry_at.line) + ")");
        } else {
            program_.entry = here_;
            program_.entry_at = item_at_;
        }
    }

    // "+N", "-N", "&N": one word holding the number.
    void number_read(std::string_view token) {
        const char sign = token[0];
        const std::optional<long long> value = digits_value(token.substr(1), sign == '&' ? 8 : 10);
        if (!value) {
            error(item_at_, quoted(token) + (sign == '&' ? " is not an octal number"
                                                         : " is not a decimal number"));
        } else if (sign == '+' && *value >= word_modulus) {
            error(item_at_, quoted(token) + " does not fit in a word (+0 to +262143)");
        } else if (sign == '-' && *value > sign_bit) {
            error(item_at_, quoted(token) + " does not fit in a word (-1 to -131072)");
        } else if (sign == '&' && *value >= word_modulus) {
            error(item_at_, quoted(token) + " does not fit in a word (&0 to &777777)");
        } else {
            const long long word = sign == '-' ? (word_modulus - *value) % word_modulus : *value;
            word_place(static_cast<int>(word), WordKind::number);
            return;
        }
        word_place(0, WordKind::number);  // keeps the addresses after it where they belong
    }

    // "=N", "=label", "=label+N", "=label-N": one word holding an address, 0 to 65535.
    void address_word_read(std::string_view token) {
        const std::string_view written = token.substr(1);
        const std::optional<std::size_t> index = word_place(0, WordKind::address);
        if (const std::optional<long long> address = digits_value(written)) {
            if (*address >= store_size) {
                error(item_at_, quoted(token) + " lies outside the store (0 to 65535)");
            } else if (index) {
                program_.words[*index].value = static_cast<int>(*address);
            }
            return;
        }
        std::optional<AddressReference> reference = label_reference_read(written);
        if (!reference) {
            error(item_at_, quoted(token) +
                                " is not an address word: \"=\" and an address, a label, "
                                "label+N or label-N");
            return;
        }
        reference_keep(std::move(*reference), item_at_, index, true);
    }

    // Keeps `reference` for the second pass, which completes with it the word at `index` (when
    // that word could be placed).
    void reference_keep(AddressReference reference, SourcePosition at,
                        std::optional<std::size_t> index, bool address_word) {
        if (!index) return;
        reference.at = at;
        reference.word_index = *index;
        reference.address_word = address_word;
        references_.push_back(std::move(reference));
    }

    // "label", "label+N", "label-N", or nothing.
    std::optional<AddressReference> label_reference_read(std::string_view written) {
        const std::size_t sign_at = written.find_first_of("+-");
        const std::string_view name = written.substr(0, sign_at);
        if (!is_name(name)) return std::nullopt;
        AddressReference reference;
        reference.label = name;
        reference.text = written;
        if (sign_at != std::string_view::npos) {
            const std::optional<long long> offset = digits_value(written.substr(sign_at + 1));
            if (!offset) return std::nullopt;
            reference.offset = written[sign_at] == '+' ? *offset : -*offset;
        }
        return reference;
    }

    // "F A" or "/F A": function and address part, the address part after blanks or line ends.
    void instruction_read(std::string_view token) {
        const bool modified = token[0] == '/';
        const std::optional<long long> function = digits_value(token.substr(modified ? 1 : 0));
        if (!function) {
            error(item_at_, quoted(token) +
                                " is not an instruction: a function 0 to 15, "
                                "with \"/\" before it for B-modification");
        } else if (*function >= function_count) {
            error(item_at_, "function " + quoted(token) + " is not 0 to 15");
        }
        const int base = (modified ? sign_bit : 0) +
                         static_cast<int>(function.value_or(0) % function_count) * module_size;
        const std::optional<std::size_t> index = word_place(base, WordKind::instruction);

        space_pass();
        const char next = source_.look();
        if (source_.at_end() || !(is_digit(next) || is_letter(next) || next == ';')) {
            error(item_at_, "instruction " + quoted(token) + " has no address part");
            return;
        }
        const SourcePosition part_at = source_.position();
        const std::string_view part = source_.token_get();
        if (const std::optional<long long> field = digits_value(part)) {
            if (*field >= module_size) {
                error(part_at, "address part " + quoted(part) + " is not 0 to 8191");
            } else if (index) {
                program_.words[*index].value += static_cast<int>(*field);
            }
            return;
        }
        std::optional<AddressReference> reference;
        if (part.size() > 2 && part[0] == ';' && (part[1] == '+' || part[1] == '-')) {
            if (const std::optional<long long> offset = digits_value(part.substr(2))) {
                reference = AddressReference{};
                reference->form = AddressReference::relative_form;
                reference->offset = part[1] == '+' ? *offset : -*offset;
                reference->text = part;
            }
        } else {
            reference = label_reference_read(part);
        }
        if (!reference) {
            error(part_at, quoted(part) +
                               " is not an address part: a number 0 to 8191, a label, label+N, "
                               "label-N, ;+N or ;-N");
            return;
        }
        reference_keep(std::move(*reference), part_at, index, false);
    }

    void label_define(std::string_view name) {
        const auto [found, added] = labels_.try_emplace(std::string(name), program_.labels.size());
        if (!added) {
            error(item_at_, "label " + quoted(name) + " is defined twice (first at line " +
                                std::to_string(program_.labels[found->second].at.line) + ")");
            return;
        }
        program_.labels.push_back({std::string(name), here_, item_at_});
    }

    // A word of the language, such as TEXT920, in any mix of cases; anything else is refused.
    void word_read(std::string_view token) {
        std::string upper(token);
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (upper == "TEXT903") {
            text_code_ = TapeCode::teletype;
        } else if (upper == "TEXT920") {
            text_code_ = TapeCode::flexowriter;
        } else if (is_name(token)) {
            error(item_at_, "unknown word " + quoted(token) + " (a label is defined as " +
                                quoted(std::string(token) + ":") + ")");
        } else {
            error(item_at_, quoted(token) +
                                " is not an instruction, a number or a word of "
                                "the language");
        }
    }

    // A text in double quotes: one word for each tape code of each character, in the code
    // chosen last. A line end is the line feed code; "" stands for one double quote.
    void text_read() {
        const std::string opening = excerpt(source_.rest());
        source_.pass();  // the opening quote
        for (;;) {
            if (source_.at_end()) {
                error(item_at_, "text " + opening + " is never closed: a double quote ends it");
                return;
            }
            const SourcePosition at = source_.position();
            const std::string_view rest = source_.rest();
            if (rest[0] == '"') {
                source_.pass();
                if (source_.look() != '"') return;
            }
            if (rest.substr(0, 2) == "\r\n") source_.pass();  // the line end is the line feed
            const std::optional<Decoded> decoded = utf8_decode(source_.rest());
            if (!decoded) {
                char image[8];
                std::snprintf(image, sizeof image, "0x%02X",
                              static_cast<unsigned>(static_cast<unsigned char>(rest[0])));
                error(at, std::string("byte ") + image + " is not UTF-8");
                source_.pass();
                continue;
            }
            Tape codes;
            if (!character_put(codes, text_code_, decoded->character, LineFeed::line_feed_code)) {
                error(at, character_image(decoded->character,
                                          source_.rest().substr(0, decoded->length)) +
                              " cannot be carried by the " + code_name(text_code_) + " code");
            }
            source_.pass();
            for (const std::uint8_t code : codes) word_place(code, WordKind::text);
        }
    }

    // Places one word at the amend address and moves on; returns its index in the program, or
    // nothing when it cannot be placed (then the item's complaint is made once).
    std::optional<std::size_t> word_place(int value, WordKind kind) {
        const int address = here_;
        if (address >= store_size) {
            if (!item_reported_) {
                error(item_at_, "no word " + std::to_string(address) +
                                    " to assemble into: the store ends at 65535");
            }
            item_reported_ = true;
            return std::nullopt;
        }
        ++here_;
        const auto [found, added] = word_at_.try_emplace(address, program_.words.size());
        if (!added) {
            if (!item_reported_) {
                error(item_at_, "word " + std::to_string(address) +
                                    " is assembled twice (first by line " +
                                    std::to_string(program_.words[found->second].at.line) + ")");
            }
            item_reported_ = true;
            return std::nullopt;
        }
        program_.words.push_back({address, value, kind, item_at_});
        return program_.words.size() - 1;
    }

    // The second pass: each label or relative address, checked and put into its word.
    void references_resolve() {
        for (const AddressReference& reference : references_) {
            AssembledWord& word = program_.words[reference.word_index];
            long long target = word.address + reference.offset;
            if (reference.form == AddressReference::label_form) {
                const auto found = labels_.find(reference.label);
                if (found == labels_.end()) {
                    error(reference.at, "label " + quoted(reference.label) + " is not defined");
                    continue;
                }
                target = program_.labels[found->second].address + reference.offset;
            }
            if (target < 0 || target >= store_size) {
                error(reference.at, quoted(reference.text) + " is " + std::to_string(target) +
                                        ", outside the store (0 to 65535)");
                continue;
            }
            if (reference.address_word) {
                word.value = static_cast<int>(target);
                continue;
            }
            const bool modified = word.value >= sign_bit;
            const long long module = target / module_size;
            const long long own_module = word.address / module_size;
            if (!modified && module != own_module) {
                error(reference.at, quoted(reference.text) + " is word " + std::to_string(target) +
                                        " in module " + std::to_string(module) +
                                        ", but the instruction at " + std::to_string(word.address) +
                                        " reaches only module " + std::to_string(own_module) +
                                        " (" + std::to_string(own_module * module_size) + " to " +
                                        std::to_string(own_module * module_size + address_mask) +
                                        ") unless it is B-modified");
                continue;
            }
            word.value += static_cast<int>(target & address_mask);
        }
    }

    void entry_check() {
        if (program_.entry && word_at_.count(*program_.entry) == 0) {
            error(program_.entry_at, "the entry point " + std::to_string(*program_.entry) +
                                         " is not an assembled word");
        }
    }

    SourceReader source_;
    Program program_;
    std::vector<Diagnostic> errors_;
    std::vector<AddressReference> references_;
    std::map<std::string, std::size_t> labels_;  // name to index in program_.labels
    std::map<int, std::size_t> word_at_;         // address to index in program_.words
    int here_ = start_address;                   // the amend address
    TapeCode text_code_ = TapeCode::teletype;
    SourcePosition item_at_;
    bool item_reported_ = false;  // the item has had its complaint about placing its words
};

}  // namespace

// Built piece by piece here and below: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 40;  // bytes of the text shown; a longer one ends in "..."
    std::string image = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool cut = i >= longest && (c & 0xC0u) != 0x80u;  // not inside a character
        if (cut) return image.append("...\"");
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
            image.append(escaped);
        } else {
            image.push_back(static_cast<char>(c));
        }
    }
    return image.append("\"");
}

Assembly program_assemble(std::string_view source) { return Assembler(source).assemble(); }

void diagnostics_sort(std::vector<Diagnostic>& complaints) {
    std::stable_sort(
        complaints.begin(), complaints.end(), [](const Diagnostic& a, const Diagnostic& b) {
            return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
}

std::string instruction_spelling(int word) {
    return std::string(word >= sign_bit ? "/" : "") +
           std::to_string(word / module_size % function_count) + " " +
           std::to_string(word & address_mask);
}

std::string number_spelling(int word) {
    std::string image = word >= sign_bit ? "-" : "+";
    return image.append(std::to_string(word >= sign_bit ? word_modulus - word : word));
}
