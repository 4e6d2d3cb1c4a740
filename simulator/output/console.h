// Console output: every character the simulator writes passes through these routines, and the
// run's failures are recorded here for standard error. The bottom layer of the simulator: it
// uses only the state record and the signals that end the run.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "../simulator_state.h"

void character_put(SimulatorState& state, char item);
void ensure_new_line(SimulatorState& state);
void ensure_new_field(SimulatorState& state);
void string_put(SimulatorState& state, std::string_view item);
// A whole console line: the prefix "Quenmark-NT-R: " and the text, starting on a fresh line.
void message_put(SimulatorState& state, std::string_view item);
// Writes the first `length` (1 to `reach`) of `characters` as string_put does; only the first and
// the last of them may be line ends, and the caller says which are. This is the path of the
// output instructions, which the execution cycle carries out in its loop. When the text fits in
// the buffer and on the stream's line it goes into the buffer at once, copied `reach` characters
// whole. Otherwise, when `may_write_out`, string_put writes it, writing out the buffer and
// breaking the line where it has to; when not (in the cycle's loop, which then makes no call),
// nothing is written and this returns false. Neither way ends the run.
template <bool may_write_out, std::size_t reach>
[[gnu::always_inline]] inline bool console_text_put(SimulatorState& state,
                                                    const char (&characters)[reach],
                                                    std::size_t length, bool line_end_first,
                                                    bool line_end_last) {
    ConsoleState& console = state.console;
    ConsoleWriter& writer = console.writer;
    const int between = static_cast<int>(length) - line_end_first - line_end_last;
    const int stream_column = (line_end_first ? 0 : writer.stream_column) + between;
    if (writer.used + reach > ConsoleWriter::capacity ||
        (writer.line_length > 0 && stream_column > writer.line_length)) [[unlikely]] {
        if constexpr (may_write_out) string_put(state, std::string_view(characters, length));
        return may_write_out;
    }
    std::memcpy(writer.buffer + writer.used, characters, reach);
    // The interrupt handler writes out buffer[0, used): the characters must be there first.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    writer.used += length;
    writer.stream_column = line_end_last ? 0 : stream_column;
    console.output_column =
        line_end_last ? 0 : (line_end_first ? 0 : console.output_column) + between;
    return true;
}

// A message that, in batch mode, ends the run by throwing FATAL_EXCEPTION. The failure is
// recorded for standard error with where it arose and `detail` (the file and the system's
// reason, say), which the console does not show.
void error_put(SimulatorState& state, std::string_view item, std::string_view detail = {});
void natural_put(SimulatorState& state, long long item);
// A word as a signed value in the next 15-column field; a name other than blank is shown first.
void word_put(SimulatorState& state, char name, Word item);
// One display line of the store word at `address`; throws TROUBLE for addresses outside 0..16383.
void information_put(SimulatorState& state, int address,
                     bool display_registers_rather_than_formats);

// Sets the stream's own line length (0: no automatic break).
void console_set_line_length(SimulatorState& state, int length);
// Writes everything gathered so far to standard output. A write that fails is remembered for the
// run's exit status.
void console_flush(SimulatorState& state);
// Called every thousandth instruction: writes out what the running program has printed when
// nothing has been written for a tenth of a second, so that its output is seen as it runs.
void console_service(SimulatorState& state);

// Where the run stands, for a line on standard error: while the machine runs, the address of
// the instruction being obeyed and the count; otherwise the command input, its line and column.
std::string run_place(const SimulatorState& state);
// Records what ends the run, at `run_place`, for the line on standard error and status 1: the
// `item` and the command line it arose in, or the instruction; `detail` after it in parentheses.
void run_failure_record(SimulatorState& state, std::string_view item,
                        std::string_view detail = {});
// The name of the current command input: "ElliottIn.dat", "keyboard" or the library's name.
std::string_view command_input_name(const SimulatorState& state);
// The signals whose handler writes out the console and the punch before the program ends.
inline constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// Writes out a buffer that the interrupt handler also writes out, with the interrupts held back
// meanwhile so that nothing is written twice, and empties it. Returns 0, or the error that
// stopped the writing.
int buffer_write_out(int fd, const void* data, std::size_t& used);
