// SPDX-License-Identifier: MIT
// The multiple knapsack's run: the exact solver's turn, the annealing's cycles, the result.
#include "Knapsack/Multiple/MultipleSolver.hpp"

#include <algorithm>
#include <numeric>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/AnnealingCycles.hpp"
#include "Knapsack/Multiple/MultipleExact.hpp"
#include "Knapsack/Multiple/MultipleSearch.hpp"

namespace knapsack::multiple {

namespace {

using Neighbourhood = AssignNeighbourhood<kestrel::Xoshiro256>;
using Annealing =
    kestrel::SimulatedAnnealing<MultipleESolution, Evaluation, kestrel::GeometricCooling,
                                Neighbourhood, kestrel::Xoshiro256>;

// Each item of profit in a random order into the first knapsack it fits.
Assignment randomFill(const MultipleInstance& instance, std::uint32_t seed) {
   std::vector<std::size_t> order(instance.size());
   std::iota(order.begin(), order.end(), std::size_t{0});
   kestrel::Xoshiro256 random(seed);
   // A shuffle from the back: place k - 1 is settled by a swap with one of the first k places and
   // not touched again. With no items or one, nothing is drawn.
   for (std::size_t k = order.size(); k > 1; --k)
      std::swap(order[k - 1], order[random.rand(static_cast<unsigned>(k))]);
   // A working copy of the capacities, lowered as items go in, so the instance stays as it was.
   std::vector<Weight> left = instance.capacities();
   Assignment assignment(instance.size(), unpacked);
   for (std::size_t i : order) {
      // An item without profit stays unpacked, as it would take room from the later ones for no
      // gain.
      if (instance.profit(i) == 0) continue;
      // With room {5, 8}, an item of weight 6 goes into knapsack 1 and leaves {5, 2}. An item that
      // fits nowhere keeps `unpacked`.
      for (std::size_t k = 0; k < left.size(); ++k) {
         if (left[k] < instance.weight(i)) continue;
         left[k] -= instance.weight(i);
         assignment[i] = static_cast<std::int64_t>(k);
         break;
      }
   }
   return assignment;
}

Assignment startOf(const MultipleInstance& instance, const SolverOptions& options) {
   if (options.start == Start::Empty) return Assignment(instance.size(), unpacked);
   if (options.start == Start::Random) return randomFill(instance, options.seed);
   return greedyAssignment(instance);
}

// Past 2^53 the annealing's evaluation cannot tell a target from the profits near it: the run
// then has no target, and the assignment held is compared with it in integers.
constexpr Profit exactInDouble = Profit{1} << 53;

// The annealing's cycles from `best` on what is left of the budget, until the profit reaches
// `target`; the best assignment is left in `best`.
std::uint64_t anneal(const MultipleInstance& instance, PackedItems& best, Profit target,
                     const SolverOptions& options, double secondsLeft,
                     const std::function<bool()>& userStop, kestrel::AnnealingStop& reason) {
   kestrel::Xoshiro256 random(options.seed);
   Neighbourhood ns(instance, random);
   MultipleEvaluator evaluator;
   Annealing::Parameters parameters;
   parameters.startAcceptance = options.startAcceptance;
   parameters.endAcceptance = options.endAcceptance;
   parameters.restartShare = options.restartShare;
   // A target of 2^53 + 1 would round to 2^53 as a double and could end the run one short. When
   // wide, the parameter keeps its default and `reached` alone compares, in integers.
   const bool wide = target > exactInDouble;
   if (!wide) parameters.target = static_cast<double>(target);
   Annealing sa(evaluator, ns, random, parameters);
   // Starts from `best` and observes the annealing, so it must be attached before the cycles run:
   // `reached` reads its profit, not that of the current solution.
   HeldBest<MultipleESolution> held(best);
   sa.addObserver(held);
   const auto reached = [&] { return held.best.profit() >= target; };
   kestrel::StopCriteria<Evaluation> criteria(
       [&](const kestrel::op<Evaluation>&) { return userStop() || reached(); });
   MultipleESolution current(best, evaluator.evaluate(best));
   const std::uint64_t iterations =
       annealCycles(sa, current, criteria, options, secondsLeft, reached, reason);
   // Only a strictly greater profit replaces `best`, so a run that gains nothing hands back the
   // assignment it was given.
   if (current.first.profit() > best.profit()) best = current.first;
   if (held.best.profit() > best.profit()) best = held.best;
   return iterations;
}

}  // namespace

MultipleResult solveMultiple(const MultipleInstance& instance, const SolverOptions& options) {
   const kestrel::Timer clock(false);
   const auto userStop = [&] { return options.stopRequested && options.stopRequested(); };
   MultipleResult result;
   // Prove and Exact both take this path. `options.start` is read only when the annealing runs
   // alone.
   const bool exactFirst = options.method != Method::Anneal;
   PackedItems best(instance, exactFirst ? greedyAssignment(instance) : startOf(instance, options));
   Profit bound = 0;
   bool exactMemory = false;
   // Under Prove a limit of 10 s gives the exact solver 5. Under Anneal the same half caps the
   // surrogate bound. A limit of 0 leaves `until` at 0, which turns the clock test off.
   const double until = options.method == Method::Exact ? options.timeLimit : options.timeLimit / 2;
   const auto exactStop = [&] { return (until > 0 && clock.inSecs() >= until) || userStop(); };
   if (exactFirst) {
      MultipleExactOptions exact;
      exact.stopRequested = exactStop;
      if (options.iterations > 0) {
         // The product is truncated, then raised to at least 1: 0.001 units for 500 iterations
         // make 0.5, cut to 0, so 1.
         exact.maxWork = std::max<std::uint64_t>(
             1, static_cast<std::uint64_t>(options.exactWork *
                                           static_cast<double>(options.iterations)));
      }
      exact.maxBytes = options.exactMemory > 0 ? options.exactMemory : defaultExactMemory();
      const MultipleExactOutcome outcome = solveMultipleExactly(instance, exact);
      result.exactSeconds = clock.inSecs();
      // Reaching the memory limit counts only when the proof was not completed.
      exactMemory = outcome.memoryLimit && outcome.end != MultipleExactEnd::Proved;
      bound = outcome.bound;
      PackedItems found(instance, outcome.assignment);
      if (found.profit() > best.profit()) best = std::move(found);
   } else {
      bound = surrogateBound(instance, exactStop);
   }
   // With a bound of 100 and a known optimum of 97, the annealing may stop at 97; with none known,
   // it aims at the bound.
   const Profit target = std::min(bound, options.knownOptimum.value_or(bound));
   std::optional<kestrel::AnnealingStop> reason;
   // The annealing needs a limit of time or iterations to end by, since the target may never be
   // reached.
   const bool budget = options.timeLimit > 0 || options.iterations > 0;
   const bool timeLeft = options.timeLimit == 0 || clock.inSecs() < options.timeLimit;
   if (options.method != Method::Exact && budget && timeLeft && best.profit() < target &&
       !userStop() && instance.size() > 0) {
      // The clock has moved on since `timeLeft` was taken, so the difference may be zero or less.
      // The floor keeps it positive, as 0 here means no time limit.
      const double left =
          options.timeLimit > 0 ? std::max(1e-3, options.timeLimit - clock.inSecs()) : 0;
      kestrel::AnnealingStop why = kestrel::AnnealingStop::TimeBudget;
      result.iterations = anneal(instance, best, target, options, left, userStop, why);
      // Set only when the annealing ran; otherwise `reason` stays empty for stopOfRun().
      reason = why;
   }
   result.assignment = best.assignment();
   result.packing = packingOf(instance, result.assignment);
   result.bound = std::max(bound, result.packing.profit);
   // The proof may also come from the annealing reaching the bound the exact solver left. Meeting
   // `knownOptimum` below that bound ends the search but proves nothing here.
   result.provenOptimal = result.packing.fits && result.packing.profit >= bound;
   result.stop = stopOfRun(result.provenOptimal,
                           options.knownOptimum && result.packing.profit >= *options.knownOptimum,
                           userStop(), exactMemory, options, reason);
   result.seconds = clock.inSecs();
   return result;
}

}  // namespace knapsack::multiple
