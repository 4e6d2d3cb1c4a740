/*
 * Builds the working directories the end-to-end tests run the simulator in, runs a program there
 * and reads back what it left. Case descriptions are turned into files: store images from a map of
 * words, and tape and expected file contents from decimal byte lists through bytes_parse.
 * program_run forks the program in a given directory with its three streams redirected to files in
 * a separate ScratchDirectory, waits through child_wait with a deadline, and reads the streams
 * back only once the child has ended. clock_masked and the console helpers give the masked text
 * the tests compare with.
 */
#include "fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace fixture {

// Read in binary so line ends and any byte come back unchanged; when the file cannot be opened
// nothing is inserted and the result is empty.
std::string file_read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is checked after writing, so a failure to open and a failure to write both throw.
void file_write(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Each token is VALUE or VALUE*COUNT, so "0*3 141" gives three zero bytes then byte 141; a token
// that is not a number makes std::stoi throw, and a value outside 0 to 255 throws here.
std::string bytes_parse(const std::string& text) {
    std::istringstream in(text);
    std::string token, bytes;
    while (in >> token) {
        const auto star = token.find('*');
        const int value = std::stoi(token.substr(0, star));
        const int count = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
        if (value < 0 || value > 255) throw std::runtime_error("not a byte: " + token);
        bytes.append(static_cast<std::size_t>(count), static_cast<char>(value));
    }
    return bytes;
}

namespace {

// "&17" is read as octal and gives 15; anything else is decimal with an optional sign.
long word_parse(const std::string& token) {
    if (!token.empty() && token[0] == '&') return std::stol(token.substr(1), nullptr, 8);
    return std::stol(token);
}

}  // namespace

// All 16384 words live in one vector: words 0 to 8191 go to M0 and 8192 to 16383 to M1, each
// written as the pair word/8192 and word%8192, so 16385 becomes "2 1".
void store_images_write(const std::string& description, const fs::path& directory) {
    std::vector<long> store(16384, 0);
    int pairs_per_line = 1;
    bool one_per_line = false;
    std::vector<std::string> omitted;
    std::istringstream lines(description);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "layout") {
            std::string kind;
            words >> kind;
            if (kind == "one-per-line") {
                one_per_line = true;
            } else if (kind == "pairs-per-line") {
                words >> pairs_per_line;
            } else {
                throw std::runtime_error("unknown layout " + kind);
            }
        } else if (first == "omit") {
            std::string name;
            words >> name;
            omitted.push_back(name);
        } else if (!first.empty() && first.back() == ':') {
            // Words after "ADDRESS:" fill consecutive addresses; store.at throws std::out_of_range
            // once a line runs past word 16383.
            long address = std::stol(first.substr(0, first.size() - 1));
            std::string token;
            while (words >> token)
                store.at(static_cast<std::size_t>(address++)) = word_parse(token);
        } else {
            throw std::runtime_error("cannot read store line: " + line);
        }
    }
    // An image named by "omit" is not written at all, so a case can leave it out of the working
    // directory.
    for (int image = 0; image < 2; ++image) {
        const std::string name = image == 0 ? "Quenmark-NT.M0.dat" : "Quenmark-NT.M1.dat";
        if (std::find(omitted.begin(), omitted.end(), name) != omitted.end()) continue;
        std::ostringstream out;
        for (int i = 0; i < 8192; ++i) {
            const long word = store[static_cast<std::size_t>(image * 8192 + i)];
            const long top = word / 8192, bot = word % 8192;
            if (one_per_line) {
                out << top << '\n' << bot << '\n';
            } else {
                // With pairs-per-line N a line end follows every Nth pair and a blank the others;
                // for N = 3, 8192 pairs leave two on the last line, which ends with a blank and no
                // line end.
                out << top << ' ' << bot << ((i + 1) % pairs_per_line == 0 ? '\n' : ' ');
            }
        }
        file_write(directory / name, out.str());
    }
}

void commands_lay_out(const fs::path& directory, const std::string& commands) {
    // An empty description writes two images of 8192 "0 0" lines.
    store_images_write("", directory);
    file_write(directory / "ElliottIn.dat", commands);
}

void tapes_write(const std::string& description, const fs::path& directory) {
    std::istringstream lines(description);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) throw std::runtime_error("cannot read tape line: " + line);
        file_write(directory / line.substr(0, colon), bytes_parse(line.substr(colon + 1)));
    }
}

// Everything but the case's own descriptions is copied first, so images written from `store`
// replace any copied ones; zero images are written only when there is no `store` and no copied M0,
// and a case that copies M0 alone gets no M1.
void case_lay_out(const fs::path& case_dir, const fs::path& work) {
    static const std::set<std::string> descriptions = {"expected", "store",  "tapes", "stdin",
                                                       "status",   "stderr", "files"};
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        const std::string name = entry.path().filename().string();
        if (!descriptions.count(name)) {
            fs::copy(entry.path(), work / name, fs::copy_options::recursive);
        }
    }
    if (fs::exists(case_dir / "store")) {
        store_images_write(file_read(case_dir / "store"), work);
    } else if (!fs::exists(case_dir / "Quenmark-NT.M0.dat")) {
        store_images_write("", work);
    }
    if (fs::exists(case_dir / "tapes")) tapes_write(file_read(case_dir / "tapes"), work);
}

