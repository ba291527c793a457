// SPDX-License-Identifier: MIT
// Multidimensional knapsack instances by Chu and Beasley's procedure ("A genetic algorithm for
// the multidimensional knapsack problem", 1998), seeded and reproducible, and their writer in
// the OR-Library layout of one problem.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "Knapsack/Multidimensional/MkpInstance.hpp"

namespace knapsack::mkp {

// n items, m constraints: weights uniform on 0 to 1000; capacity i the floor of `tightness`
// times constraint i's total weight; profit j the floor of item j's mean weight plus
// floor(500 u), u uniform on [0, 1). The same arguments give the same instance everywhere.
// Throws std::invalid_argument for n or m of 0, or a tightness outside (0, 1).
MkpInstance generateMkp(std::size_t n, std::size_t m, double tightness, std::uint64_t seed);

// "n m z", the profits, the m rows of weights and the capacities, z the best known value (0:
// unknown); readOrLibrary() reads it back.
void writeOrLibrary(std::ostream& out, const MkpInstance& instance,
                    std::optional<std::int64_t> bestKnown = std::nullopt);

}  // namespace knapsack::mkp
