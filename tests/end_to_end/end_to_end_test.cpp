// Each folder under cases/ is one run of the simulator: it is laid out as a fresh working
// directory, the simulator runs there, and its console output (clock digits masked), its
// standard error, its exit status and the files it leaves are compared with the folder's
// expectations.
//
// A case folder holds:
//   expected         the console output, written by hand
//   ElliottIn.dat    the command file (and any other file to copy, verbatim)
//   store            optional store description (see fixture.h); zero images otherwise
//   tapes            optional tape files as decimal bytes, "NAME: 0*20 141 10 ..."
//   stdin            optional keyboard input
//   status           optional exit status (0 otherwise)
//   stderr           optional standard error (it must be empty otherwise)
//   files            optional: "NAME: BYTES" for every file the run creates or changes,
//                    "NAME absent" for one that must not exist afterwards
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CASES_DIR)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string optional_read(const fs::path& path, const std::string& otherwise) {
    return fs::exists(path) ? fixture::file_read(path) : otherwise;
}

class SimulatorRun : public testing::TestWithParam<std::string> {};

TEST_P(SimulatorRun, PrintsAndLeavesWhatIsExpected) {
    const fs::path case_dir = fs::path(CASES_DIR) / GetParam();
    fixture::ScratchDirectory work;
    fixture::case_lay_out(case_dir, work.path());
    const auto before = fixture::directory_snapshot(work.path());

    const fixture::RunResult run = fixture::program_run(QUENMARK_PATH, {}, work.path(),
                                                        optional_read(case_dir / "stdin", ""), 60);

    ASSERT_FALSE(run.timed_out) << "the simulator did not end";
    EXPECT_EQ(run.signal, 0) << "the simulator was ended by a signal";
    EXPECT_EQ(fixture::clock_masked(run.out), fixture::file_read(case_dir / "expected"));
    EXPECT_EQ(run.err, optional_read(case_dir / "stderr", ""));
    EXPECT_EQ(std::to_string(run.status) + "\n", optional_read(case_dir / "status", "0\n"));

    // Files: each one listed must hold its bytes; every other file must be as it was.
    auto after = fixture::directory_snapshot(work.path());
    const fixture::CaseFiles files =
        fixture::case_files_parse(optional_read(case_dir / "files", ""));
    for (const std::string& name : files.absent) {
        EXPECT_FALSE(fs::exists(work.path() / name)) << name << " should not exist";
    }
    for (const auto& [name, contents] : files.written) {
        ASSERT_TRUE(after.count(name)) << name << " was not written";
        EXPECT_EQ(after[name], contents) << name;
        after.erase(name);
    }
    for (const auto& [name, contents] : after) {
        const auto found = before.find(name);
        if (found == before.end()) {
            ADD_FAILURE() << name << " was created but is not listed in files";
        } else if (found->second != contents) {
            ADD_FAILURE() << name << " was changed but is not listed in files";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulatorRun, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& case_info) {
                             std::string name = case_info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
