// SPDX-License-Identifier: MIT
// The bounded solver's run: the exact solver's turn, the annealing's cycles, and the result.
#include "Knapsack/Bounded/BoundedSolver.hpp"

#include <algorithm>
#include <numeric>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/AnnealingCycles.hpp"
#include "Knapsack/Bounded/BoundedExact.hpp"
#include "Knapsack/Bounded/BoundedSearch.hpp"

namespace knapsack::bounded {

namespace {

using Neighbourhood = CopyNeighbourhood<kestrel::Xoshiro256>;
using Annealing =
    kestrel::SimulatedAnnealing<BoundedESolution, Evaluation, kestrel::GeometricCooling,
                                Neighbourhood, kestrel::Xoshiro256>;

// As many copies of each type as still fit, the types taken in `order`.
std::vector<Count> filled(const BoundedForm& form, const std::vector<std::size_t>& order) {
   std::vector<Count> counts(form.types.size(), 0);
   Weight room = form.capacity;
   for (std::size_t k : order) {
      const BoundedForm::Type& type = form.types[k];
      counts[k] = std::min(type.copies, room / type.weight);
      room -= counts[k] * type.weight;
   }
   return counts;
}

// The types by decreasing ratio of profit to weight, compared in 128 bits.
std::vector<std::size_t> byRatio(const BoundedForm& form) {
   std::vector<std::size_t> order(form.types.size());
   std::iota(order.begin(), order.end(), std::size_t{0});
   std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return Wide(form.types[a].profit) * form.types[b].weight >
             Wide(form.types[b].profit) * form.types[a].weight;
   });
   return order;
}

std::vector<Count> startOf(const BoundedForm& form, const SolverOptions& options) {
   if (options.start == Start::Empty) return std::vector<Count>(form.types.size(), 0);
   if (options.start != Start::Random) return filled(form, byRatio(form));
   std::vector<std::size_t> order(form.types.size());
   std::iota(order.begin(), order.end(), std::size_t{0});
   kestrel::Xoshiro256 random(options.seed);
   for (std::size_t k = order.size(); k > 1; --k)
      std::swap(order[k - 1], order[random.rand(static_cast<unsigned>(k))]);
   return filled(form, order);
}

// The largest profit below which every integer is a double: past it the annealing's evaluation
// cannot tell a target from the profits near it (2^61 - 100 and 2^61 are one double), and the
// evaluation, kept by adding each move's cost, drifts from the profit.
constexpr Profit exactInDouble = Profit{1} << 53;

// The annealing's cycles from `best` (reduced counts) on what is left of the budget, until the
// reduced profit reaches `target`; the best choice is left in `best`. Past 2^53 the annealing
// has no target: the choice held is compared with it in integers after every stage.
std::uint64_t anneal(const BoundedForm& form, BoundedChoice& best, Profit target,
                     const SolverOptions& options, double secondsLeft,
                     const std::function<bool()>& userStop, kestrel::AnnealingStop& reason) {
   kestrel::Xoshiro256 random(options.seed);
   Neighbourhood ns(form, coreTypes(form, options.coreRadius), random, options.coreShare);
   BoundedEvaluator evaluator;
   Annealing::Parameters parameters;
   parameters.startAcceptance = options.startAcceptance;
   parameters.endAcceptance = options.endAcceptance;
   parameters.restartShare = options.restartShare;
   const bool wide = target > exactInDouble;
   if (!wide) parameters.target = static_cast<double>(target);
   Annealing sa(evaluator, ns, random, parameters);
   HeldBest<BoundedESolution> held(best);
   if (wide) sa.addObserver(held);
   const auto reached = [&] { return wide && held.best.profit() >= target; };
   kestrel::StopCriteria<Evaluation> criteria(
       [&](const kestrel::op<Evaluation>&) { return userStop() || reached(); });
   BoundedESolution current(best, evaluator.evaluate(best));
   const std::uint64_t iterations =
       annealCycles(sa, current, criteria, options, secondsLeft, reached, reason);
   if (current.first.profit() > best.profit()) best = current.first;
   if (held.best.profit() > best.profit()) best = held.best;
   // Past 2^53 moves between choices one double apart look like ties, and the annealing may
   // never post a better one: the answer is at least the greedy choice's, in integers.
   if (wide) {
      BoundedChoice greedy(form, filled(form, byRatio(form)));
      if (greedy.profit() > best.profit()) best = std::move(greedy);
   }
   return iterations;
}

}  // namespace

