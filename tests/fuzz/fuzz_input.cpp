// Splitting fuzz inputs and confining the file names in them.
#include "fuzz_input.h"

namespace fuzz {

namespace {

// The command reader's own test: letters match in either case.
bool word_at(std::string_view text, std::size_t at, std::string_view upper_word) {
    if (text.size() - at < upper_word.size()) return false;
    for (std::size_t i = 0; i < upper_word.size(); ++i) {
        const char c = text[at + i];
        if (c != upper_word[i] && c != upper_word[i] + ('a' - 'A')) return false;
    }
    return true;
}

// A name ends at the first code of 32 or less, as the command reader ends it.
bool ends_name(char c) { return static_cast<unsigned char>(c) <= 32; }

// Makes text[begin, end) a harmless name in the working directory.
void name_confine(std::string& text, std::size_t begin, std::size_t end) {
    bool dots_only = true;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] == '/') text[i] = '_';
        if (text[i] != '.') dots_only = false;
    }
    if (dots_only) {
        for (std::size_t i = begin; i < end; ++i) text[i] = '_';
    }
}

}  // namespace

std::vector<std::string_view> input_split(std::string_view data, std::size_t parts) {
    std::vector<std::string_view> result;
    while (result.size() + 1 < parts) {
        const std::size_t at = data.find(part_separator);
        if (at == std::string_view::npos) break;
        result.push_back(data.substr(0, at));
        data.remove_prefix(at + part_separator.size());
    }
    result.push_back(data);
    return result;
}

std::string command_names_confine(std::string_view commands) {
    std::string text(commands);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!word_at(text, at, "CTAPE") && !word_at(text, at, "IPRAW")) continue;
        std::size_t begin = at + 5;
        while (begin < text.size() && text[begin] == ' ') ++begin;  // the reader skips blanks
        std::size_t end = begin;
        while (end < text.size() && !ends_name(text[end])) ++end;
        if (end > begin) name_confine(text, begin, end);
    }
    return text;
}

std::string tape_names_confine(std::string_view names) {
    std::string text(names);
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        // A carriage return before the line end may or may not belong to the name.
        std::size_t name_end = end;
        if (name_end > begin && text[name_end - 1] == '\r') --name_end;
        name_confine(text, begin, name_end);
        begin = end + 1;
    }
    return text;
}

}  // namespace fuzz
