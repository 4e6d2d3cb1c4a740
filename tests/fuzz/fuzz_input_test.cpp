// The fuzz inputs' split and the confinement of the file names in them. A name that escapes the
// confinement lets a fuzz run, as root, read or truncate any file on the machine.
#include "fuzz_input.h"

#include <gtest/gtest.h>

namespace {

using Parts = std::vector<std::string_view>;

TEST(FuzzInput, SplitsAtMostIntoTheGivenNumberOfParts) {
    struct Case {
        std::string_view input;
        Parts parts;
    };
    const Case cases[] = {
        {"", {""}},
        {"QUIT\n", {"QUIT\n"}},
        {"%%%%", {"", ""}},
        {"IPRAW t\n%%%%\x01\x02", {"IPRAW t\n", "\x01\x02"}},
        {"a%%%%b%%%%c", {"a", "b", "c"}},
        {"a%%%%b%%%%c%%%%d%%%%", {"a", "b", "c%%%%d%%%%"}},  // the last part keeps the rest
        {"a%%%b", {"a%%%b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(fuzz::input_split(c.input, 3), c.parts);
    }
}

TEST(FuzzInput, ConfinesTheNameAfterEveryCtapeAndIpraw) {
    struct Case {
        std::string_view commands;
        std::string_view confined;
    };
    const Case cases[] = {
        {"IPRAW /etc/passwd\n", "IPRAW _etc_passwd\n"},
        {"ctape   ../x\nQUIT\n", "ctape   .._x\nQUIT\n"},
        {"CtApE ..\n", "CtApE __\n"},
        {"ipraw .\r\n", "ipraw _\r\n"},
        {"IPRAW....", "IPRAW____"},        // no blank is needed before the name
        {"CTAPE /tmp/x", "CTAPE _tmp_x"},  // the last line, without a line end
        {"IPRAW ..a/b\n", "IPRAW ..a_b\n"},
        {"IPRAW \xC3/\xA9 x/y\n", "IPRAW \xC3_\xA9 x/y\n"},  // the name ends at the blank
        {"IPRAW a\x14/b\n", "IPRAW a\x14/b\n"},              // ... or at the end-of-input code
        {"(a comment: CTAPE /x) COPY /2\n", "(a comment: CTAPE _x) COPY /2\n"},
        {"IPRAWCTAPE/x\n", "IPRAWCTAPE_x\n"},
        {"OPASC\nCTAPE /a\nIPRAW /b\n", "OPASC\nCTAPE _a\nIPRAW _b\n"},
        {"JUMP 8\n/15 6144\n", "JUMP 8\n/15 6144\n"},  // other slashes are instructions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands);
        EXPECT_EQ(fuzz::command_names_confine(c.commands), c.confined);
    }
}

TEST(FuzzInput, ConfinesEveryLineOfAToolsNameList) {
    struct Case {
        std::string_view names;
        std::string_view confined;
    };
    const Case cases[] = {
        {"/etc/passwd\na\n", "_etc_passwd\na\n"},
        {"..\n.\r\nb\n", "__\n_\r\nb\n"},
        {"c/../../x", "c_.._.._x"},
        {"\n\n", "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        EXPECT_EQ(fuzz::tape_names_confine(c.names), c.confined);
    }
}

}  // namespace
