// Start-up on an arbitrary first store image: the input is the whole of Quenmark-NT.M0.dat. The
// second image holds zeros, and the command file shows the first words loaded and quits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_workspace.h"
#include "simulator_confined.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::workspace_enter(argc, argv, "store_image_fuzz");
    fuzz::file_put("Quenmark-NT.M1.dat", fuzz::zero_store_image());
    fuzz::file_put("ElliottIn.dat", "DISPLAY 0 7\nQUIT\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::file_put("Quenmark-NT.M0.dat",
                   std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::simulator_run_confined();
    return 0;
}
