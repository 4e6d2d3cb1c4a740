// The load tape: its bootstrap, the loader (itself written in Tapewright's language), the
// program's blocks, and the reading of such a tape back into the store it loads.
#include "load_tape.h"

#include <algorithm>
#include <cassert>

#include "assembler.h"
#include "outputs.h"

namespace {

// The loader. It reads words as the initial instructions do: with A cleared, rows until A turns
// negative (the row 8 has then reached bit 17), then one row more. A block is the address of its
// first word, minus the number of its words, the words, and a checksum that makes the sum of all
// of them zero in 18 bits. The block of no words is the last; its address is the entry point.
constexpr const char* loader_source = R"(
^8134
zero:   +0
first:  +0              (minus the count as read: 0 in the last block)
block:  4 zero
        5 sum           (a new block: its sum starts at 0)
        15 2048         (the address: A is 0; rows until A turns negative, then one more)
        9 ;+2
        8 ;-2
        15 2048
        5 1             (B := the address)
        5 sum
        4 zero
        15 2048         (minus the count)
        9 ;+2
        8 ;-2
        15 2048
        5 first
        5 left
        1 sum
        5 sum
        4 left
        7 check         (no words: the last block)
word:   4 zero
        15 2048         (a word of the block)
        9 ;+2
        8 ;-2
        15 2048
        /5 0            (to the word B points at)
        1 sum
        5 sum
        10 1
        10 left
        4 left
        9 word
check:  15 2048         (the checksum: A is 0)
        9 ;+2
        8 ;-2
        15 2048
        1 sum
        7 ;+2
bad:    8 bad           (the block is damaged: stop)
        4 first
        9 block
        /8 0            (the last block: jump to its address, the entry point)
        8 block         (8177: the initial instructions enter here)
sum:    +0
left:   +0
)";

// The third bootstrap word lands here, so the first bootstrap instruction takes B from it.
constexpr int bootstrap_count_word = 8179;
constexpr int initial_instructions_read_again = 8182;  // reads one more word into 8180 + B
constexpr int first_row = 8;                           // the row that begins every word

// Assembles the loader's source and keeps only the values. The words must run without a gap from
// loader_first_word to loader_last_word, 8179. That is because the initial instructions put each
// word at 8180 + B with B counting up from minus the length. The loader has 46 words, so B starts
// at -46 and the first word goes to 8134. The last word, at 8179, overwrites the bootstrap's
// count, and "8 block" lands on 8177.
std::vector<int> loader_words_build() {
    const Assembly assembly = program_assemble(loader_source);
    assert(assembly.errors.empty() && "the loader does not assemble");
    std::vector<int> words;
    for (const AssembledWord& word : assembly.program.words) words.push_back(word.value);
    assert(assembly.program.words.front().address == loader_first_word &&
           assembly.program.words.back().address == loader_last_word &&
           words.size() == loader_last_word - loader_first_word + 1 &&
           "the loader must end at 8179");
    return words;
}

// Built once, on first use, and shared by the writing and the reading of tapes, so both compare
// against the same words.
const std::vector<int>& loader_words() {
    static const std::vector<int> words = loader_words_build();
    return words;
}

// The function sits above the 13-bit address: instruction(8, 8182) is 8 * 8192 + 8182.
int instruction(int function, int address) { return function * module_size + address; }

// The three words the initial instructions read first, into 8177 to 8179: B := minus the
// loader's length, then back into the initial instructions, which read that many words more
// into the words below 8180 and jump to 8177 again.
std::vector<int> bootstrap_words() {
    const int loader_length = static_cast<int>(loader_words().size());
    return {instruction(0, bootstrap_count_word), instruction(8, initial_instructions_read_again),
            word_modulus - loader_length};
}

// Both arguments lie below word_modulus, so one remainder brings the sum back into 18 bits.
int word_sum(int a, int b) { return (a + b) % word_modulus; }

// A block with address 100 and words 5 and 7 gives minus_count 262142. The running sum is 98, then
// 103, then 110, and the checksum is 262034. All five words then sum to 2 * 262144, which is zero
// in 18 bits. For an empty block the remainder makes minus_count 0 rather than word_modulus, which
// is how the loader recognises the last block.
void block_put(TapeRows& tape, int address, const std::vector<int>& words) {
    const int minus_count = (word_modulus - static_cast<int>(words.size())) % word_modulus;
    int sum = word_sum(address, minus_count);
    word_rows_put(tape, address);
    word_rows_put(tape, minus_count);
    for (const int word : words) {
        word_rows_put(tape, word);
        sum = word_sum(sum, word);
    }
    word_rows_put(tape, (word_modulus - sum) % word_modulus);
}

// The tape read word by word as the loader reads it.
class TapeReader {
   public:
    explicit TapeReader(const TapeRows& tape) : tape_(tape) {}

    // The 1-based number of the next row to be read, used in complaints.
    std::size_t row() const { return at_ + 1; }

