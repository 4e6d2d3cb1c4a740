// The disassembler: store contents become Tapewright source that assembles to exactly the same
// words. Instructions are written as function and address ("/" where bit 17 is set), words that
// are plainly data as numbers or texts, jump targets get labels, and runs of words that are not
// set are left out, the next word getting an origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "program.h"

// The source for the words `store` sets and, when it has one, its entry point ("<").
//
// Which words are data is judged, not known, and the judgement never changes the words: a run
// of three or more 903 text codes is a text; the numbers -1 to -4096 (which as instructions
// would be B-modified output to 4096 to 8191) are numbers; so is a word that an instruction
// loads, stores, adds, counts or multiplies by, unless a jump reaches it. Every other word is an
// instruction, and a word that a jump instruction reaches, within the jump's module, is named
// "L" and its address.
std::string store_disassemble(const StoreContents& store);

// Reads one store image, the text of `Quenmark-NT.M0.dat` (image 0: words 0 to 8191) or
// `Quenmark-NT.M1.dat` (image 1), into `store`, where every word that is not zero counts as set.
// Returns the first complaint, if any: a token that is not a number, a pair that is not a word
// (top 0 to 31, bot 0 to 8191), or fewer than 16384 numbers.
std::optional<Diagnostic> store_image_read(std::string_view text, int image, StoreContents& store);
