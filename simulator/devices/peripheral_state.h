// The peripherals: paper-tape reader, punch, teleprinter output forms and library feed.
#pragma once

#include <cstdint>
#include <cstdio>

enum input_output_modes : std::uint8_t { ascii_mode, binary_mode, legible_mode, sink_mode };
enum op_kind : std::uint8_t { translate, run, add_rlb };

// A tape file read or punched a byte per row, through a buffer of our own.
struct ByteFile {
    int fd = -1;
    unsigned char buffer[1 << 14];
    std::size_t begin = 0;  // reader: next unread byte in buffer
    std::size_t end = 0;    // reader: bytes held; punch: bytes waiting to be written
    bool failed = false;    // punch: a write failed and has been reported
    bool is_open() const { return fd >= 0; }
};

struct PeripheralState {
    input_output_modes input_mode = binary_mode;
    input_output_modes output_mode = binary_mode;
    ByteFile file;  // the tape in the reader
    ByteFile tape;  // the punch file
    std::uint8_t byte = 0;
    std::int32_t peripheral_data = 0;
    op_kind op = translate;
    std::FILE* lib = nullptr;  // the library file while it feeds the reader
    bool lib_flag1 = false;    // ADLIB given, library not yet opened
    bool lib_flag2 = false;    // the library file is the command input
    bool has_run = false;
    std::int32_t run_after_lib = 0;  // 1 when the last jump went to address 18
};
