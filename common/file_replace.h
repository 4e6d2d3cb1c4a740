// Writing a file so that it is never seen half written: its contents go to a temporary file
// beside it, in the same folder so that a rename puts it in the file's place at once, and the
// temporary file takes the name only when it is complete. A failure leaves the file as it was.
#pragma once

#include <optional>
#include <string>

// Makes an empty temporary file beside `name`, with the permissions any new file gets (0666 less
// the umask), and sets `temporary` to its name. On failure, returns what went wrong.
std::optional<std::string> temporary_beside(const std::string& name, std::string& temporary);

// Writes `contents` into the file `name`, made or emptied first. On failure, returns what went
// wrong.
std::optional<std::string> file_contents_write(const std::string& name,
                                               const std::string& contents);

// The temporary file takes the name `name`. On failure, returns what went wrong.
std::optional<std::string> temporary_settle(const std::string& temporary, const std::string& name);
