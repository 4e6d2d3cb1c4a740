// How fast the tape-to-text converter reads: punches a 903 tape of about 100 MB of typical text
// into a temporary file, converts it several times into a sink that discards everything, and
// prints the median rate in MB per second (1 MB = 1,000,000 rows).
#include <stdlib.h>  // mkstemp
#include <unistd.h>  // close, unlink

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "lumtrace.h"

namespace {

constexpr std::size_t tape_rows = 100'000'000;
constexpr int runs = 7;

// Takes the converter's text and keeps none of it.
class NullBuffer : public std::streambuf {
   protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

char with_parity(char c) {
    const unsigned row = static_cast<unsigned char>(c);
    return static_cast<char>(std::popcount(row) % 2 == 1 ? row | 128u : row);
}

// Program-listing text: letters, digits, runs of spaces, tabs and carriage return line feeds,
// ending in a halt code, so that the run exercises every common path.
std::string tape_punch() {
    const std::string_view lines[] = {
        "BEGIN INTEGER I, J; REAL X;\r\n",
        "\tFOR I := 1 STEP 1 UNTIL 100 DO\r\n",
        "    X := X + A[I] * B[I];  COMMENT INNER PRODUCT;\r\n",
        "PRINT ( X, 12, 4 )   ; END\r\n",
    };
    std::string tape;
    tape.reserve(tape_rows + 100);
    tape += with_parity('\n');
    for (std::size_t i = 0; tape.size() < tape_rows; ++i) {
        for (char c : lines[i % 4]) tape += with_parity(c);
    }
    tape += with_parity('\x14');
    return tape;
}

}  // namespace

int main() {
    std::string path = "/tmp/lumtrace_throughput_XXXXXX";
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) {
        std::perror("mkstemp");
        return 1;
    }
    close(descriptor);

    const std::string tape = tape_punch();
    std::ofstream(path, std::ios::binary).write(tape.data(), static_cast<long>(tape.size()));

    NullBuffer discard;
    std::ostream sink(&discard);
    std::ostringstream err;
    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
        std::istringstream names(path + "\n");
        const auto start = std::chrono::steady_clock::now();
        const int status = lumtrace_run(names, sink, err);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (status != 0) {
            std::cerr << err.str();
            unlink(path.c_str());
            return 1;
        }
        rates.push_back(static_cast<double>(tape.size()) / 1e6 / elapsed.count());
    }
    unlink(path.c_str());

    std::sort(rates.begin(), rates.end());
    std::cout << "lumtrace: " << tape.size() / 1'000'000 << " MB tape, median of " << runs
              << " runs: " << rates[runs / 2] << " MB/s\n";
    return 0;
}
