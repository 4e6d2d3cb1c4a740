// The fuzz targets' private working directory, and the check that runs leave no file open.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Creates a fresh directory for this fuzz process (under $TMPDIR), makes it the working
// directory, and points standard input at /dev/null so that nothing ever waits for the terminal.
// The corpus folders and inputs named in `argv` are made absolute first, so that libFuzzer still
// finds them. Once per process, from LLVMFuzzerInitialize.
void workspace_enter(int* argc, char*** argv, std::string_view target_name);

// Writes `bytes` as the file `name` in the working directory, replacing it.
void file_put(const std::string& name, std::string_view bytes);

// Removes the file `name` from the working directory, if it is there.
void file_remove(const std::string& name);

// Removes every file in the working directory except those named in `kept`.
void workspace_clear(const std::vector<std::string>& kept);

// Before a run: notes which descriptors are open. (libFuzzer itself opens some between runs,
// such as the pipes to its symbolizer.)
void descriptors_mark();
// After the run: aborts the fuzzer when a descriptor the run opened is still open.
void descriptors_check();

// /dev/null, open for writing: as a descriptor and as a stream.
int null_fd();
std::FILE* null_stream();

}  // namespace fuzz
