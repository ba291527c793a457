// SPDX-License-Identifier: MIT
// What the models whose annealing runs after their exact solver's turn (bounded,
// multiple-choice, multiple) share of a run: the best solution the annealing has held
// (HeldBest), its cycles on what is left of the budget (annealCycles()), and why the run ended
// (stopOfRun()).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/Timer.hpp"
#include "Knapsack/Solver.hpp"

namespace knapsack {

// Keeps the most profitable solution the annealing has held, compared in integers (the moves of
// these models keep every solution within the capacities): past 2^53 the annealing's doubles
// may tie two profits, and its own best is not always the most profitable.
template <class ESolution>
class HeldBest : public kestrel::AnnealingObserver<ESolution> {
public:
   using Solution = typename ESolution::first_type;
   explicit HeldBest(const Solution& start) : best(start) {}

   void started(const ESolution& initial, double, double) override { newBest(initial, 0, 0); }
   void newBest(const ESolution& se, std::uint64_t, double) override {
      if (se.first.profit() > best.profit()) best = se.first;
   }

   Solution best;
};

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

// Why a run ended, as its result says: a proof, the known optimum reached, a stop asked, the
// exact solver's memory when it ran alone, else the budget (`reason`: the annealing's last
// cycle's stop, none when it did not run).
inline Stop stopOfRun(bool proved, bool targetReached, bool interrupted, bool exactMemory,
                      const SolverOptions& options, std::optional<kestrel::AnnealingStop> reason) {
   if (proved) return Stop::Optimum;
   if (targetReached) return Stop::Target;
   if (interrupted) return Stop::Interrupted;
   if (exactMemory && options.method == Method::Exact) return Stop::Memory;
   if (reason == kestrel::AnnealingStop::TimeBudget ||
       (options.timeLimit > 0 && options.iterations == 0))
      return Stop::Time;
   return options.iterations > 0 ? Stop::Iterations : Stop::Time;
}

}  // namespace knapsack
