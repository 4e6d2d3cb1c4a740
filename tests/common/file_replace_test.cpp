// A file written under a temporary name beside it, which takes its place only when complete.
#include "file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fixture.h"

namespace fs = std::filesystem;

namespace {

// Under an unusual umask the file gets the permissions any new file gets, and the old contents
// stay in place until the temporary file takes the name.
TEST(FileReplace, NewContentsTakeTheOldFilesPlaceWithTheUsualPermissions) {
    const fixture::ScratchDirectory folder;
    const fs::path name = folder.path() / "picture.svg";
    fixture::file_write(name, "old");
    const mode_t previous = umask(027);
    std::string temporary;
    const std::optional<std::string> made = temporary_beside(name.string(), temporary);
    umask(previous);
    ASSERT_EQ(made, std::nullopt);
    EXPECT_EQ(fs::path(temporary).parent_path(), folder.path());

    EXPECT_EQ(file_contents_write(temporary, "new"), std::nullopt);
    EXPECT_EQ(fixture::file_read(name), "old");
    EXPECT_EQ(temporary_settle(temporary, name.string()), std::nullopt);
    EXPECT_EQ(fixture::file_read(name), "new");
    EXPECT_FALSE(fs::exists(temporary));
    struct stat status {};
    ASSERT_EQ(stat(name.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(FileReplace, FailuresSayWhatWentWrong) {
    const fixture::ScratchDirectory folder;
    std::string temporary;
    EXPECT_EQ(temporary_beside((folder.path() / "no folder" / "a.png").string(), temporary),
              "No such file or directory");
    EXPECT_EQ(file_contents_write((folder.path() / "no folder" / "a").string(), "x"),
              "No such file or directory");
    EXPECT_EQ(temporary_settle((folder.path() / "not made").string(),
                               (folder.path() / "a").string()),
              "No such file or directory");
    EXPECT_EQ(file_contents_write("/dev/full", "x"), "No space left on device");
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
