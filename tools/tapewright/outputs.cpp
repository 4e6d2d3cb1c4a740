// Amend lines, store images and the listing, each made whole in memory so that nothing is
// written when anything is refused.
#include "outputs.h"

#include <algorithm>
#include <cstdio>

#include "assembler.h"

namespace {

std::vector<AssembledWord> in_address_order(const Program& program) {
    std::vector<AssembledWord> words = program.words;
    std::sort(words.begin(), words.end(),
              [](const AssembledWord& a, const AssembledWord& b) { return a.address < b.address; });
    return words;
}

// Only instructions are written back as instructions; numbers, addresses and text codes are all
// spelled as signed numbers.
std::string word_spelling(const AssembledWord& word) {
    return word.kind == WordKind::instruction ? instruction_spelling(word.value)
                                              : number_spelling(word.value);
}

// One listing line: the columns of a word (blank when there is none), then the source line.
std::string listing_line(const AssembledWord* word, int line_number, const std::string* text) {
    // The columns come to at least 25 characters: address 7, two spaces, instruction 8, a space,
    // decimal 7. Longer spellings widen them, and snprintf cuts the text at the buffer's 64 bytes.
    char columns[64];
    if (word != nullptr) {
        std::snprintf(columns, sizeof columns, "%7d  %-8s %7s", word->address,
                      instruction_spelling(word->value).c_str(),
                      number_spelling(word->value).c_str());
    } else {
        // Blank columns of the same width keep the line number and source text lined up with the
        // lines that do have words.
        std::snprintf(columns, sizeof columns, "%7s  %-8s %7s", "", "", "");
    }
    std::string line = columns;
    // A null text marks the second and later words of one source line, so the line number and text
    // appear only beside the first.
    if (text != nullptr) {
        char number[16];
        std::snprintf(number, sizeof number, "  %5d  ", line_number);
        line += number + *text;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

}  // namespace

std::string amend_lines_make(const Program& program, bool jump) {
    std::string lines;
    // Starting at -1 forces a "^" before the first word. For words at 10, 11 and 20 the output is
    // "^10", two words, "^20", one word.
    int next = -1;
    for (const AssembledWord& word : in_address_order(program)) {
        if (word.address != next)
            lines.append("^").append(std::to_string(word.address)).append("\n");
        lines += word_spelling(word) + "\n";
        next = word.address + 1;
    }
    // Without an entry point the JUMP line is silently left off; jump_check is what stops that
    // combination earlier.
    if (jump && program.entry) lines += "JUMP " + std::to_string(*program.entry) + "\n";
    return lines;
}

std::vector<Diagnostic> jump_check(const Program& program) {
    if (program.entry) return {};
    // A missing entry point has no place in the source, so the complaint points just past its end.
    return {{program.end,
             "--jump needs an entry point: \"<\" before the word where the program starts"}};
}

std::vector<int> program_store(const Program& program) {
    std::vector<int> store(store_size, 0);
    // Every address must be below store_size, or this writes outside the vector.
    for (const AssembledWord& word : program.words) store[word.address] = word.value;
    return store;
}

std::vector<Diagnostic> refused_words_check(const Program& program, bool (*refused)(int address),
                                            const std::string& reason) {
    std::vector<Diagnostic> complaints;
    // An item such as a text can make several consecutive words. Comparing each word's item
    // position with the last refused word's gives one complaint per item, naming its first refused
    // address.
    const AssembledWord* previous = nullptr;  // the last word refused
    for (const AssembledWord& word : program.words) {
        if (!refused(word.address)) continue;
        if (previous == nullptr || previous->at.line != word.at.line ||
            previous->at.column != word.at.column) {
            complaints.push_back({word.at, "word " + std::to_string(word.address) + " " + reason});
        }
        previous = &word;
    }
    return complaints;
}

std::vector<Diagnostic> store_images_check(const Program& program) {
    return refused_words_check(
        program, [](int address) { return address >= image_words; },
        "lies beyond the store images (0 to 16383)");
}

// Image 0 holds words 0 to 8191 and image 1 words 8192 to 16383, so `store` needs at least
// image_words entries.
std::array<std::string, 2> store_images_make(const std::vector<int>& store) {
    std::array<std::string, 2> images;
    for (int image = 0; image < 2; ++image) {
        std::string& text = images[image];
        text.reserve(module_size * 8);
        for (int i = 0; i < module_size; ++i) {
            // Each word is split into its top and bottom 13 bits; 262143 becomes "31 8191".
            const int word = store[image * module_size + i];
            text += std::to_string(word / module_size) + " " + std::to_string(word % module_size) +
                    "\n";
        }
    }
    return images;
}

std::string listing_make(const Program& program) {
    std::string listing = "address  word     decimal   line  source\n";
    std::size_t next_word = 0;
    for (std::size_t i = 0; i < program.lines.size(); ++i) {
        const int line_number = static_cast<int>(i) + 1;
        bool first = true;
        // The words are consumed in step with the lines, which works because they are in source
        // order. A line with no words gets one line of blank columns.
        for (; next_word < program.words.size() && program.words[next_word].at.line == line_number;
             ++next_word) {
            listing += listing_line(&program.words[next_word], line_number,
                                    first ? &program.lines[i] : nullptr);
            first = false;
        }
        if (first) listing += listing_line(nullptr, line_number, &program.lines[i]);
    }
    return listing;
}
