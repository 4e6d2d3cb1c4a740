// The instruction budget of the fuzz targets' plotter.
#pragma once

namespace fuzz {

// The next run ends with FATAL_EXCEPTION once it has executed about `thousands` × 1000
// instructions.
void instruction_budget_set(int thousands);

}  // namespace fuzz
