// The tape that LOAD runs: a program punched so that the initial instructions can bring it into
// the store. The initial instructions read three words into 8177 to 8179 and jump to 8177; each
// word is four rows, a row 8 and then the word's bits 17 to 14, 13 to 7 and 6 to 0. The three
// words are a bootstrap that makes them read the loader, 46 words more, into 8134 to 8179. The
// loader then reads the program in checked blocks and jumps to its entry point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program.h"

using TapeRows = std::vector<std::uint8_t>;

inline constexpr int loader_first_word = 8134;
inline constexpr int loader_last_word = 8179;
inline constexpr int loader_bad_block_stop = 8173;  // the loader jumps to itself here
inline constexpr int initial_instructions_first = 8180;
inline constexpr int initial_instructions_last = 8191;
inline constexpr int b_register_word = 1;
inline constexpr int block_words_most = 64;  // words in one block of the program
inline constexpr int tape_leader_rows = 30;  // blank rows before and after

// The four rows that the initial instructions (and the loader) read as one word.
void word_rows_put(TapeRows& tape, int word);

// True for the words that loading uses, which a program on a tape cannot set: word 1 (B), the
// loader with the bootstrap (8134 to 8179) and the initial instructions (8180 to 8191).
bool used_by_loading(int address);

// The complaints that keep a program off a tape: words that loading uses, and no entry point.
std::vector<Diagnostic> load_tape_check(const Program& program);

// The whole tape: leader, bootstrap, loader, the program's words in blocks of at most 64 in
// ascending address order, the entry block, trailer. The program must pass load_tape_check.
TapeRows load_tape_make(const Program& program);

// A tape that cannot be read back, and where.
struct TAPE_FAULT {
    std::size_t row;  // counted from 1
    std::string complaint;
};

// Reads back a tape that load_tape_make wrote: the words its blocks load and its entry point.
// Throws TAPE_FAULT for anything else, a block that fails its checksum included.
StoreContents load_tape_read(const TapeRows& tape);
