// SPDX-License-Identifier: MIT
// The searches beyond the annealing on the 0/1 knapsack's standard form: the start, the
// search of the method with its knobs, the stages passed on to the caller, and the answer.
#include "Knapsack/ZeroOne/Searches/ZeroOneSearches.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Kestrel/Heuristics/IteratedLocalSearch/IteratedLocalSearch.hpp"
#include "Kestrel/Heuristics/LateAcceptance/LateAcceptance.hpp"
#include "Kestrel/Heuristics/ParallelTempering/ParallelTempering.hpp"
#include "Kestrel/Heuristics/TabuSearch/TabuSearch.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/SearchStop.hpp"
#include "Knapsack/Value.hpp"
#include "Knapsack/ZeroOne/Annealing/Constructives.hpp"
#include "Knapsack/ZeroOne/Annealing/CoreNeighbourhood.hpp"
#include "Knapsack/ZeroOne/Annealing/Evaluator.hpp"
#include "Knapsack/ZeroOne/DantzigBound.hpp"
#include "Knapsack/ZeroOne/SolverRuns.hpp"

namespace knapsack {

namespace {

using Random = kestrel::Xoshiro256;
using Moves = CoreNeighbourhood<Random>;

// Past 2^53 a double cannot tell a target from the profits near it: the profit held is then
// compared with it in integers.
constexpr std::int64_t exactInDouble = std::int64_t{1} << 53;

// A move's attribute for the tabu list: the item a flip moves, or the pair a swap exchanges
// (in either direction), so that a move made is neither undone nor made again within the
// tenure.
struct MoveAttribute {
   std::uint64_t operator()(const kestrel::Move<ESolution>& m, const ESolution& /*se*/) const {
      const auto& move = static_cast<const KnapsackMove&>(m);  // the neighbourhood's only kind
      if (move.getKind() == KnapsackMove::Kind::Flip) return move.getFirst();
      const std::uint64_t low = std::min(move.getFirst(), move.getSecond());
      const std::uint64_t high = std::max(move.getFirst(), move.getSecond());
      return ((low + 1) << 32) | high;  // above every flip's
   }
};

// Passes the search's blocks on as stages, in the original instance's values, and keeps the
// best selection that fits, compared in integers (the search compares doubles).
class Relay final : public kestrel::SearchObserver<ESolution> {
public:
   Relay(const SolverOptions& options, const kestrel::Timer& clock, std::int64_t base,
         std::int64_t capacity)
       : options(options), clock(clock), base(base), capacity(capacity) {}

   void started(const ESolution& initial) override { newBest(initial, 0); }

   void newBest(const ESolution& best, std::uint64_t /*iteration*/) override {
      if (best.first.weight() > capacity) return;
      if (!bestPacked.empty() && best.first.profit() <= bestProfit) return;
      bestProfit = best.first.profit();
      bestPacked = best.first.packed();
   }

   void blockEnded(const kestrel::SearchReport& report) override {
      if (!options.onStage) return;
      Progress p;
      p.stage = report.block;
      p.iterations = report.iterations;
      p.seconds = clock.inSecs();
      p.temperature = temperature ? temperature() : 0;
      p.acceptance = report.acceptance;
      p.current = report.current + static_cast<double>(base);
      if (!bestPacked.empty()) p.best = bestProfit + base;
      options.onStage(p);
   }

   bool holds() const { return !bestPacked.empty(); }

