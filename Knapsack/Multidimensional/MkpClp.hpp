// SPDX-License-Identifier: MIT
// The multidimensional knapsack's linear relaxation as a COIN-OR CLP model, for the pieces that
// solve it (MkpLp, MkpBranchAndBound); not part of the library's interface.
#pragma once

#include <coin/ClpSimplex.hpp>

#include "Knapsack/Multidimensional/MkpInstance.hpp"

namespace knapsack::mkp {

// Loads into `model` the relaxation of `instance`: maximise the profit of items in [0, 1]
// within every capacity; silent.
void loadRelaxation(ClpSimplex& model, const MkpInstance& instance);

}  // namespace knapsack::mkp
