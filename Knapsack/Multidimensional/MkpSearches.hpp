// SPDX-License-Identifier: MIT
// The framework's searches beyond the annealing on the multidimensional knapsack.
#pragma once
