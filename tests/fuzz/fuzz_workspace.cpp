// The fuzz targets' working directory.
#include "fuzz_workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

// Opened once by workspace_enter and kept open for the whole process, with a copy on descriptor 0;
// being open before any descriptors_mark, it never counts as a leak.
int null_descriptor = -1;
std::FILE* null_file = nullptr;
// Set by descriptors_mark and compared by descriptors_check; it stays -1 until the first mark.
int lowest_free_fd = -1;  // the descriptor a fresh open got before the run

[[noreturn]] void setup_failed(const char* what) {
    std::fprintf(stderr, "fuzz: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

// dup returns the lowest unused number, so duplicating and closing at once reports it without
// changing the table: with 0 to 4 open it returns 5. Descriptor 0 must be open, as workspace_enter
// makes sure.
int lowest_free_fd_find() {
    const int fd = ::dup(0);
    if (fd < 0) setup_failed("dup");
    ::close(fd);
    return fd;
}

}  // namespace

// realpath's result replaces the argument and is never freed, so it lives as long as argv; an
// argument realpath cannot resolve stays as it was.
void workspace_enter(int* argc, char*** argv, std::string_view target_name) {
    for (int i = 1; i < *argc; ++i) {
        char*& argument = (*argv)[i];
        if (argument[0] == '-') continue;  // libFuzzer's flags
        if (char* absolute = ::realpath(argument, nullptr)) argument = absolute;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                          std::string(target_name) + ".XXXXXX";
    // mkdtemp rewrites the Xs in place, so the same string then names the new directory for chdir.
    if (::mkdtemp(pattern.data()) == nullptr) setup_failed("mkdtemp");
    if (::chdir(pattern.c_str()) != 0) setup_failed("chdir");
    null_descriptor = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_descriptor < 0) setup_failed("/dev/null");
    if (::dup2(null_descriptor, 0) != 0) setup_failed("dup2");
    null_file = std::fopen("/dev/null", "w");
    if (null_file == nullptr) setup_failed("/dev/null");
}

void file_put(const std::string& name, std::string_view bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) setup_failed(name.c_str());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) setup_failed(name.c_str());
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void file_remove(const std::string& name) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) setup_failed(name.c_str());
}

void workspace_clear(const std::vector<std::string>& kept) {
    DIR* directory = ::opendir(".");
    if (directory == nullptr) setup_failed("opendir");
    std::vector<std::string> doomed;
    // Names are gathered first and unlinked only after closedir, so the directory does not change
    // while readdir walks it; a subdirectory cannot be unlinked and aborts the fuzzer.
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool keep = false;
        for (const std::string& k : kept) keep = keep || k == name;
        if (!keep) doomed.push_back(name);
    }
    ::closedir(directory);
    for (const std::string& name : doomed) {
        if (::unlink(name.c_str()) != 0) setup_failed(name.c_str());
    }
}

void descriptors_mark() { lowest_free_fd = lowest_free_fd_find(); }

void descriptors_check() {
    // Any change in the lowest free number aborts. readlink does not terminate its result, hence
    // the size minus one and the added terminator; "?" stays when it fails.
    if (lowest_free_fd_find() == lowest_free_fd) return;
    char target[256] = "?";
    const std::string link = "/proc/self/fd/" + std::to_string(lowest_free_fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) target[n] = '\0';
    std::fprintf(stderr, "fuzz: the run left descriptor %d open on %s\n", lowest_free_fd, target);
    std::abort();
}

int null_fd() { return null_descriptor; }

std::FILE* null_stream() { return null_file; }

}  // namespace fuzz
