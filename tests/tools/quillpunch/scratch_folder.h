// What the punch's tests share: tapes as rows, the punch's options, and a scratch folder for
// tests that run the real programs, with a way to run one there with given standard input,
// catching its standard output, standard error and exit status.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "quillpunch.h"

using Rows = std::vector<std::uint8_t>;

inline Rows operator+(Rows front, const Rows& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

inline Rows blank_rows(std::size_t count) { return Rows(count, 0); }

inline PunchOptions options_of(TapeCode code, int leader, bool halt = true) {
    PunchOptions options;
    options.code = code;
    options.leader = leader;
    options.halt = halt;
    return options;
}

struct ProgramRun {
    int status;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

class ScratchFolder : public testing::Test {
   protected:
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    void file_write(const std::string& name, const std::string& bytes) const {
        std::ofstream file(path(name), std::ios::binary);
        file << bytes;
        ASSERT_TRUE(file.good()) << name;
    }

    void file_write(const std::string& name, const Rows& rows) const {
        file_write(name, std::string(rows.begin(), rows.end()));
    }

    std::string file_text(const std::string& name) const { return fixture::file_read(path(name)); }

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

    fixture::ScratchDirectory folder_;
};
