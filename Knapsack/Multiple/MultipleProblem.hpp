// SPDX-License-Identifier: MIT
// The multiple knapsack through the seam (Knapsack/Problem.hpp): multipleModel(), which reads
// and tells its layout.
#pragma once

#include "Knapsack/Problem.hpp"

namespace knapsack::multiple {

// The multiple knapsack's model.
Model multipleModel();

}  // namespace knapsack::multiple
