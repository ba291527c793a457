// SPDX-License-Identifier: MIT
// A depth-first branch and bound for the multidimensional knapsack, bounded by the linear
// relaxation (COIN-OR's CLP, warm-started from node to node): it proves small instances, and
// its integral nodes improve the incumbent on the way.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Knapsack/Multidimensional/MkpInstance.hpp"

namespace knapsack::mkp {

struct BranchAndBoundResult {
   bool proved = false;          // every node was settled: `selection` is optimal
   std::vector<bool> selection;  // the best selection found (the incumbent given, or better)
   std::int64_t profit = 0;
   std::uint64_t nodes = 0;
};

// Searches from `incumbent` (a selection that fits, with its profit), pruning every node whose
// relaxation's floor does not beat the best profit known: its own, or `shared` when another
// search (the annealing) posts a better one there. It stops, unproved, when `stop` says so
// (asked at every node). The nodes branch on the most fractional item, its 1 side first.
BranchAndBoundResult branchAndBound(const MkpInstance& instance, std::vector<bool> incumbent,
                                    const std::atomic<std::int64_t>* shared,
                                    const std::function<bool()>& stop);

}  // namespace knapsack::mkp
