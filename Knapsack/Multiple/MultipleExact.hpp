// SPDX-License-Identifier: MIT
// The multiple knapsack's exact solver, a bound-and-bound search after Pisinger's "An exact
// algorithm for large multiple knapsack problems" (1999): the bound of the surrogate
// relaxation (the capacities summed: a 0/1 knapsack, solved exactly by the 0/1 solver, each
// capacity first tightened to the largest load the weights can make in it), lower bounds by
// splitting the surrogate's selection into one subset sum per knapsack and filling what is left
// greedily, and a depth-first search that puts an item into the open knapsack or keeps it out
// of it, led by the lower bound's assignment. And the greedy assignment the other steps start
// from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Knapsack/Multiple/MultipleInstance.hpp"

namespace knapsack::multiple {

struct MultipleExactOptions {
   std::function<bool()> stopRequested;  // asked at every node and inside the 0/1 solver
   std::uint64_t maxWork = 0;            // items looked at and 0/1 states merged; 0: no limit
   std::size_t maxBytes = 0;             // the 0/1 solver's states; 0: its default
};

enum class MultipleExactEnd {
   Proved,   // the assignment is optimal: every node was settled
   Stopped,  // the stop rule or the work limit: the assignment and the bound stand
};

struct MultipleExactOutcome {
   Assignment assignment;  // the best found (at least the greedy one's profit)
   Profit profit = 0;
   Profit bound = 0;  // no assignment that fits has more profit (an integer bound, proved)
   MultipleExactEnd end = MultipleExactEnd::Stopped;
   bool memoryLimit = false;  // the 0/1 solver stopped at its memory limit somewhere (its
                              // bound stood, weaker)
   std::uint64_t nodes = 0;
   std::uint64_t work = 0;
};

// Solves `instance`, re-entrant. Under a work limit alone the answer depends only on the
// instance and the options.
MultipleExactOutcome solveMultipleExactly(const MultipleInstance& instance,
                                          const MultipleExactOptions& options = {});

// The greedy assignment: the items by decreasing ratio of profit to weight (in 128 bits), each
// into the fullest knapsack it still fits (best fit); items of no profit stay out.
Assignment greedyAssignment(const MultipleInstance& instance);

// The surrogate relaxation's bound alone: the 0/1 optimum of every item over the capacities'
// sum, each capacity tightened; the linear relaxation's floor when `stop` ends the 0/1 solver
// first (both integers no assignment beats).
Profit surrogateBound(const MultipleInstance& instance, const std::function<bool()>& stop = {});

}  // namespace knapsack::multiple