// A name given twice keeps its last bytes; a line without a colon must be "NAME absent", any other
// second word throws.
CaseFiles case_files_parse(const std::string& description) {
    CaseFiles files;
    std::istringstream lines(description);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            std::istringstream words(line);
            std::string name, word;
            words >> name >> word;
            if (word != "absent") throw std::runtime_error("not a files line: " + line);
            files.absent.push_back(name);
            continue;
        }
        files.written[line.substr(0, colon)] = bytes_parse(line.substr(colon + 1));
    }
    return files;
}

// Only lines matching the whole report format are masked, nine fractional digits included; every
// run of digits becomes "#" and the month "MON", so "12.345678901s" becomes "#.#s".
std::string clock_masked(const std::string& output) {
    static const std::string months = "(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)";
    static const std::string day = "([1-9]|[12][0-9]|3[01])";
    static const std::regex elapsed(
        "^Quenmark-NT-R: time elapsed:[ -](0|[1-9][0-9]*)\\.[0-9]{9}s on " + day + "-" + months +
        "-[0-9]{4}\\.$");
    static const std::regex stamp(
        "^Quenmark-NT-R: time stamp: ([0-9]|1[0-9]|2[0-4])h ([0-9]|[1-5][0-9])m "
        "([0-9]|[1-5][0-9])s : " +
        day + " - " + months + " - [0-9]{4}$");
    static const std::regex digits("[0-9]+");
    static const std::regex month(months);
    std::istringstream in(output);
    std::string result, line;
    while (std::getline(in, line)) {
        if (std::regex_match(line, elapsed) || std::regex_match(line, stamp)) {
            line = std::regex_replace(std::regex_replace(line, digits, "#"), month, "MON");
        }
        result += line;
        // A line end is put back unless getline stopped at the end of the text, so output with and
        // without a final line end keeps that difference.
        if (!in.eof()) result += '\n';
    }
    return result;
}

const std::string console_start =
    "Quenmark-NT-R: Version 1.3 of 29-MAY-2011\n"
    "Quenmark-NT-R: Simulation Starting\n";

std::string message_line(const std::string& text) { return "Quenmark-NT-R: " + text + "\n"; }

std::string first_stop_lines(int address) {
    return "\n\n" + message_line("Warning: No ADLIB directive - Algol won't run") +
           message_line("Stop at  " + std::to_string(address) + " encountered");
}

std::string completion_report(std::int64_t instructions) {
    return message_line("Simulation Completed after " + std::to_string(instructions) +
                        " instructions,") +
           message_line("time elapsed: #.#s on #-MON-#.");
}

// Polls every 2 ms without blocking; after the deadline the child is killed with SIGKILL and
// reaped with a blocking wait, so wait_status then holds the signal.
bool child_wait(pid_t child, int timeout_seconds, int& wait_status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (waitpid(child, &wait_status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &wait_status, 0);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The standard input file is written before fork so the child can open it at once.
RunResult program_run(const std::string& program, const std::vector<std::string>& arguments,
                      const fs::path& directory, const std::string& input, int timeout_seconds) {
    // The streams live apart from the working directory, which holds only the program's files.
    const ScratchDirectory streams;
    const fs::path input_path = streams.path() / "stdin";
    const fs::path out_path = streams.path() / "stdout";
    const fs::path err_path = streams.path() / "stderr";
    file_write(input_path, input);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Set-up failures in the child end it with status 126 and a failed execv with 127, which
        // the caller sees as ordinary exit statuses; execv does not search PATH, so `program` must
        // be a path.
        if (chdir(directory.c_str()) != 0) _exit(126);
        const int in = open(input_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    int wait_status = 0;
    // The stream files are read only after the child has ended or been killed, so they are
    // complete.
    result.timed_out = child_wait(child, timeout_seconds, wait_status);
    result.out = file_read(out_path);
    result.err = file_read(err_path);
    // A signalled child leaves status at -1 and sets signal; a normal exit leaves signal at 0.
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    return result;
}

// mkdtemp replaces the XXXXXX in place with a unique name and creates the directory, so the
// pattern string becomes the path.
ScratchDirectory::ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quenmark-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Owner permissions are added back first so a directory whose permissions were taken away can
// still be emptied; errors are ignored so the destructor never throws.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

// Only regular files at the top level are read; subdirectories and what they hold are left out.
std::map<std::string, std::string> directory_snapshot(const fs::path& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = file_read(entry.path());
    }
    return files;
}

// tm counts years from 1900 and months from 0, hence the offsets; timegm reads the fields as UTC,
// whatever the local time zone.
std::int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
    tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return timegm(&parts);
}

}  // namespace fixture