    // Skips blank rows, which are the leader or the gaps between words. It then takes a row 8 and
    // the three rows that follow as 4 + 7 + 7 bits of an 18-bit word, the same split that
    // word_rows_put writes.
    int word_get() {
        while (at_ < tape_.size() && tape_[at_] == 0) ++at_;
        if (at_ == tape_.size()) throw TAPE_FAULT{row(), "the tape ends before its last block"};
        if (tape_[at_] != first_row) {
            throw TAPE_FAULT{row(),
                             "a word begins with the row 8, not " + std::to_string(tape_[at_])};
        }
        // Checked before indexing, so a tape cut short raises a complaint instead of reading past
        // its end.
        if (tape_.size() - at_ < 4) throw TAPE_FAULT{row(), "the tape ends inside a word"};
        const int top = tape_[at_ + 1], middle = tape_[at_ + 2], bottom = tape_[at_ + 3];
        if (top > 15 || middle > 127 || bottom > 127) {
            throw TAPE_FAULT{row(), "the rows " + std::to_string(top) + " " +
                                        std::to_string(middle) + " " + std::to_string(bottom) +
                                        " after a row 8 are not the three parts of a word"};
        }
        at_ += 4;
        return (top << 14) | (middle << 7) | bottom;
    }

   private:
    const TapeRows& tape_;
    std::size_t at_ = 0;
};

}  // namespace

// The row 8 makes A turn negative in the loader's row loop, and the top part never exceeds 15 for
// an 18-bit word.
void word_rows_put(TapeRows& tape, int word) {
    tape.push_back(first_row);
    tape.push_back(static_cast<std::uint8_t>(word >> 14));
    tape.push_back(static_cast<std::uint8_t>((word >> 7) & 127));
    tape.push_back(static_cast<std::uint8_t>(word & 127));
}

bool used_by_loading(int address) {
    return address == b_register_word ||
           (address >= loader_first_word && address <= initial_instructions_last);
}

// Both complaints are collected, not just the first. A missing entry point is reported at the end
// of the program.
std::vector<Diagnostic> load_tape_check(const Program& program) {
    std::vector<Diagnostic> complaints = refused_words_check(
        program, used_by_loading,
        "cannot be loaded from a tape: loading uses word 1 (B), 8134 to 8179 (the bootstrap and "
        "the loader) and 8180 to 8191 (the initial instructions)");
    if (!program.entry) {
        complaints.push_back(
            {program.end,
             "a tape needs an entry point: \"<\" before the word where the program "
             "starts"});
    }
    return complaints;
}

// The program's words are sorted, then cut into blocks wherever the addresses stop being
// consecutive or a block reaches block_words_most. For example, words at 10, 11, 12 and 20 give a
// block of three words at 10 and a block of one word at 20. The final empty block carries the
// entry point. If there is none it carries 0, a case load_tape_check reports.
TapeRows load_tape_make(const Program& program) {
    TapeRows tape(tape_leader_rows, 0);
    for (const int word : bootstrap_words()) word_rows_put(tape, word);
    for (const int word : loader_words()) word_rows_put(tape, word);

    std::vector<AssembledWord> words = program.words;
    std::sort(words.begin(), words.end(),
              [](const AssembledWord& a, const AssembledWord& b) { return a.address < b.address; });
    std::vector<int> block;
    int block_address = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (block.empty()) block_address = words[i].address;
        block.push_back(words[i].value);
        const bool run_ends = i + 1 == words.size() || words[i + 1].address != words[i].address + 1;
        if (run_ends || block.size() == block_words_most) {
            block_put(tape, block_address, block);
            block.clear();
        }
    }
    block_put(tape, program.entry.value_or(0), {});
    tape.insert(tape.end(), tape_leader_rows, 0);
    return tape;
}

// The row is taken before each read, so a complaint names the row where that word's reading began.
StoreContents load_tape_read(const TapeRows& tape) {
    TapeReader reader(tape);
    for (const int expected : bootstrap_words()) {
        const std::size_t row = reader.row();
        if (reader.word_get() != expected) {
            throw TAPE_FAULT{row, "the tape does not begin with Tapewright's bootstrap"};
        }
    }
    // The bootstrap and loader must match word for word, because only Tapewright's own block
    // format is understood after them.
    for (const int expected : loader_words()) {
        const std::size_t row = reader.row();
        if (reader.word_get() != expected) {
            throw TAPE_FAULT{row, "the tape does not hold Tapewright's loader"};
        }
    }
    StoreContents store;
    for (;;) {
        const std::size_t block_row = reader.row();
        const int address = reader.word_get();
        const int minus_count = reader.word_get();
        // A minus_count of 262142 gives a count of 2, and 0 stays 0.
        const int count = (word_modulus - minus_count) % word_modulus;
        // The bounds are checked before any word is read into the block, so the writes below never
        // leave the store.
        if (count > block_words_most || address >= store_size || address + count > store_size) {
            throw TAPE_FAULT{block_row, "a block of " + std::to_string(count) + " words at " +
                                            std::to_string(address) +
                                            " is not one Tapewright "
                                            "writes"};
        }
        int sum = word_sum(address, minus_count);
        std::vector<int> words;
        for (int i = 0; i < count; ++i) {
            words.push_back(reader.word_get());
            sum = word_sum(sum, words.back());
        }
        // A block reaches the store only after its checksum holds. A damaged block throws, and the
        // partly filled store is discarded with it.
        if (word_sum(sum, reader.word_get()) != 0) {
            throw TAPE_FAULT{block_row, "the block at " + std::to_string(address) +
                                            " fails its checksum: the tape is damaged"};
        }
        // The empty block ends the tape, and its address becomes the entry point. Any rows after
        // it are never read.
        if (count == 0) {
            store.entry = address;
            return store;
        }
        for (int i = 0; i < count; ++i) {
            store.words[address + i] = words[i];
            store.set[address + i] = true;
        }
    }
}
