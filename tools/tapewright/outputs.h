// The text outputs of an assembled program: amend lines for a command file, the two store
// images, and a listing. The load tape is in load_tape.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "program.h"

// Amend lines that deposit exactly the program's words, in ascending address order: "^N" before
// each run of consecutive words, then one word a line, instructions as "4 100" or "/5 8180" and
// every other word as a signed number. With `jump`, a last line "JUMP N" runs the program from
// its entry point, which it must then have.
std::string amend_lines_make(const Program& program, bool jump);

// The complaint when amend lines are to end with a JUMP and the program has no entry point.
std::vector<Diagnostic> jump_check(const Program& program);

// The store words 0 to 65535 as the program leaves them, every other word zero.
std::vector<int> program_store(const Program& program);

// One complaint, "word N " and `reason`, for each item of the program that makes a word that
// `refused` turns down, at the item's first such word.
std::vector<Diagnostic> refused_words_check(const Program& program, bool (*refused)(int address),
                                            const std::string& reason);

// The complaints that keep a program out of the store images: words at 16384 or above.
std::vector<Diagnostic> store_images_check(const Program& program);

// Quenmark-NT.M0.dat and Quenmark-NT.M1.dat for words 0 to 16383 of `store`: 8192 lines
// "top bot" each, the word being top × 8192 + bot.
inline constexpr std::array<const char*, 2> store_image_names = {"Quenmark-NT.M0.dat",
                                                                 "Quenmark-NT.M1.dat"};
std::array<std::string, 2> store_images_make(const std::vector<int>& store);

// The listing: a heading, then every source line with the words it made, one line each, as
// address, instruction, signed decimal value, line number and the line's text.
std::string listing_make(const Program& program);
