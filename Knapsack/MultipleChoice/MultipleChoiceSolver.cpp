// SPDX-License-Identifier: MIT
// The multiple-choice solver's run: the exact solver's turn, the annealing's cycles, the result.
#include "Knapsack/MultipleChoice/MultipleChoiceSolver.hpp"

#include <algorithm>
#include <numeric>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/AnnealingCycles.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceExact.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceSearch.hpp"

namespace knapsack::multiplechoice {

namespace {

using Neighbourhood = ClassNeighbourhood<kestrel::Xoshiro256>;
using Annealing =
    kestrel::SimulatedAnnealing<ChoiceESolution, Evaluation, kestrel::GeometricCooling,
                                Neighbourhood, kestrel::Xoshiro256>;

// The largest profit below which every integer is a double: past it the annealing's evaluation
// cannot tell a target from the profits near it, and the annealing runs without one.
constexpr Profit exactInDouble = Profit{1} << 53;

// The annealing's start when it runs alone.
std::vector<std::size_t> startOf(const ReducedForm& form, const Relaxation& lp,
                                 const SolverOptions& options) {
   if (options.start == Start::Greedy) return lp.at;
   std::vector<std::size_t> at(form.classes.size(), 0);  // each class's lightest item
   if (options.start == Start::Empty) return at;
   std::vector<std::size_t> order(form.classes.size());
   std::iota(order.begin(), order.end(), std::size_t{0});
   kestrel::Xoshiro256 random(options.seed);
   for (std::size_t k = order.size(); k > 1; --k)
      std::swap(order[k - 1], order[random.rand(static_cast<unsigned>(k))]);
   Weight room = form.capacity;
   for (std::size_t k : order) {
      const auto& items = form.classes[k];
      const std::size_t j = random.rand(static_cast<unsigned>(items.size()));
      if (items[j].weight <= room) {
         at[k] = j;
         room -= items[j].weight;
      }
   }
   return at;
}

// The annealing's cycles from `best` on what is left of the budget, until the profit reaches
// `target` (both in the form's values); the best choice is left in `best`.
std::uint64_t anneal(const ReducedForm& form, const Relaxation& lp, FormChoice& best, Profit target,
                     const SolverOptions& options, double secondsLeft,
                     const std::function<bool()>& userStop, kestrel::AnnealingStop& reason) {
   kestrel::Xoshiro256 random(options.seed);
   std::vector<std::size_t> core = rankedClasses(form, lp);
   core.resize(std::min(core.size(), 2 * options.coreRadius));
   Neighbourhood ns(form, std::move(core), random, options.coreShare);
   ChoiceEvaluator evaluator;
   Annealing::Parameters parameters;
   parameters.startAcceptance = options.startAcceptance;
   parameters.endAcceptance = options.endAcceptance;
   parameters.restartShare = options.restartShare;
   const bool wide = target > exactInDouble;
   if (!wide) parameters.target = static_cast<double>(target);
   Annealing sa(evaluator, ns, random, parameters);
   HeldBest<ChoiceESolution> held(best);
   sa.addObserver(held);
   const auto reached = [&] { return wide && held.best.profit() >= target; };
   kestrel::StopCriteria<Evaluation> criteria(
       [&](const kestrel::op<Evaluation>&) { return userStop() || reached(); });
   ChoiceESolution current(best, evaluator.evaluate(best));
   const std::uint64_t iterations =
       annealCycles(sa, current, criteria, options, secondsLeft, reached, reason);
   if (current.first.profit() > best.profit()) best = current.first;
   if (held.best.profit() > best.profit()) best = held.best;
   return iterations;
}

// Fills the choice of `at` and its totals.
void take(ChoiceResult& result, const MultipleChoiceInstance& instance, const ReducedForm& form,
          const std::vector<std::size_t>& at) {
   result.choice = form.original(at);
   const Totals totals = totalsOf(instance, result.choice);
   result.profit = totals.profit;
   result.weight = totals.weight;
   result.feasible = totals.weight <= instance.capacity();
}

// Where nothing fits: the lightest choice, which shows by how much (no bound).
ChoiceResult infeasible(const MultipleChoiceInstance& instance, const ReducedForm& form) {
   ChoiceResult result;
   take(result, instance, form, std::vector<std::size_t>(form.classes.size(), 0));
   result.stop = Stop::Infeasible;
   return result;
}

}  // namespace

ChoiceResult greedyChoice(const MultipleChoiceInstance& instance) {
   const ReducedForm form(instance);
   if (!form.feasible()) return infeasible(instance, form);
   ChoiceResult result;
   take(result, instance, form, relax(form, upperHulls(form)).at);
   result.stop = Stop::Greedy;
   return result;
}

ChoiceResult solveMultipleChoice(const MultipleChoiceInstance& instance,
                                 const SolverOptions& options) {
   const kestrel::Timer clock(false);
   const auto userStop = [&] { return options.stopRequested && options.stopRequested(); };
   const ReducedForm form(instance);
   if (!form.feasible()) {
      ChoiceResult result = infeasible(instance, form);
      result.seconds = clock.inSecs();
      return result;
   }
   const Relaxation lp = relax(form, upperHulls(form));
   const bool exactFirst = options.method != Method::Anneal;
   FormChoice best(form, exactFirst ? lp.at : startOf(form, lp, options));
   Profit bound = lp.bound(form.capacity);
   bool exactMemory = false;
   ChoiceResult result;
   if (exactFirst) {
      const double until =
          options.method == Method::Exact ? options.timeLimit : options.timeLimit / 2;
      ExactOptions exact;
      exact.stopRequested = [&] { return (until > 0 && clock.inSecs() >= until) || userStop(); };
      if (options.iterations > 0) {
         exact.maxWork = std::max<std::uint64_t>(
             1, static_cast<std::uint64_t>(options.exactWork *
                                           static_cast<double>(options.iterations)));
      }
      exact.maxBytes = options.exactMemory > 0 ? options.exactMemory : defaultExactMemory();
      const FormOutcome outcome = solveForm(form, lp, exact);
      result.exactSeconds = clock.inSecs();
      exactMemory = outcome.end == ExactEnd::Memory;
      bound = std::min(bound, outcome.bound);
      FormChoice found(form, outcome.at);
      if (found.profit() > best.profit()) best = found;
   }
   const Profit known =
       options.knownOptimum ? clampToInt64(Wide{*options.knownOptimum} - form.baseProfit) : bound;
   const Profit target = std::min(bound, known);
   std::optional<kestrel::AnnealingStop> reason;
   const bool budget = options.timeLimit > 0 || options.iterations > 0;
   const bool timeLeft = options.timeLimit == 0 || clock.inSecs() < options.timeLimit;
   const bool moves = std::any_of(form.classes.begin(), form.classes.end(),
                                  [](const auto& items) { return items.size() >= 2; });
   if (options.method != Method::Exact && budget && timeLeft && best.profit() < target &&
       !userStop() && moves) {
      const double left =
          options.timeLimit > 0 ? std::max(1e-3, options.timeLimit - clock.inSecs()) : 0;
      kestrel::AnnealingStop why = kestrel::AnnealingStop::TimeBudget;
      result.iterations = anneal(form, lp, best, target, options, left, userStop, why);
      reason = why;
   }
   take(result, instance, form, best.places());
   result.bound = bound + form.baseProfit;
   result.provenOptimal = result.feasible && result.profit >= *result.bound;
   result.stop = stopOfRun(result.provenOptimal,
                           options.knownOptimum && result.profit >= *options.knownOptimum,
                           userStop(), exactMemory, options, reason);
   result.seconds = clock.inSecs();
   return result;
}

}  // namespace knapsack::multiplechoice
