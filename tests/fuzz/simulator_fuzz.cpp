// The simulator driven by arbitrary operator input. One input is the command file, then
// optionally the tape "t" and the library file, the parts cut apart by fuzz::part_separator.
// A part that is absent leaves its file absent, so the missing-file paths are reached too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_workspace.h"
#include "machine/machine_state.h"
#include "simulator_confined.h"

namespace {

// Every run starts from a store of zeros, as if read from images of zeros: reading the images
// at every run would cost a third of its time (store_image_fuzz reads arbitrary images).
const Word zero_store[2 * module_size] = {};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::workspace_enter(argc, argv, "simulator_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts =
        fuzz::input_split(std::string_view(reinterpret_cast<const char*>(data), size), 3);
    // Whatever earlier runs punched goes, so that each run depends on its own input alone. The
    // input's own files are written over where they are: making a file anew costs the file
    // system far more than the run itself.
    const std::string tape = "t", library = "Quenmark-NT.LIBRARY.dat";
    fuzz::workspace_clear({"ElliottIn.dat", tape, library});
    fuzz::file_put("ElliottIn.dat", fuzz::command_names_confine(parts[0]));
    if (parts.size() > 1) {
        fuzz::file_put(tape, parts[1]);
    } else {
        fuzz::file_remove(tape);
    }
    if (parts.size() > 2) {
        fuzz::file_put(library, fuzz::command_names_confine(parts[2]));
    } else {
        fuzz::file_remove(library);
    }
    fuzz::simulator_run_confined(zero_store);
    return 0;
}
