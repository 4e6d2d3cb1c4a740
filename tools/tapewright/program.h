// What Tapewright works on: a program as the assembler leaves it (its words, labels and entry
// point, each with the place in the source that made it), the store contents that a disassembly
// starts from, and the complaints about either. Records only; the procedures are in
// assembler.h, outputs.h and disassembler.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

inline constexpr int word_modulus = 262144;  // 2 to the power 18
inline constexpr int sign_bit = 131072;      // bit 17: the word is negative; in an instruction,
                                             // the B-modifier bit
inline constexpr int module_size = 8192;     // words in a store module, and the address parts
inline constexpr int store_size = 65536;     // words in the store
inline constexpr int image_words = 16384;    // words in the two store images together

// A place in a source text: line and column counted from 1, the column in characters.
struct SourcePosition {
    int line = 1;
    int column = 1;
};

// One complaint about the input, printed "name:line:column: message".
struct Diagnostic {
    SourcePosition at;
    std::string message;  // names the offending text in double quotes
};

// How a word was written, which is how the outputs write it again.
enum class WordKind {
    instruction,  // "4 100", "/5 0", "9 loop"
    number,       // "+5", "-3", "&777777"
    address,      // "=table"
    text,         // one tape code of a text
};

struct AssembledWord {
    int address;  // 0 to 65535
    int value;    // 0 to 262143
    WordKind kind;
    SourcePosition at;  // where the item that made the word begins
};

struct Label {
    std::string name;
    int address;  // the word the label names; may be 65536, just past the store
    SourcePosition at;
};

// A program as assembled: valid only when the assembly reported no complaint.
struct Program {
    std::vector<std::string> lines;    // the source's lines, without their line ends
    std::vector<AssembledWord> words;  // in source order; no address twice
    std::vector<Label> labels;         // in order of definition
    std::optional<int> entry;          // the address set by "<"
    SourcePosition entry_at;
    SourcePosition end;  // just past the last character of the source
};

// The store as a disassembly sees it: every word, and which of them a program sets. Read from
// store images, a set word is one that is not zero; read from a tape, it is one the tape loads.
struct StoreContents {
    std::vector<int> words = std::vector<int>(store_size, 0);
    std::vector<bool> set = std::vector<bool>(store_size, false);
    std::optional<int> entry;  // where a tape starts its program
};
