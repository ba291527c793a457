// SPDX-License-Identifier: MIT
// solveMultiple(), the multiple knapsack's run under the common SolverOptions: the exact solver
// first, then (when it has not proved its answer) the annealing on moves between the knapsacks
// from the best assignment so far; and MultipleResult, its answer.
#pragma once

#include <cstdint>
#include <optional>

#include "Knapsack/Multiple/MultipleInstance.hpp"
#include "Knapsack/Solver.hpp"  // SolverOptions, Method, Start
#include "Knapsack/Stop.hpp"

namespace knapsack::multiple {

struct MultipleResult {
   Assignment assignment;  // the knapsack of each item, or `unpacked`
   Packing packing;        // its profit and loads (it always fits)
   std::uint64_t iterations = 0;
   double seconds = 0;
   double exactSeconds = 0;     // spent by the exact solver
   Stop stop = Stop::Time;      // Time, Iterations, Optimum, Target, Interrupted or Memory
   Profit bound = 0;            // no assignment that fits has more profit: the exact solver's
                                // when it ran, else the surrogate relaxation's
   bool provenOptimal = false;  // its profit reaches `bound`
};

// One run, re-entrant (it reads the instance only). The options it reads: method (Prove: the
// exact solver on the first half of a time budget, or on exactWork units per iteration of an
// iteration budget, then the annealing on the rest unless proved; Exact: the exact solver on
// the whole budget; Anneal: the annealing alone, its bound the surrogate relaxation's), timeLimit,
// iterations, exactWork, exactMemory (0: defaultExactMemory()), seed, start (the annealing's
// start when it runs alone: Greedy, Empty, or Random: a first fit in a random order), cycles,
// restartShare, startAcceptance, endAcceptance, knownOptimum, stopRequested. Under an iteration
// budget alone the result depends only on the instance and the options.
MultipleResult solveMultiple(const MultipleInstance& instance, const SolverOptions& options);

}  // namespace knapsack::multiple
