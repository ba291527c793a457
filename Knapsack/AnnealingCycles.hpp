// SPDX-License-Identifier: MIT
// annealCycles(): the cycles of a model's annealing on what is left of a run's budget, shared by
// the models whose annealing runs after their exact solver's turn (bounded, multiple-choice,
// multiple).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/Timer.hpp"
#include "Knapsack/Solver.hpp"

namespace knapsack {

// Runs `sa` from `current` in options.cycles cycles, each from the best of the one before: the
// moves of options.iterations, or the `secondsLeft` (0: none), split evenly between them (the
// last takes what the others left). It ends early on the annealing's target, a stop asked
// through `criteria`, or `reached()`. `current` is left at the best solution, `reason` at the
// last cycle's stop; returns the moves made.
template <class Annealing, class ESolution, class Criteria>
std::uint64_t annealCycles(Annealing& sa, ESolution& current, Criteria& criteria,
                           const SolverOptions& options, double secondsLeft,
                           const std::function<bool()>& reached, kestrel::AnnealingStop& reason) {
   const kestrel::Timer clock(false);
   std::uint64_t iterations = 0;
   const int cycles = std::max(1, options.cycles);
   for (int cycle = 0; cycle < cycles; ++cycle) {
      if (options.iterations > 0) {
         criteria.maxEvCount = cycle == cycles - 1
                                   ? options.iterations - iterations
                                   : options.iterations / static_cast<std::uint64_t>(cycles);
         if (criteria.maxEvCount == 0) continue;  // 0 would mean no limit
      }
      if (secondsLeft > 0) {
         const double left = secondsLeft - clock.inSecs();
         if (left <= 0) break;
         criteria.timelimit = std::max(1e-3, left / (cycles - cycle));
      }
      sa.search(current, criteria);
      current = *sa.best;
      iterations += sa.getIterations();
      reason = sa.getStopReason();
      if (reason == kestrel::AnnealingStop::Target || reason == kestrel::AnnealingStop::Requested ||
          reached())
         break;
   }
   return iterations;
}

}  // namespace knapsack
