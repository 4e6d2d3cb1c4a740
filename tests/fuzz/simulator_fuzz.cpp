// The simulator driven by arbitrary operator input. One input is the command file, then
// optionally the tape "t" and the library file, the parts cut apart by fuzz::part_separator.
// A part that is absent leaves its file absent, so the missing-file paths are reached too.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "fuzz_workspace.h"
#include "simulator_confined.h"

namespace {

const std::string store_image_m0 = "Quenmark-NT.M0.dat";
const std::string store_image_m1 = "Quenmark-NT.M1.dat";

struct stat m0_written, m1_written;

bool unchanged(const std::string& name, const struct stat& written) {
    struct stat now {};
    return ::stat(name.c_str(), &now) == 0 && now.st_ino == written.st_ino &&
           now.st_size == written.st_size && now.st_mtim.tv_sec == written.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == written.st_mtim.tv_nsec;
}

// A run may punch over the store images (CTAPE names them like any file): every run starts from
// the images as written here.
void store_images_ensure() {
    static const std::string zeros = fuzz::zero_store_image();
    if (!unchanged(store_image_m0, m0_written)) {
        fuzz::file_put(store_image_m0, zeros);
        ::stat(store_image_m0.c_str(), &m0_written);
    }
    if (!unchanged(store_image_m1, m1_written)) {
        fuzz::file_put(store_image_m1, zeros);
        ::stat(store_image_m1.c_str(), &m1_written);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::workspace_enter(argc, argv, "simulator_fuzz");
    store_images_ensure();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts =
        fuzz::input_split(std::string_view(reinterpret_cast<const char*>(data), size), 3);
    // Whatever earlier runs punched goes, so that each run depends on its own input alone.
    fuzz::workspace_clear({store_image_m0, store_image_m1});
    store_images_ensure();
    fuzz::file_put("ElliottIn.dat", fuzz::command_names_confine(parts[0]));
    if (parts.size() > 1) fuzz::file_put("t", parts[1]);
    if (parts.size() > 2) {
        fuzz::file_put("Quenmark-NT.LIBRARY.dat", fuzz::command_names_confine(parts[2]));
    }
    fuzz::simulator_run_confined();
    return 0;
}
