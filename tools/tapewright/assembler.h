// The assembler: Tapewright source text becomes a program of store words. The source is the
// amend lines of the command language ("^8", "4 100", "/5 8180", "8 ;-1", "+5", "-3", "&17",
// comments in nested parentheses), with labels ("loop:", "9 loop", "4 table+2"), address words
// ("=table"), texts in the 903 or 920 code ("TEXT920", then "LINE ONE") and an entry point
// ("<" before the word where the program starts). The manual page Tapewright(1) describes it for
// the programmer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program.h"

struct Assembly {
    Program program;
    std::vector<Diagnostic> errors;  // in source order; the program is valid only without any
};

// Assembles the whole of `source`. Every complaint is collected, each once, with the place and
// the text it concerns; nothing is thrown.
Assembly program_assemble(std::string_view source);

// The text in double quotes, as complaints name what they are about: control characters as
// \xNN, and a text longer than 40 bytes cut there, with "..." after it.
std::string quoted(std::string_view text);

// Puts complaints in source order, those at one place in the order they were made.
void diagnostics_sort(std::vector<Diagnostic>& complaints);

// A word as an instruction, as amend lines write it: "/5 8180", "4 100".
std::string instruction_spelling(int word);

// A word as a signed number, as the console shows it: "+5", "-3", "+0".
std::string number_spelling(int word);