BoundedResult solveBounded(const BoundedInstance& instance, const SolverOptions& options) {
   const kestrel::Timer clock(false);
   const auto userStop = [&] { return options.stopRequested && options.stopRequested(); };
   BoundedResult result;
   const BoundedForm form(instance);
   if (!form.feasible()) {
      result.counts.assign(instance.size(), 0);
      const Totals totals = totalsOf(instance, result.counts);
      result.profit = totals.profit;
      result.weight = totals.weight;
      result.stop = Stop::Infeasible;
      return result;
   }
   // The greedy start ranks every type, in O(n log n): 0.1 s at 10^6 types, past a budget of
   // 0.05 s. The exact solver's answer is at least its own greedy choice, made on the part of
   // the ranking it needs, so a run that starts with it takes that instead.
   const bool exactFirst = options.method != Method::Anneal;
   BoundedChoice best(form, exactFirst && options.start == Start::Greedy
                                ? std::vector<Count>(form.types.size(), 0)
                                : startOf(form, options));
   Profit bound = *martelloTothBound(instance);
   bool exactMemory = false;
   if (exactFirst) {
      const double until =
          options.method == Method::Exact ? options.timeLimit : options.timeLimit / 2;
      ExactOptions exact;
      exact.stopRequested = [&] { return (until > 0 && clock.inSecs() >= until) || userStop(); };
      if (options.iterations > 0) {
         exact.maxWork = static_cast<std::uint64_t>(options.exactWork *
                                                    static_cast<double>(options.iterations));
         exact.maxWork = std::max<std::uint64_t>(exact.maxWork, 1);
      }
      exact.maxBytes = options.exactMemory > 0 ? options.exactMemory : defaultExactMemory();
      const ExactOutcome outcome = solveExactly(instance, exact);
      result.exactSeconds = clock.inSecs();
      exactMemory = outcome.end == ExactEnd::Memory;
      bound = std::min(bound, *outcome.bound);
      BoundedChoice found(form, form.reduce(outcome.counts));
      if (found.profit() > best.profit()) best = found;
   }
   const Profit target = std::min(bound, options.knownOptimum.value_or(bound)) - form.baseProfit;
   std::optional<kestrel::AnnealingStop> reason;
   const bool budget = options.timeLimit > 0 || options.iterations > 0;
   // The annealing's set-up ranks the types for its core (O(n log n)): it is not begun once the
   // time is up.
   const bool timeLeft = options.timeLimit == 0 || clock.inSecs() < options.timeLimit;
   if (options.method != Method::Exact && budget && timeLeft && best.profit() < target &&
       !userStop() && !form.types.empty()) {
      const double left =
          options.timeLimit > 0 ? std::max(1e-3, options.timeLimit - clock.inSecs()) : 0;
      kestrel::AnnealingStop why = kestrel::AnnealingStop::TimeBudget;
      result.iterations = anneal(form, best, target, options, left, userStop, why);
      reason = why;
   }
   result.counts = form.expand(best.counts());
   const Totals totals = totalsOf(instance, result.counts);
   result.profit = totals.profit;
   result.weight = totals.weight;
   result.feasible = totals.weight <= instance.capacity();
   result.bound = bound;
   result.provenOptimal = result.feasible && result.profit >= bound;
   result.stop = stopOfRun(result.provenOptimal,
                           options.knownOptimum && result.profit >= *options.knownOptimum,
                           userStop(), exactMemory, options, reason);
   result.seconds = clock.inSecs();
   return result;
}

}  // namespace knapsack::bounded
