// Runs of the simulator inside a fuzz target: they always end and leave nothing open.
#pragma once

#include <cstdint>
#include <string>

namespace fuzz {

// A store image of zeros, as start-up needs one.
std::string zero_store_image();

// One run of the simulator on the files now in the working directory: a fresh state, the
// console on /dev/null, a fixed clock and a budget of instructions; what the run writes to
// standard error goes to /dev/null. Words 0 to 16383 come from `loaded_store` when it is given,
// from the store image files otherwise. Afterwards every file the state holds is closed and the
// descriptors are checked.
void simulator_run_confined(const std::int32_t* loaded_store = nullptr);

}  // namespace fuzz
