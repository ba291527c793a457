// SPDX-License-Identifier: MIT
// solveMultipleChoice(), the multiple-choice knapsack's solver under the common SolverOptions:
// the exact solver first, then (when it has not proved its answer) the annealing that changes
// one class's item, from the best choice so far; and its answer, with each class's item.
#pragma once

#include <cstdint>
#include <optional>

#include "Knapsack/MultipleChoice/MultipleChoiceInstance.hpp"
#include "Knapsack/Solver.hpp"  // SolverOptions, Method, Start
#include "Knapsack/Stop.hpp"

namespace knapsack::multiplechoice {

struct ChoiceResult {
   Choice choice;  // each class's item; the lightest choice when nothing fits
   Profit profit = 0;
   Weight weight = 0;
   bool feasible = false;  // the choice fits the capacity
   std::uint64_t iterations = 0;
   double seconds = 0;
   Stop stop = Stop::Time;  // Time, Iterations, Optimum, Target, Interrupted, Memory, Infeasible
   std::optional<Profit> bound;  // no choice that fits profits more; none: nothing fits. The
                                 // exact solver's when it ran, else the relaxation's floor.
   bool provenOptimal = false;   // it fits and its profit reaches `bound`
   double exactSeconds = 0;      // spent by the exact solver
};

// The relaxation's choice: each class at its point of the linear relaxation, the break class
// at the lighter end of its step; it fits. Stop Greedy, or Infeasible (the lightest choice,
// which does not fit) when nothing fits.
ChoiceResult greedyChoice(const MultipleChoiceInstance& instance);

// One run, re-entrant (it reads the instance only). The options it reads: method (Prove: the
// exact solver on the first half of a time budget, or on exactWork states per iteration of an
// iteration budget, then the annealing on the rest unless proved; Exact: the exact solver on
// the whole budget; Anneal: the annealing alone), timeLimit, iterations, exactWork, exactMemory
// (0: defaultExactMemory()), seed, start (the annealing's start when it runs alone: Greedy, the
// relaxation's choice; Empty, each class's lightest item; Random, the lightest items changed for
// random ones that fit, class by class in a random order), cycles, coreRadius, coreShare,
// restartShare, startAcceptance, endAcceptance, knownOptimum, stopRequested. Under an
// iteration budget alone the result depends only on the instance and the options.
ChoiceResult solveMultipleChoice(const MultipleChoiceInstance& instance,
                                 const SolverOptions& options);

}  // namespace knapsack::multiplechoice
