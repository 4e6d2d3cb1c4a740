// Laying out a case folder as a working directory, running a program there, and reading back
// what it printed and what it left behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fixture {

std::string file_read(const std::filesystem::path& path);
void file_write(const std::filesystem::path& path, const std::string& contents);

// Bytes written as decimal numbers separated by blanks; "0*30" stands for thirty zeros.
std::string bytes_parse(const std::string& text);

// Writes Quenmark-NT.M0.dat and Quenmark-NT.M1.dat from a short description: lines
// "ADDRESS: WORD WORD ..." (decimal, or octal after "&"), "layout one-per-line",
// "layout pairs-per-line N" and "omit FILE". Every word not named is 0.
void store_images_write(const std::string& description, const std::filesystem::path& directory);
// Zero store images and the command file `commands` in `directory`: a folder ready for a run.
void commands_lay_out(const std::filesystem::path& directory, const std::string& commands);

// Writes each "NAME: BYTES" line of a tape description as a tape file.
void tapes_write(const std::string& description, const std::filesystem::path& directory);

// Lays out a case folder of tests/end_to_end/cases as a working directory in `work`: its files
// but the case's own descriptions (expected, store, tapes, stdin, status, stderr, files), the
// store images its `store` describes (zero images when it has none and brings no images of its
// own), and the tapes its `tapes` describes.
void case_lay_out(const std::filesystem::path& case_dir, const std::filesystem::path& work);

// A case's `files`: "NAME: BYTES" for a file the run must leave with those bytes, "NAME absent"
// for one that must not exist afterwards; blank lines and lines starting with "#" are skipped.
struct CaseFiles {
    std::map<std::string, std::string> written;
    std::vector<std::string> absent;
};
CaseFiles case_files_parse(const std::string& description);

// Replaces the clock digits (and the month) of "time elapsed:" and "time stamp:" lines that have
// the exact report format by "#" (and "MON"); a line that only looks like one is left alone.
std::string clock_masked(const std::string& output);

// The simulator's console lines as the tests expect them, clock digits masked as by
// clock_masked: the version and start lines, one operator message, the first stop of a run (two
// line ends, the warning that no library was asked for, and the stop), the completion report.
extern const std::string console_start;
std::string message_line(const std::string& text);
std::string first_stop_lines(int address);
std::string completion_report(std::int64_t instructions);

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;   // the signal that ended it
    bool timed_out = false;
};

// Waits for a child process, killing it once `timeout_seconds` have passed; returns true when it
// had to be killed.
bool child_wait(pid_t child, int timeout_seconds, int& wait_status);

// Runs `program` in `directory` with `input` on standard input.
RunResult program_run(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, const std::string& input,
                      int timeout_seconds);

// A fresh empty directory under the system's temporary folder, removed with the object.
class ScratchDirectory {
   public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

   private:
    std::filesystem::path path_;
};

// Seconds since the epoch of a date and time in UTC.
std::int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second);

// Every regular file in a directory with its contents.
std::map<std::string, std::string> directory_snapshot(const std::filesystem::path& directory);

}  // namespace fixture
