// A scratch folder for tests that run the real programs, and a way to run one there with given
// standard input, catching its standard output, standard error and exit status.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Rows = std::vector<std::uint8_t>;

inline Rows operator+(Rows front, const Rows& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

inline Rows blank_rows(std::size_t count) { return Rows(count, 0); }

struct ProgramRun {
    int status;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

class ScratchFolder : public testing::Test {
   protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillpunch_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    void file_write(const std::string& name, const std::string& bytes) const {
        std::ofstream file(path(name), std::ios::binary);
        file << bytes;
        ASSERT_TRUE(file.good()) << name;
    }

    void file_write(const std::string& name, const Rows& rows) const {
        file_write(name, std::string(rows.begin(), rows.end()));
    }

    std::string file_text(const std::string& name) const {
        std::ifstream file(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Runs `program` with `arguments` (each passed as one word) and `input` on its standard
    // input. Standard output goes to `out_path` when one is given, else it is caught.
    ProgramRun run(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& input, const std::string& out_path = "") const {
        file_write("stdin", input);
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
        std::string command = quoted(program);
        for (const std::string& argument : arguments) command.append(" ").append(quoted(argument));
        command.append(" < ").append(quoted(path("stdin")));
        command.append(" > ").append(quoted(out_path.empty() ? path("stdout") : out_path));
        command.append(" 2> ").append(quoted(path("stderr")));
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                out_path.empty() ? file_text("stdout") : "", file_text("stderr")};
    }

   private:
    static std::string quoted(const std::string& word) {
        std::string text = "'";
        for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return text + "'";
    }

    std::filesystem::path folder_;
};
