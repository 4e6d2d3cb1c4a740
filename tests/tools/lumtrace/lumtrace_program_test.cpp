// The real Lumtrace program: names on standard input, text on standard output, exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tape_folder.h"

namespace {

class LumtraceProgram : public TapeFolder {
   protected:
    // Runs the program in the tape folder with `names` as its standard input; returns its exit
    // status, or -1 if it did not exit normally.
    int run(const std::string& names, const std::string& output = "out.txt") {
        std::ofstream("names.txt") << names;
        const std::string command =
            std::string("'") + LUMTRACE_PATH + "' < names.txt > " + output + " 2> err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(LumtraceProgram, ConvertsEachNamedTape) {
    tape_write("a.tap", {0, 0, 18, 65, 156});
    tape_write("b.tap", {141, 72, 201, 7, 20});

    EXPECT_EQ(run("a.tap\nb.tap\n"), 0);
    EXPECT_EQ(fixture::file_read("out.txt"),
              "<! File Name \"a.tap\" !>\n"
              "<! 920 FlexoWriter Code !>\n"
              "\n"
              "A<! Halt Code !>\n"
              "<! File Name \"b.tap\" !>\n"
              "<! 903 TeleType Code !>\n"
              "HI<! Parity Error !><! Halt Code !>\n"
              "<! 0 Files Ignored & 2 Files Scanned !>\n"
              "<! 1 Parity Errors & 0 Other Problems !>\n");
    EXPECT_EQ(fixture::file_read("err.txt"), "");
}

TEST_F(LumtraceProgram, MissingTapeStopsWithStatusOne) {
    EXPECT_EQ(run("gone.tap\n"), 1);
    EXPECT_EQ(fixture::file_read("out.txt"), "<! File Name \"gone.tap\" !>\n");
    EXPECT_EQ(fixture::file_read("err.txt"),
              "Lumtrace: cannot read \"gone.tap\": No such file or directory\n");
}

TEST_F(LumtraceProgram, TextThatCannotBeWrittenFailsTheRun) {
    tape_write("a.tap", {0, 0, 18, 65, 156});

    EXPECT_EQ(run("a.tap\n", "/dev/full"), 1);
    EXPECT_EQ(fixture::file_read("err.txt"), "Lumtrace: the text could not be written out\n");
}

}  // namespace
