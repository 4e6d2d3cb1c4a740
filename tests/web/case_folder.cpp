// What the browser tests need of an end-to-end case folder, from the same fixture the native
// end-to-end tests use, so that the page runs exactly what the native program is tested on:
//
//   case_folder lay CASE_DIR OUT_DIR   the working folder in OUT_DIR/work, and each file the
//                                      run must leave, with its bytes, in OUT_DIR/files
//   case_folder mask                   standard input with its clock digits masked
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include "fixture.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "mask" && argc == 2) {
        const std::string text{std::istreambuf_iterator<char>(std::cin), {}};
        std::cout << fixture::clock_masked(text);
        return 0;
    }
    if (command == "lay" && argc == 4) {
        const fs::path case_dir = argv[2], out = argv[3];
        fs::create_directories(out / "work");
        fs::create_directories(out / "files");
        fixture::case_lay_out(case_dir, out / "work");
        if (fs::exists(case_dir / "files")) {
            const auto files = fixture::case_files_parse(fixture::file_read(case_dir / "files"));
            for (const auto& [name, contents] : files.written) {
                fixture::file_write(out / "files" / name, contents);
            }
        }
        return 0;
    }
    std::cerr << "usage: case_folder lay CASE_DIR OUT_DIR | case_folder mask\n";
    return 2;
}
