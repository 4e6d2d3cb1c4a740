// The simulated 18-bit computer: its store, its registers and its run state.
#pragma once

#include <array>
#include <cstdint>

using Word = std::int32_t;  // an 18-bit machine word, always within 0..262143

inline constexpr Word word_mask = 262143;         // 777777 octal
inline constexpr Word sign_bit = 131072;          // bit 17
inline constexpr Word largest_positive = 131071;  // every sign test compares with this
inline constexpr Word word_modulus = 262144;      // negation of a non-zero w is this minus w
inline constexpr Word even_mask = 262142;         // word mask with bit 0 cleared
inline constexpr int store_size = 65536;
inline constexpr int module_size = 8192;
inline constexpr int address_mask = store_size - 1;  // reduces any address into the store

enum machine_states : std::uint8_t { undefined_state, runnable_state, input_hung_state };

struct MachineState {
    std::array<Word, store_size> memory{};  // eight modules of 8192 words
    Word accumulator = 0;
    Word q_register = 0;
    std::int32_t b_register_address = 1;         // store word holding B: 1 (level 1) or 7 (level 4)
    std::int32_t sequence_control_register = 0;  // address of the next instruction
    std::int32_t old_sequence_control_register = 0;  // address of the instruction fetched last
    Word instruction = 0;
    std::int32_t operand_address = 0;
    Word memory_buffer = 0;   // multiply and divide: the operand word
    std::int32_t x_bits = 0;  // multiply and divide: the bits examined at each step
    machine_states machine_state = undefined_state;
    std::int32_t int_level = 1;  // interrupt level reached; only ever raised
};
