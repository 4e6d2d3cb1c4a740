/*
 * Carries out the replacement in three calls, in order: temporary_beside makes the file,
 * file_contents_write fills it and temporary_settle renames it over the target. Each returns
 * strerror's text on failure and nullopt on success.
 */
#include "file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::optional<std::string> temporary_beside(const std::string& name, std::string& temporary) {
    temporary = name + ".XXXXXX";
    // mkstemp replaces the six X's in place, so `temporary` holds the real name afterwards.
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return std::string(std::strerror(errno));
    ::close(descriptor);
    // mkstemp makes it readable by its owner alone.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0666 & ~mask);
    return std::nullopt;
}

std::optional<std::string> file_contents_write(const std::string& name,
                                               const std::string& contents) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return std::string(std::strerror(errno));
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // Taken before fclose, which may change errno.
    const int write_error = errno;
    if (std::fclose(file) != 0 || !written) {
        // The write's error comes first; fclose's is reported only when the write itself
        // succeeded.
        return std::string(std::strerror(written ? errno : write_error));
    }
    return std::nullopt;
}

std::optional<std::string> temporary_settle(const std::string& temporary, const std::string& name) {
    if (std::rename(temporary.c_str(), name.c_str()) != 0) return std::string(std::strerror(errno));
    return std::nullopt;
}
