// Start-up and the run report.
#include "run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "../machine/machine.h"
#include "../output/console.h"
#include "../run_signals.h"

std::string elapsed_image(std::int64_t nanoseconds) {
    std::string image = nanoseconds < 0 ? "-" : " ";
    const std::uint64_t magnitude =
        nanoseconds < 0 ? 0 - static_cast<std::uint64_t>(nanoseconds) : nanoseconds;
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%09llu",
                  static_cast<unsigned long long>(magnitude % 1000000000));
    return image + std::to_string(magnitude / 1000000000) + fraction;
}

void run_report_put(SimulatorState& state, std::string_view headline) {
    std::string count = state.instcount < 0 ? "-" : " ";
    count += std::to_string(state.instcount < 0 ? -state.instcount : state.instcount);
    message_put(state, std::string(headline) + count + " instructions,");
    state.simstop = clock_now(state);
    const LocalDate date = local_date_of(state.simstop);
    state.year = date.year;
    state.month = date.month;
    state.day = date.day;
    state.stop = (state.simstop.seconds - state.simstart.seconds) * 1000000000 +
                 (state.simstop.nanoseconds - state.simstart.nanoseconds);
    message_put(state, "time elapsed:" + elapsed_image(state.stop) + "s on " +
                           std::to_string(state.day) + "-" + month_name(state.month) + "-" +
                           std::to_string(state.year) + ".");
}

namespace {

constexpr const char* start_up_files[] = {"Quenmark-NT.M0.dat", "Quenmark-NT.M1.dat",
                                          "ElliottIn.dat"};

// Every file start-up needs that does not exist, so that one run names them all.
std::vector<std::string> missing_start_up_files() {
    std::vector<std::string> missing;
    for (const char* name : start_up_files) {
        if (::access(name, F_OK) != 0 && errno == ENOENT) missing.emplace_back(name);
    }
    return missing;
}

// Opens a file the run cannot do without; one that does not exist is the missing-files advice.
// A directory opens like a file but reads as nothing at all: a command file in that state would
// pass for an empty one, so it is refused here like any other file that cannot be read.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;  // closed however the run goes on

OpenFile open_required(const char* name) {
    OpenFile file(std::fopen(name, "r"));
    if (!file) {
        if (errno == ENOENT) throw MISSING_FILE{missing_start_up_files()};
        throw UNUSABLE_FILE{name, std::strerror(errno)};
    }
    struct stat status {};
    if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw UNUSABLE_FILE{name, std::strerror(EISDIR)};
    }
    return file;
}

// A store image on its way in, read in blocks: an image is 16384 numbers.
struct ImageReader {
    std::FILE* file = nullptr;
    const char* name = nullptr;
    std::size_t at = 0, end = 0;  // the unread part of `buffer`
    char buffer[1 << 14];
};

int image_character_get(ImageReader& image) {
    if (image.at == image.end) {
        image.at = 0;
        image.end = std::fread(image.buffer, 1, sizeof image.buffer, image.file);
        if (image.end == 0) return EOF;
    }
    return static_cast<unsigned char>(image.buffer[image.at++]);
}

bool image_space(int c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Reads the next optionally signed decimal integer, reduced modulo 2^18 (the word it becomes
// is reduced there anyway, and no length of digits can overflow).
Word image_number_get(ImageReader& image, int address) {
    int c;
    do {
        c = image_character_get(image);
    } while (image_space(c));
    if (c == EOF) {
        if (std::ferror(image.file)) throw UNUSABLE_FILE{image.name, std::strerror(errno)};
        throw UNUSABLE_FILE{image.name, "it ends before word " + std::to_string(address) +
                                            " (it must hold 8192 pairs of numbers)"};
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = image_character_get(image);
    }
    if (c < '0' || c > '9') {
        throw UNUSABLE_FILE{image.name, "word " + std::to_string(address) + " is not a number"};
    }
    std::uint32_t value = 0;
    while (c >= '0' && c <= '9') {
        value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & word_mask;
        c = image_character_get(image);
    }
    if (c != EOF && !image_space(c)) {
        throw UNUSABLE_FILE{image.name, "word " + std::to_string(address) + " is not a number"};
    }
    if (negative) value = (word_modulus - value) & word_mask;
    return static_cast<Word>(value);
}

void store_image_load(SimulatorState& state, OpenFile file, const char* name, int first) {
    MachineState& machine = state.machine;
    ImageReader image;
    image.file = file.get();
    image.name = name;
    for (int address = first; address < first + module_size; ++address) {
        const Word top = image_number_get(image, address);
        const Word bot = image_number_get(image, address);
        machine.operand_address = address;
        // Each number is below 2^18, but top * 8192 + bot can pass 2^31: worked unsigned.
        machine.accumulator = static_cast<Word>(
            (static_cast<std::uint32_t>(top) * 8192 + static_cast<std::uint32_t>(bot)) &
            word_mask);
        machine.memory[address] = machine.accumulator;
    }
}

}  // namespace

void start_up(SimulatorState& state) {
    clear_store(state, store_size - 1);
    message_put(state, "Version 1.3 of 29-MAY-2011");
    // The automatic line break starts once the first store image is open: the advice about
    // missing files is unbroken when that image is the one missing.
    if (state.loaded_store != nullptr) {
        console_set_line_length(state, 72);
        std::copy_n(state.loaded_store, 2 * module_size, state.machine.memory.begin());
        state.machine.operand_address = 2 * module_size - 1;
        state.machine.accumulator = state.machine.memory[2 * module_size - 1];
    } else {
        OpenFile image = open_required("Quenmark-NT.M0.dat");
        console_set_line_length(state, 72);
        store_image_load(state, std::move(image), "Quenmark-NT.M0.dat", 0);
        store_image_load(state, open_required("Quenmark-NT.M1.dat"), "Quenmark-NT.M1.dat",
                         module_size);
    }
    // The command file stays open for the whole run.
    state.console.f = open_required("ElliottIn.dat").release();
    state.machine.int_level = 1;
    state.simstart = clock_now(state);
    message_put(state, "Simulation Starting");
}