   const SolverOptions& options;
   const kestrel::Timer& clock;
   std::int64_t base;      // the standard form's profit outside its items
   std::int64_t capacity;  // of the standard form
   std::int64_t bestProfit = 0;
   std::vector<bool> bestPacked;         // of the standard form; empty before one fits
   std::function<double()> temperature;  // the coldest, for parallel tempering's stages
};

// `s` made to fit: packed items unpacked from the last rank up until it fits, then unpacked
// ones packed in rank order wherever they fit.
Solution repaired(const Instance& standard, const Core& core, Solution s) {
   for (auto item = core.order.rbegin();
        item != core.order.rend() && s.weight() > standard.capacity(); ++item) {
      if (s.isPacked(*item)) s.flip(standard, *item);
   }
   for (const std::uint32_t item : core.order) {
      if (!s.isPacked(item) && s.weight() + standard.weight(item) <= standard.capacity()) {
         s.flip(standard, item);
      }
   }
   return s;
}

// One run on a prepared instance whose standard form has a selection that fits and items that
// do not all fit.
class SearchRun {
public:
   SearchRun(const PreparedInstance& prepared, const SolverOptions& options,
             const kestrel::Timer& clock)
       : options(options),
         clock(clock),
         instance(prepared.original()),
         form(prepared.form()),
         standard(form.reduced()),
         core(prepared.core()),
         rg(options.seed),
         // The annealing's feasible cycles' regime.
         evaluator(standard, {static_cast<double>(penaltyPerUnit), true}),
         moves(evaluator, core, rg, options.coreShare, options.swapShare),
         floor(dantzigStandard(standard, core).floor),
         relay(options, clock, form.baseProfit(), standard.capacity()) {
      target = options.knownOptimum ? *options.knownOptimum - form.baseProfit() : floor;
      if (target <= exactInDouble) searchTarget = static_cast<double>(target);
   }

   SolverResult run();

private:
   Solution start();
   Stop search();
   template <class S>
   Stop searchWith(S& s, const kestrel::StopCriteria<Evaluation>& stop);
   bool stopRequested() const { return options.stopRequested && options.stopRequested(); }
   bool reached(const Solution& s) const {
      return s.weight() <= standard.capacity() && s.profit() >= target;
   }
   // Whether the best selection held reaches the target, in integers.
   bool heldTarget() const { return relay.holds() && relay.bestProfit >= target; }

