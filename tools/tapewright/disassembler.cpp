// Judging which words are data, naming the jump targets, and writing it all out as source.
#include "disassembler.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "assembler.h"
#include "quillpunch.h"

namespace {

constexpr int address_mask = module_size - 1;
constexpr int text_run_least = 3;             // fewer text codes in a row are left as numbers
constexpr int output_numbers_least = 258048;  // -4096: /15 4096 as an instruction
constexpr int label_column = 8;

int function_of(int word) { return word / module_size % 16; }
bool is_modified(int word) { return word >= sign_bit; }

bool is_jump(int word) {
    const int function = function_of(word);
    return !is_modified(word) && (function == 7 || function == 8 || function == 9);
}

// The functions whose operand is a word of data: 0 to 6, 10 (count), 11 (store next address),
// 12 (multiply) and 13 (divide).
bool reads_or_writes_data(int word) {
    const int function = function_of(word);
    return !is_modified(word) && function != 7 && function != 8 && function != 9 &&
           function != 14 && function != 15;
}

int operand_of(int address, int word) { return (address & ~address_mask) + (word & address_mask); }

// For each word below 256, the character that a 903 text assembles to it, or NUL.
std::array<char, 256> text_characters_build() {
    std::array<char, 256> characters{};
    for (int c = 1; c < 128; ++c) {
        Tape rows;
        if (character_put(rows, TapeCode::teletype, static_cast<char32_t>(c),
                          LineFeed::line_feed_code) &&
            rows.size() == 1) {
            characters[rows.front()] = static_cast<char>(c);
        }
    }
    return characters;
}

// The character a 903 text assembles to this word, or NUL.
char text_character(int word) {
    static const std::array<char, 256> characters = text_characters_build();
    return word < 256 ? characters[word] : '\0';
}

class Disassembler {
   public:
    explicit Disassembler(const StoreContents& store) : store_(store) {}

    std::string disassemble() {
        judge();
        std::string source;
        int next = -1;
        for (int address = 0; address < store_size; ++address) {
            if (!store_.set[address]) continue;
            if (address != next) source.append("^").append(std::to_string(address)).append("\n");
            if (store_.entry == address) source += std::string(label_column, ' ') + "<\n";
            const int run = text_run_length(address);
            source += label_field(address);
            if (run > 0) {
                source += text_spelling(address, run);
                address += run - 1;
            } else {
                source += word_spelling(address);
            }
            source += "\n";
            next = address + 1;
        }
        return source;
    }

   private:
    // Which words are data, and which are named as jump targets.
    void judge() {
        plain_data_.assign(store_size, false);
        for (int address = 0; address < store_size; ++address) {
            if (!store_.set[address]) continue;
            const int run = text_run_length(address, false);
            for (int i = 0; i < run; ++i) plain_data_[address + i] = true;
            if (run > 0) {
                address += run - 1;
            } else {
                const int word = store_.words[address];
                plain_data_[address] = word == 0 || word >= output_numbers_least;
            }
        }
        // The words an instruction reaches, from every word that is not plainly data, and then
        // again from those that this first look left as instructions.
        data_ = plain_data_;
        references_mark(plain_data_);
        references_mark(data_);
        if (store_.entry && *store_.entry < store_size) data_[*store_.entry] = false;
    }

    // Names the words that the jumps among the instructions reach, and makes data of the words
    // that the other instructions load, store, add, count or multiply by, unless a jump reaches
    // them. Words in `data` are taken for data.
    void references_mark(std::vector<bool> data) {
        std::vector<bool> reached(store_size, false);
        labelled_.assign(store_size, false);
        for (int address = 0; address < store_size; ++address) {
            if (!store_.set[address] || data[address]) continue;
            const int word = store_.words[address];
            const int operand = operand_of(address, word);
            if (!store_.set[operand]) continue;
            if (is_jump(word)) labelled_[operand] = true;
            if (reads_or_writes_data(word)) reached[operand] = true;
        }
        for (int address = 0; address < store_size; ++address) {
            data_[address] = plain_data_[address] || (reached[address] && !labelled_[address]);
        }
    }

    // The number of words from `address` on that make one text: data words, each a 903 text
    // code, at least three, none of them after the first named. 0 when there is no text there.
    // Before the judgement every set word counts as data.
    int text_run_length(int address, bool judged = true) const {
        int length = 0;
        while (address + length < store_size) {
            const int at = address + length;
            if (!store_.set[at] || (judged && !data_[at]) ||
                text_character(store_.words[at]) == 0) {
                break;
            }
            if (length > 0 && judged && labelled_[at]) break;
            ++length;
        }
        return length >= text_run_least ? length : 0;
    }

    std::string label_field(int address) const {
        std::string field;
        if (labelled_[address]) field.append("L").append(std::to_string(address)).append(":");
        field.resize(std::max<std::size_t>(field.size() + 1, label_column), ' ');
        return field;
    }

    std::string word_spelling(int address) const {
        const int word = store_.words[address];
        if (data_[address]) return number_spelling(word);
        const int operand = operand_of(address, word);
        if (is_jump(word) && labelled_[operand]) {
            return std::to_string(function_of(word)) + " L" + std::to_string(operand);
        }
        return instruction_spelling(word);
    }

    std::string text_spelling(int address, int length) const {
        std::string text = "\"";
        for (int i = 0; i < length; ++i) {
            const char c = text_character(store_.words[address + i]);
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        return text + "\"";
    }

    const StoreContents& store_;
    std::vector<bool> plain_data_;  // zero, texts and small negative numbers
    std::vector<bool> data_;
    std::vector<bool> labelled_;
};

}  // namespace

std::string store_disassemble(const StoreContents& store) {
    return Disassembler(store).disassemble();
}

std::optional<Diagnostic> store_image_read(std::string_view text, int image, StoreContents& store) {
    SourcePosition position;
    std::size_t at = 0;
    long long numbers[2] = {0, 0};
    for (int count = 0; count < 2 * module_size; ++count) {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
            if (text[at] == '\n') {
                ++position.line;
                position.column = 0;
            }
            ++at;
            ++position.column;
        }
        if (at == text.size()) {
            return Diagnostic{
                position, "holds " + std::to_string(count) + " numbers; a store image holds 16384"};
        }
        const std::size_t from = at;
        while (at < text.size() &&
               !(text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
            ++at;
        }
        const std::string_view token = text.substr(from, at - from);
        const SourcePosition token_at = position;
        position.column += static_cast<int>(at - from);
        const std::size_t digits = token[0] == '+' || token[0] == '-' ? 1 : 0;
        long long value = 0;
        const auto [stop, fault] =
            std::from_chars(token.data() + digits, token.data() + token.size(), value);
        const bool top = count % 2 == 0;
        const long long largest = top ? word_modulus / module_size - 1 : address_mask;
        if (fault != std::errc() || stop != token.data() + token.size() || digits == token.size()) {
            return Diagnostic{token_at, quoted(token) + " is not a number"};
        }
        if (token[0] == '-') value = -value;
        if (value < 0 || value > largest) {
            return Diagnostic{token_at, quoted(token) + " is not a word's " +
                                            (top ? "top (0 to 31)" : "bot (0 to 8191)")};
        }
        numbers[count % 2] = value;
        if (!top) {
            const int address = image * module_size + count / 2;
            const int word = static_cast<int>(numbers[0] * module_size + numbers[1]);
            store.words[address] = word;
            store.set[address] = word != 0;
        }
    }
    return std::nullopt;
}
