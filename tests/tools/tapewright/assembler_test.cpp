// The source language: the words each kind of item assembles, labels within and across modules,
// texts in both codes, and every refusal with its place and message.
#include "assembler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assembly_support.h"

namespace {

using Words = std::map<int, int>;  // address to word

// Keyed by address, so the comparison ignores the order in which words are assembled; a second
// word at the same address would overwrite the first.
Words words_of(const Program& program) {
    Words words;
    for (const AssembledWord& word : program.words) words[word.address] = word.value;
    return words;
}

// A named source and every word it must yield, by address; any extra or missing word fails the
// case.
struct WordsCase {
    const char* what;
    std::string source;
    Words words;
};

void words_expect(const WordsCase& c) {
    SCOPED_TRACE(c.what);
    const Assembly assembly = program_assemble(c.source);
    // A case must assemble without any complaint before its words are compared.
    EXPECT_EQ(complaints_of(assembly.errors), std::vector<std::string>{});
    EXPECT_EQ(words_of(assembly.program), c.words);
}

TEST(Assembler, ItemsAssembleAsAmendLinesStoreThem) {
    // An instruction is 131072 when B-modified, plus the function times 8192, plus a 13-bit
    // address part, so 15 2048 is 122880 + 2048 = 124928 and 0 ;-1 at 102 is 101. Numbers are
    // 18-bit words: -3 is 262144 - 3 = 262141, -0 is 0, &777777 is 262143. The skip >3 after the
    // word at 8 leaves 9 to 11 empty, putting +2 at 12.
    const WordsCase cases[] = {
        // The amend-line examples: /4 ;+3 at 100 is 131072 + 4 × 8192 + 103.
        {"instructions",
         "^100\n/4 ;+3\n15 2048\n0 ;-1\n",
         {{100, 163943}, {101, 124928}, {102, 101}}},
        {"numbers, from 8 when no origin is given",
         "+5 -3 &777777 -0 +262143 -131072 &17",
         {{8, 5}, {9, 262141}, {10, 262143}, {11, 0}, {12, 262143}, {13, 131072}, {14, 15}}},
        {"a skip leaves words out", "+1 >3 +2", {{8, 1}, {12, 2}}},
        {"the address part after a line end and a comment",
         "4\n(the address)\n100",
         {{8, 4 * 8192 + 100}}},
        {"comments nest", "(one (two) three) +1 (four)", {{8, 1}}},
        // An address part is the field itself: at 8200 the instruction 4 5 reaches 8197.
        {"a number is the address part in any module", "^8200 4 5", {{8200, 4 * 8192 + 5}}},
    };
    for (const WordsCase& c : cases) words_expect(c);
}

TEST(Assembler, LabelsAndAddressWords) {
    // In module 1 the address part holds the place within the module: "8 end" at 8192 names 8196,
    // stored as 4, and "9 ;-3" at 8195 reaches 8192, stored as 0. The B-modified "/5 table" keeps
    // 100 although table lies in module 0. Address words hold the full address, so =start-1 is
    // 8191 and =65535 is the top of the store.
    const WordsCase cases[] = {
        {"labels in module 1, used before and after their definition",
         "^8192\n"
         "start:  8 end\n"
         "        4 start+1\n"
         "        /5 table      (B-modified: the base may lie in module 0)\n"
         "        9 ;-3\n"
         "end:    =table\n"
         "        =start-1\n"
         "^100\n"
         "table:  +7\n",
         {{8192, 8 * 8192 + 4},
          {8193, 4 * 8192 + 1},
          {8194, 131072 + 5 * 8192 + 100},
          {8195, 9 * 8192 + 0},
          {8196, 100},
          {8197, 8191},
          {100, 7}}},
        // The field holds the base's place within its own module: 8300 is 108 in module 1.
        {"a B-modified base in another module",
         "^100 /4 far ^8300 far: +1",
         {{100, 131072 + 4 * 8192 + 108}, {8300, 1}}},
        {"an address word reaches the whole store",
         "=65535 =0 top: =top",
         {{8, 65535}, {9, 0}, {10, 10}}},
    };
    for (const WordsCase& c : cases) words_expect(c);
}

TEST(Assembler, TextsInEitherCode) {
    // A 903 text code gets 128 added when its value has an odd number of one bits: C is 67, with
    // three bits set, so it becomes 195. A doubled quote inside a text stands for one quote, 34.
    const WordsCase cases[] = {
        // A and B have an even number of holes; C (67) gets the eighth hole.
        {"903, a line end being the line feed",
         "\"AB\nC\"",
         {{8, 65}, {9, 66}, {10, 10}, {11, 195}}},
        {"a doubled quote and a tab", "\"\"\"\" \"\t\"", {{8, 34}, {9, 9}}},
        {"a carriage return before a line end is part of it",
         "\"A\r\nB\"",
         {{8, 65}, {9, 10}, {10, 66}}},
        // 920: A is code 33, row 65; "!" is the pair "|" (row 126) and "." (row 63); the line
        // feed is row 18. Tab is code 4, row 4, which takes the parity hole (16).
        {"920, with a pair, and back to 903",
         "TEXT920 \"A!\n\t\" text903 \"C\"",
         {{8, 65}, {9, 126}, {10, 63}, {11, 18}, {12, 20}, {13, 195}}},
    };
    for (const WordsCase& c : cases) words_expect(c);
}

TEST(Assembler, EntryPointAndSourceLines) {
    // The entry mark "<" names the next word assembled, at 101; the stored source lines lose their
    // carriage return and line end.
    const Assembly assembly = program_assemble("^100 +1\r\n< start: 8 start\n");
    EXPECT_EQ(complaints_of(assembly.errors), std::vector<std::string>{});
    EXPECT_EQ(assembly.program.entry, 101);
    EXPECT_EQ(assembly.program.lines, (std::vector<std::string>{"^100 +1", "< start: 8 start"}));
    ASSERT_EQ(assembly.program.words.size(), 2u);
    EXPECT_EQ(assembly.program.words[1].at.line, 2);
    EXPECT_EQ(assembly.program.words[1].at.column, 10);
}

TEST(Assembler, RefusalsNameThePlaceAndTheText) {
    struct Case {
        std::string source;
        std::string complaint;
    };
    // Each complaint's column is where the offending item begins, as column 3 for the address part
    // of "4 9000". "4 +5" counts as lacking an address part because a signed number is not one. An
    // instruction reaches only its own module of 8192 words unless it is B-modified: 16390 lies in
    // module 2, which runs from 16384 to 24575. A named text longer than 40 characters is cut to
    // 40, with "..." after it.
    const Case cases[] = {
        {"4 9000", "1:3: address part \"9000\" is not 0 to 8191"},
        {"16 10", "1:1: function \"16\" is not 0 to 15"},
        {"/x 5",
         "1:1: \"/x\" is not an instruction: a function 0 to 15, with \"/\" before it for "
         "B-modification"},
        {"4", "1:1: instruction \"4\" has no address part"},
        {"4 +5", "1:1: instruction \"4\" has no address part"},
        {"4 x!",
         "1:3: \"x!\" is not an address part: a number 0 to 8191, a label, label+N, label-N, ;+N "
         "or ;-N"},
        {"+262144", "1:1: \"+262144\" does not fit in a word (+0 to +262143)"},
        {"-131073", "1:1: \"-131073\" does not fit in a word (-1 to -131072)"},
        {"&1000000", "1:1: \"&1000000\" does not fit in a word (&0 to &777777)"},
        {"&78", "1:1: \"&78\" is not an octal number"},
        {"+12a", "1:1: \"+12a\" is not a decimal number"},
        {"=65536", "1:1: \"=65536\" lies outside the store (0 to 65535)"},
        {"=x+",
         "1:1: \"=x+\" is not an address word: \"=\" and an address, a label, label+N or "
         "label-N"},
        {"^65536", "1:1: \"^65536\" lies outside the store (0 to 65535)"},
        {"^abc", "1:1: \"^abc\" is not an origin: \"^\" and an address, as ^100"},
        {">x", "1:1: \">x\" is not a skip: \">\" and a number of words, as >10"},
        {">70000", "1:1: \">70000\" goes past the end of the store (65535)"},
        {"<x", "1:1: \"<x\" is not an entry point: \"<\" stands alone"},
        {"*100", "1:1: \"*100\" is not an instruction, a number or a word of the language"},
        {"loop", "1:1: unknown word \"loop\" (a label is defined as \"loop:\")"},
        {"4 loop", "1:3: label \"loop\" is not defined"},
        {"a: +0\na: +1", "2:1: label \"a\" is defined twice (first at line 1)"},
        {"+1 ^8 +2", "1:7: word 8 is assembled twice (first by line 1)"},
        {"< +0 <", "1:6: a second entry point (the first is at line 1)"},
        {"< ^100 +0", "1:1: the entry point 8 is not an assembled word"},
        {"^8190 8 ;+2",
         "1:9: \";+2\" is word 8192 in module 1, but the instruction at 8190 reaches only module "
         "0 (0 to 8191) unless it is B-modified"},
        {"^16390 9 low ^100 low: +0",
         "1:10: \"low\" is word 100 in module 0, but the instruction at 16390 reaches only "
         "module 2 (16384 to 24575) unless it is B-modified"},
        {"^10 4 ;-20", "1:7: \";-20\" is -10, outside the store (0 to 65535)"},
        {"^65535 +1 +2", "1:11: no word 65536 to assemble into: the store ends at 65535"},
        {"\"caf\xC3\xA9\"", "1:5: \"\xC3\xA9\" (U+00E9) cannot be carried by the 903 code"},
        {"TEXT920 \"A\x7F\"", "1:11: U+007F cannot be carried by the 920 code"},
        {"\"\xFF\"", "1:2: byte 0xFF is not UTF-8"},
        {"+1 \"abc\ndef", "1:4: text \"abc is never closed: a double quote ends it"},
        {"(abc (def)", "1:1: comment \"(abc (def)\" is never closed"},
        {"+1 )", "1:4: \")\" closes no comment"},
        // What is named is shown harmless: control characters escaped, long texts cut.
        {"a\x01"
         "b",
         "1:1: \"a\\x01b\" is not an instruction, a number or a word of the language"},
        {"+" + std::string(50, '9'),
         "1:1: \"+" + std::string(39, '9') + "...\" does not fit in a word (+0 to +262143)"},
    };
    // Each source here yields exactly the one complaint listed, and no other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(complaints_of(program_assemble(c.source).errors),
                  std::vector<std::string>{c.complaint});
    }
}

// Every complaint of the source, in source order, columns counted in characters: "é" is one.
TEST(Assembler, ReportsEveryComplaintInOneRun) {
    // The "é" in the comment is two bytes but one column, so "9000" is at column 10, not 11.
    // Assembly goes on past each fault, and two faults on one line both appear.
    const Assembly assembly = program_assemble(
        "(caf\xC3\xA9) 4 9000\n"
        "        8 nowhere\n"
        "        +300000 16 1\n");
    // Complaints come in source order, one for each of the four faults.
    EXPECT_EQ(complaints_of(assembly.errors),
              (std::vector<std::string>{
                  "1:10: address part \"9000\" is not 0 to 8191",
                  "2:11: label \"nowhere\" is not defined",
                  "3:9: \"+300000\" does not fit in a word (+0 to +262143)",
                  "3:17: function \"16\" is not 0 to 15",
              }));
}

}  // namespace
