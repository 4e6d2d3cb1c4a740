// Runs of the simulator inside a fuzz target: they always end and leave nothing open.
#pragma once

#include <string>

namespace fuzz {

// A store image of zeros, as start-up needs one.
std::string zero_store_image();

// One run of the simulator on the files now in the working directory: a fresh state, the
// console on /dev/null, a fixed clock and a budget of instructions; what the run writes to
// standard error goes to /dev/null. Afterwards every file the state holds is closed and the
// descriptors are checked.
void simulator_run_confined();

}  // namespace fuzz