   const SolverOptions& options;
   const kestrel::Timer& clock;
   const Instance& instance;
   const StandardForm& form;
   const Instance& standard;
   const Core& core;
   Random rg;
   KnapsackEvaluator evaluator;
   Moves moves;
   std::int64_t floor;   // of the Dantzig bound, in the standard form's profits
   std::int64_t target;  // likewise: the floor, or the known optimum
   kestrel::op<double> searchTarget;
   Relay relay;
   ESolution best;
   std::uint64_t iterations = 0;
};

Solution SearchRun::start() {
   if (options.start == Start::Random)
      return *RandomStart<Random>(standard, rg).generateSolution(0);
   if (options.start == Start::Empty) return *EmptyStart(standard).generateSolution(0);
   return *GreedyStart(standard, core).generateSolution(0);
}

// The search of the method with its knobs, from `best`; why it ended.
Stop SearchRun::search() {
   kestrel::StopCriteria<Evaluation> stop(
       [this](const kestrel::op<Evaluation>&) { return stopRequested() || heldTarget(); });
   stop.maxEvCount = options.iterations;
   if (options.timeLimit > 0) {
      stop.timelimit = options.timeLimit - clock.inSecs();
      if (stop.timelimit <= 0) return Stop::Time;
   }
   switch (options.method) {
      case Method::LateAcceptance: {
         using Search =
             kestrel::LateAcceptance<ESolution, Evaluation, kestrel::LateAcceptanceHistory, Moves>;
         typename Search::Parameters p;
         p.historyLength = options.historyLength;
         p.target = searchTarget;
         Search s(evaluator, moves, p);
         return searchWith(s, stop);
      }
      case Method::Tabu: {
         using Search = kestrel::TabuSearch<ESolution, Evaluation, MoveAttribute, Moves>;
         typename Search::Parameters p;
         p.tenure = options.tabuTenure;
         p.sampleSize = options.tabuSample;
         p.target = searchTarget;
         Search s(evaluator, moves, MoveAttribute{}, p);
         return searchWith(s, stop);
      }
      case Method::IteratedLocalSearch: {
         using Search = kestrel::IteratedLocalSearch<ESolution, Evaluation, kestrel::AcceptBetter,
                                                     Moves, Moves, Random>;
         typename Search::Parameters p;
         p.strength = options.perturbation;
         p.target = searchTarget;
         Search s(evaluator, moves, moves, rg, p);
         return searchWith(s, stop);
      }
      case Method::ParallelTempering: {
         using Search = kestrel::ParallelTempering<ESolution, Evaluation, Moves, Random>;
         typename Search::Parameters p;
         p.replicas = options.replicas;
         p.threads = std::max(1u, options.searchThreads);
         p.seed = options.seed;
         // An exchange hands a replica a solution its neighbourhood rebuilds its lists for, in
         // O(n): rounds of at least n moves keep that a small share of the run.
         p.exchangeEvery = std::max<std::uint64_t>(1000, standard.size());
         p.target = searchTarget;
         const KnapsackEvaluator& priced = evaluator;
         const Core& ranked = core;
         const double coreShare = options.coreShare, swapShare = options.swapShare;
         Search s(
             evaluator,
             [&priced, &ranked, coreShare, swapShare](Random& random, std::size_t) {
                return std::make_unique<Moves>(priced, ranked, random, coreShare, swapShare);
             },
             p);
         relay.temperature = [&s] {
            return s.getTemperatures().empty() ? 0.0 : s.getTemperatures().front();
         };
         return searchWith(s, stop);
      }
      case Method::Prove:
      case Method::Anneal:
      case Method::Exact:
         break;
   }
   throw std::invalid_argument("searchAlone: the method is not a search alone");
}

template <class S>
Stop SearchRun::searchWith(S& s, const kestrel::StopCriteria<Evaluation>& stop) {
   s.addObserver(relay);
   s.search(best, stop);
   iterations = s.getIterations();
   best = *s.best;
   relay.temperature = nullptr;  // the search it read is gone
   if (heldTarget()) return Stop::Optimum;
   return stopOfSearch(s.getStopReason(), Stop::Optimum);
}

SolverResult SearchRun::run() {
   best = ESolution(start(), Evaluation());
   best.second = evaluator.evaluate(best.first);
   relay.started(best);
   const Stop stop = reached(best.first) ? Stop::Optimum : search();
   if (relay.holds() &&
       (best.first.weight() > standard.capacity() || relay.bestProfit > best.first.profit())) {
      best.first = makeSolution(standard, relay.bestPacked);
   }
   // A random start the search could not bring within the capacity.
   if (best.first.weight() > standard.capacity()) best.first = repaired(standard, core, best.first);
   // Past 2^53 moves between selections one double apart look like ties: the answer is at
   // least the greedy selection's, in integers.
   if (floor > exactInDouble) {
      Solution greedy = *GreedyStart(standard, core).generateSolution(0);
      if (greedy.profit() > best.first.profit()) best.first = std::move(greedy);
   }
   SolverResult result;
   result.select(instance, form.expand(best.first.packed()));
   result.iterations = iterations;
   result.stop = stop;
   result.bound = floor + form.baseProfit();
   result.provenOptimal = result.feasible && result.profit >= *result.bound;
   if (result.provenOptimal) {
      result.stop = Stop::Optimum;
   } else if (result.stop == Stop::Optimum) {
      result.stop = Stop::Target;  // the known optimum it was given: a claim, not a proof
   }
   return result;
}

// Whether the standard form leaves nothing to search: no items, all of them fit, or none does.
bool nothingToSearch(const PreparedInstance& prepared) {
   const Instance& standard = prepared.standard();
   return standard.size() == 0 || standard.capacity() < 0 ||
          prepared.core().breakRank == standard.size();
}

}  // namespace

SolverResult searchAlone(const PreparedInstance& prepared, const SolverOptions& options) {
   if (!isSearchAlone(options.method)) {
      throw std::invalid_argument("searchAlone: the method is not a search alone");
   }
   const kestrel::Timer clock(false);
   SolverResult result;
   if (nothingToSearch(prepared)) {
      // The annealing's answer without a search, which one iteration gives at once.
      SolverOptions quick = options;
      quick.method = Method::Anneal;
      quick.iterations = 1;
      quick.timeLimit = 0;
      result = anneal(prepared, quick, nullptr);
      result.iterations = 0;
   } else {
      result = SearchRun(prepared, options, clock).run();
   }
   result.seconds = clock.inSecs();
   return result;
}

}  // namespace knapsack
