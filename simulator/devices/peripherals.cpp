// Function 15's address decode, the paper-tape reader, the punch and the teleprinter.
#include "peripherals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "../command_input/command_reader.h"
#include "../machine/machine.h"
#include "../output/console.h"
#include "output_forms.h"
#include "plotter.h"

namespace {

// ---- Files: no file is open twice, judged by device and inode, so links are caught too.

struct FileIdentity {
    dev_t device;
    ino_t inode;
};

std::optional<FileIdentity> identity_of(int fd) {
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

bool same_file(int fd, int other_fd) {
    const auto a = identity_of(fd);
    const auto b = identity_of(other_fd);
    return a && b && a->device == b->device && a->inode == b->inode;
}

int fd_of(std::FILE* file) { return file == nullptr ? -1 : fileno(file); }

void byte_file_close(ByteFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    file.begin = file.end = 0;
    file.failed = false;
}

// The next byte of the reader's tape, or nothing when the tape is at its end.
std::optional<unsigned char> tape_byte_get(ByteFile& file) {
    if (file.begin == file.end) {
        if (file.fd < 0) return std::nullopt;
        ssize_t n;
        do {
            n = ::read(file.fd, file.buffer, sizeof file.buffer);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return std::nullopt;
        file.begin = 0;
        file.end = static_cast<std::size_t>(n);
    }
    return file.buffer[file.begin++];
}

// Reports, once per punch file, that bytes could not be written. The machine has no message of
// its own for a full disk, so this goes to standard error.
void punch_write_failed(SimulatorState& state, int error) {
    state.ending.punch_failed = true;
    console_flush(state);
    std::fprintf(stderr, "Quenmark-NT: cannot write the punch file: %s\n", std::strerror(error));
}

// ---- Reader

// Returns true when the machine has to wait for input.
bool reader_get(SimulatorState& state) {
    MachineState& machine = state.machine;
    PeripheralState& peripherals = state.peripherals;
    if (const auto byte = tape_byte_get(peripherals.file)) {
        peripherals.byte = *byte;
        peripherals.peripheral_data = *byte;
        if (machine.accumulator & 1) peripherals.peripheral_data &= 127;
    } else if (machine.machine_state == runnable_state) {
        machine.sequence_control_register = machine.old_sequence_control_register;
        machine.machine_state = input_hung_state;
        return true;
    } else {
        peripherals.peripheral_data &= (machine.accumulator & 1) ? 127 : 255;
    }
    machine.accumulator = (machine.accumulator * 128 + peripherals.peripheral_data) & word_mask;
    machine.machine_state = runnable_state;
    return false;
}

// ---- Output

// An output instruction, whatever it is for: what the cycle does in its loop, and otherwise the
// plotter, or a character of odd parity, which the teleprinter reports as an error (ending a
// batch run) before it prints it.
void output_put(SimulatorState& state) {
    const int address = state.machine.operand_address;
    if (common_output_put<true>(state, state.peripherals.output_mode, state.machine.accumulator,
                                address)) {
        return;
    }
    if (text_device(address, state.peripherals.tape.is_open()) == TextDevice::plotter) {
        plotter_output(state, address);
        return;
    }
    error_put(state, "Parity Error");
    teleprinter_print<true>(state, state.peripherals.peripheral_data);
}

// ---- File names

// Up to 79 characters after optional blanks, ended by any code of 32 or less; 80 characters
// without an end give no name (they stay consumed).
std::optional<std::string> tape_name_get(SimulatorState& state) {
    while (character_match(state, ' ')) {
    }
    std::string filename;
    for (int position = 1; position <= 80; ++position) {
        const int c = character_look(state);
        if (c <= 32) {
            if (filename.empty()) return std::nullopt;
            return filename;
        }
        filename.push_back(static_cast<char>(c));
        character_get(state);
    }
    return std::nullopt;
}

// True when the file open as `fd` is one the simulator already holds (the reader tape, the punch
// file, the command file or the library), judged by device and inode so that links count too.
bool held_open(const SimulatorState& state, int fd) {
    const PeripheralState& peripherals = state.peripherals;
    return same_file(fd, peripherals.file.fd) || same_file(fd, peripherals.tape.fd) ||
           same_file(fd, fd_of(state.console.f)) || same_file(fd, fd_of(peripherals.lib));
}

}  // namespace

std::optional<std::string> file_unusable(const SimulatorState& state, int fd, bool for_punch) {
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) return std::strerror(errno);
    if (!for_punch && S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    if (held_open(state, fd)) return "the simulator already holds it open";
    if (for_punch && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

bool odd_parity(const SimulatorState& state) {
    const std::int32_t data = state.peripherals.peripheral_data;
    return data > 0 && odd_parity_of(data);
}

bool perform_input_output(SimulatorState& state) {
    MachineState& machine = state.machine;
    machine.operand_address &= 8191;
    const int address = machine.operand_address;
    if (address == 7168) {
        level_switch(state);
    } else if (address == 123) {
        time_stamp(state);
    } else if (address <= 4095) {
        return reader_get(state);
    } else {
        output_put(state);
    }
    return false;
}

bool reader_data_accept(SimulatorState& state) {
    PeripheralState& peripherals = state.peripherals;
    if (peripherals.input_mode == ascii_mode) {
        peripherals.peripheral_data = character_look(state);
        character_get(state);
        if (odd_parity(state)) peripherals.peripheral_data += 128;
    } else {
        peripherals.peripheral_data = natural_get(state, 10);
        // A typed number is never negative: one that wrapped round is too large as well.
        if (peripherals.peripheral_data > 255 || peripherals.peripheral_data < 0) {
            error_put(state, "Bad Peripheral Data");
        }
    }
    if (state.machine.machine_state == input_hung_state) return true;
    if (peripherals.peripheral_data == 0) {
        message_put(state, "Blank Ignored");
    } else {
        error_put(state, "Character Ignored");
    }
    return false;
}

namespace {

enum class TapeUse { reader, punch };

// The tape named next in the command input, opened into `file` for the reader or the punch,
// with the command's message; an unusable name is the command's error, and leaves `file` closed.
// A name that is not given closes the file and says nothing.
void tape_command(SimulatorState& state, ByteFile& file, TapeUse use) {
    byte_file_close(file);
    const auto name = tape_name_get(state);
    if (!name) return;
    const bool punch = use == TapeUse::punch;
    // Not blocking on a pipe that has no writer (made blocking again below); a punch file is
    // opened without truncation first, so that a file the simulator holds stays as it is.
    const int fd = punch ? ::open(name->c_str(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666)
                         : ::open(name->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (const std::optional<std::string> why = file_unusable(state, fd, punch)) {
        if (fd >= 0) ::close(fd);
        error_put(state, punch ? "Error opening Tape-File" : "File Not Found", *name + ": " + *why);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    message_put(state, punch ? "Punching to file " + *name + "."
                             : "Loaded tape " + *name + " into reader.");
}

}  // namespace

void ipraw_command(SimulatorState& state) {
    tape_command(state, state.peripherals.file, TapeUse::reader);
}

void ctape_command(SimulatorState& state) {
    punch_flush(state);
    tape_command(state, state.peripherals.tape, TapeUse::punch);
}

void punch_flush(SimulatorState& state) {
    ByteFile& tape = state.peripherals.tape;
    if (tape.end == 0) return;
    if (tape.failed) {
        tape.end = 0;
        return;
    }
    if (const int error = buffer_write_out(tape.fd, tape.buffer, tape.end)) {
        // The punch stays selected, so the program's output goes where it asked; what it
        // punches from here on is lost and has been reported.
        tape.failed = true;
        punch_write_failed(state, error);
    }
}
