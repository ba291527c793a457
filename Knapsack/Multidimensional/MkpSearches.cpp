// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpSearches.hpp"

#include <algorithm>
#include <cassert>
#include <functional>
#include <numeric>
#include <stdexcept>

#include "Kestrel/Heuristics/IteratedLocalSearch/IteratedLocalSearch.hpp"
#include "Kestrel/Heuristics/LateAcceptance/LateAcceptance.hpp"
#include "Kestrel/Heuristics/ParallelTempering/ParallelTempering.hpp"
#include "Kestrel/Heuristics/TabuSearch/TabuSearch.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/Multidimensional/MkpDualBound.hpp"
#include "Knapsack/Multidimensional/MkpSolver.hpp"
#include "Knapsack/SearchStop.hpp"
#include "Knapsack/Wide.hpp"

namespace knapsack::mkp {

FittingSelection::FittingSelection(const MkpInstance& instance, const std::vector<bool>& packed,
                                   const DropOrder& order)
    : bits(packed.begin(), packed.end()),
      loads_(loadsOf(instance, packed)),
      order(&order),
      byRank((instance.size() + 63) / 64, 0) {
   assert(fits(instance, loads_));
   for (std::size_t j = 0; j < packed.size(); ++j) {
      if (!packed[j]) continue;
      profit_ += instance.profit(j);
      const std::uint32_t r = order.rank[j];
      byRank[r / 64] |= std::uint64_t{1} << (r % 64);
   }
}

bool FittingSelection::fitsWith(const MkpInstance& instance, std::size_t in,
                                const std::size_t* out) const {
   const Weight* add = instance.column(in);
   const Weight* remove = out ? instance.column(*out) : nullptr;
   for (std::size_t i = 0; i < loads_.size(); ++i) {
      // Loads and weights are within capacities that fit in 64 bits: no sum overflows.
      const Weight load = loads_[i] + add[i] - (remove ? remove[i] : 0);
      if (load > instance.capacity(i)) return false;
   }
   return true;
}

void FittingSelection::flip(const MkpInstance& instance, std::size_t j) {
   const Weight* w = instance.column(j);
   const Weight sign = bits[j] ? -1 : 1;
   for (std::size_t i = 0; i < loads_.size(); ++i) loads_[i] += sign * w[i];
   profit_ += sign * instance.profit(j);
   bits[j] ^= 1;
   const std::uint32_t r = order->rank[j];
   byRank[r / 64] ^= std::uint64_t{1} << (r % 64);
}

bool FittingMove::canBeApplied(const FittingESolution& se) {
   const FittingSelection& s = se.first;
   switch (kind) {
      case Kind::Flip:
         return s.isPacked(first) || s.fitsWith(*instance, first, nullptr);
      case Kind::Swap:
         return s.isPacked(first) && !s.isPacked(second) && s.fitsWith(*instance, second, &first);
      case Kind::Add:
         return !s.isPacked(first) && dropsFor(s);
   }
   return false;
}

bool FittingMove::dropsFor(const FittingSelection& s) {
   const std::size_t m = instance->constraints();
   over.assign(s.loads().begin(), s.loads().end());
   const Weight* add = instance->column(first);
   std::size_t exceeded = 0;  // constraints still over their capacity
   for (std::size_t i = 0; i < m; ++i) {
      over[i] += add[i] - instance->capacity(i);
      exceeded += over[i] > 0;
   }
   dropped.clear();
   lost = 0;
   // The packed items by drop rank, a word of bits at a time: most items are passed over.
   const std::vector<std::uint64_t>& packed = s.packedByRank();
   const std::vector<std::size_t>& order = s.dropOrder().items;
   for (std::size_t word = 0; word < packed.size() && exceeded > 0; ++word) {
      for (std::uint64_t bits = packed[word]; bits != 0 && exceeded > 0; bits &= bits - 1) {
         const std::size_t j = order[word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
         const Weight* w = instance->column(j);
         exceeded = 0;
         for (std::size_t i = 0; i < m; ++i) {
            over[i] -= w[i];
            exceeded += over[i] > 0;
         }
         dropped.push_back(j);
         lost += instance->profit(j);
      }
   }
   return exceeded == 0;
}

kestrel::uptr<kestrel::Move<FittingESolution>> FittingMove::apply(FittingESolution& se) {
   FittingSelection& s = se.first;
   s.flip(*instance, first);
   if (kind == Kind::Swap) s.flip(*instance, second);
   if (kind == Kind::Add) {
      for (std::size_t j : dropped) s.flip(*instance, j);
   }
   return nullptr;
}

kestrel::op<SearchEvaluation> FittingMove::cost(const FittingESolution& se,
                                                bool /*allowEstimated*/) {
   const FittingSelection& s = se.first;
   Profit change = 0;
   switch (kind) {
      case Kind::Flip:
         change = s.isPacked(first) ? -instance->profit(first) : instance->profit(first);
         break;
      case Kind::Swap:
         change = instance->profit(second) - instance->profit(first);
         break;
      case Kind::Add:
         change = instance->profit(first) - lost;
         break;
   }
   return SearchEvaluation(static_cast<double>(change));
}

bool FittingMove::operator==(const kestrel::Move<FittingESolution>& m) {
   const auto* other = dynamic_cast<const FittingMove*>(&m);
   return other && other->kind == kind && other->first == first &&
          (kind != Kind::Swap || other->second == second);
}

std::string FittingMove::toString() const {
   switch (kind) {
      case Kind::Flip:
         return "flip " + std::to_string(first);
      case Kind::Swap:
         return "swap " + std::to_string(first) + " " + std::to_string(second);
      case Kind::Add:
         return "add " + std::to_string(first);
   }
   return "";
}

namespace {

using Random = kestrel::Xoshiro256;
using Moves = FittingNeighbourhood<Random>;

constexpr std::int64_t exactInDouble = std::int64_t{1} << 53;

// A move's attribute for the tabu list: the item a flip or an add moves first, or the pair a
// swap exchanges (in either direction).
struct MoveAttribute {
   std::uint64_t operator()(const kestrel::Move<FittingESolution>& m,
                            const FittingESolution& /*se*/) const {
      const auto& move = static_cast<const FittingMove&>(m);  // the neighbourhood's only kind
      if (move.getKind() != FittingMove::Kind::Swap) return move.getFirst();
      const std::uint64_t low = std::min(move.getFirst(), move.getSecond());
      const std::uint64_t high = std::max(move.getFirst(), move.getSecond());
      return ((low + 1) << 32) | high;  // above every flip's
   }
};

// Passes the search's blocks on as stages, and keeps the most profitable selection held,
// compared in integers (the search compares doubles, which past 2^53 drift from the profit).
class Relay final : public kestrel::SearchObserver<FittingESolution> {
public:
   Relay(const SolverOptions& options, const kestrel::Timer& clock)
       : options(options), clock(clock) {}

   void started(const FittingESolution& initial) override { newBest(initial, 0); }

   void newBest(const FittingESolution& best, std::uint64_t /*iteration*/) override {
      if (held && best.first.profit() <= bestProfit) return;
      bestProfit = best.first.profit();
      bestHeld = best.first;
      held = true;
   }

   void blockEnded(const kestrel::SearchReport& report) override {
      if (!options.onStage) return;
      Progress p;
      p.stage = report.block;
      p.iterations = report.iterations;
      p.seconds = clock.inSecs();
      p.temperature = temperature ? temperature() : 0;
      p.acceptance = report.acceptance;
      p.current = report.current;
      p.best = bestProfit;  // every selection fits
      options.onStage(p);
   }

   const SolverOptions& options;
   const kestrel::Timer& clock;
   bool held = false;
   std::int64_t bestProfit = 0;
   FittingSelection bestHeld;
   std::function<double()> temperature;  // the coldest, for parallel tempering's stages
};

// A run's result of `s`: its profit, loads and their sum as its weight (held to 2^63 - 1).
SolverResult resultOfSelection(const FittingSelection& s) {
   SolverResult result;
   result.selection = s.selection();
   result.profit = s.profit();
   result.loads = s.loads();
   Wide total = 0;
   for (Weight load : result.loads) total += load;
   result.weight = clampToInt64(total);
   result.feasible = true;
   result.value = static_cast<double>(result.profit);
   return result;
}

class SearchRun {
public:
   SearchRun(const MkpInstance& instance, const SolverOptions& options,
             const std::optional<LpRelaxation>& lp, const kestrel::Timer& clock);
   SolverResult run();

private:
   std::vector<bool> start();
   Stop search(FittingESolution& best);
   template <class S>
   Stop searchWith(S& s, FittingESolution& best,
                   const kestrel::StopCriteria<SearchEvaluation>& stop);
   bool stopRequested() const { return options.stopRequested && options.stopRequested(); }
   bool heldTarget() const { return relay.held && relay.bestProfit >= target; }

   const MkpInstance& instance;
   const SolverOptions& options;
   const std::optional<LpRelaxation>& lp;
   const kestrel::Timer& clock;
   std::vector<double> efficiency;  // of each item, by the duals (or by the capacities)
   DropOrder order;
   std::vector<std::size_t> core;
   std::int64_t bound;   // the relaxation's, in integers; the total profit without one
   std::int64_t target;  // the bound, or a known optimum below it
   kestrel::op<double> searchTarget;
   // Moves among the core items, but for a few flips of any item, which keep every selection
   // within reach.
   static constexpr double coreShare = 0.95;
   double addShare;  // of the core moves: adds, as the annealing has them
   Random rg;
   FittingEvaluator evaluator;
   Moves moves;
   Relay relay;
   std::uint64_t iterations = 0;
};

// Each item's efficiency: its profit over its weights priced by the duals, or without a
// relaxation by one over each capacity.
std::vector<double> efficiencyOf(const MkpInstance& instance,
                                 const std::optional<LpRelaxation>& lp) {
   if (lp) return efficiencies(instance, lp->duals);
   std::vector<double> prices(instance.constraints());
   for (std::size_t i = 0; i < prices.size(); ++i) {
      prices[i] = 1.0 / static_cast<double>(std::max<Weight>(1, instance.capacity(i)));
   }
   return efficiencies(instance, prices);
}

DropOrder dropOrderOf(const std::vector<double>& efficiency) {
   DropOrder order;
   order.items.resize(efficiency.size());
   std::iota(order.items.begin(), order.items.end(), std::size_t{0});
   std::stable_sort(order.items.begin(), order.items.end(),
                    [&](std::size_t a, std::size_t b) { return efficiency[a] < efficiency[b]; });
   order.rank.resize(efficiency.size());
   for (std::size_t r = 0; r < order.items.size(); ++r) {
      order.rank[order.items[r]] = static_cast<std::uint32_t>(r);
   }
   return order;
}

// The items the relaxation leaves most in doubt (as the annealing's core), or every item.
std::vector<std::size_t> coreFor(const MkpInstance& instance,
                                 const std::optional<LpRelaxation>& lp) {
   if (lp) return coreOf(*lp, std::max<std::size_t>(50, instance.size() / 4));
   std::vector<std::size_t> all(instance.size());
   std::iota(all.begin(), all.end(), std::size_t{0});
   return all;
}

SearchRun::SearchRun(const MkpInstance& instance, const SolverOptions& options,
                     const std::optional<LpRelaxation>& lp, const kestrel::Timer& clock)
    : instance(instance),
      options(options),
      lp(lp),
      clock(clock),
      efficiency(efficiencyOf(instance, lp)),
      order(dropOrderOf(efficiency)),
      core(coreFor(instance, lp)),
      bound(lp ? upperBound(*lp) : totalProfit(instance)),
      addShare(addDropShareFor(instance.size(), instance.constraints())),
      rg(options.seed),
      moves(instance, core, rg, coreShare, addShare),
      relay(options, clock) {
   target = options.knownOptimum ? std::min(bound, *options.knownOptimum) : bound;
   if (target <= exactInDouble) searchTarget = static_cast<double>(target);
}

std::vector<bool> SearchRun::start() {
   if (options.start == Start::Empty) return std::vector<bool>(instance.size(), false);
   if (options.start == Start::Random) {
      std::vector<bool> packed(instance.size());
      for (std::size_t j = 0; j < packed.size(); ++j) packed[j] = rg.rand(2) == 1;
      return repaired(instance, std::move(packed), efficiency);
   }
   return lp ? lpRoundedStart(instance, *lp) : surrogateStart(instance);
}

Stop SearchRun::search(FittingESolution& best) {
   kestrel::StopCriteria<SearchEvaluation> stop(
       [this](const kestrel::op<SearchEvaluation>&) { return stopRequested() || heldTarget(); });
   stop.maxEvCount = options.iterations;
   if (options.timeLimit > 0) {
      stop.timelimit = options.timeLimit - clock.inSecs();
      if (stop.timelimit <= 0) return Stop::Time;
   }
   switch (options.method) {
      case Method::LateAcceptance: {
         using Search = kestrel::LateAcceptance<FittingESolution, SearchEvaluation,
                                                kestrel::LateAcceptanceHistory, Moves>;
         typename Search::Parameters p;
         p.historyLength = options.historyLength;
         p.target = searchTarget;
         Search s(evaluator, moves, p);
         return searchWith(s, best, stop);
      }
      case Method::Tabu: {
         using Search =
             kestrel::TabuSearch<FittingESolution, SearchEvaluation, MoveAttribute, Moves>;
         typename Search::Parameters p;
         p.tenure = options.tabuTenure;
         p.sampleSize = options.tabuSample;
         p.target = searchTarget;
         Search s(evaluator, moves, MoveAttribute{}, p);
         return searchWith(s, best, stop);
      }
      case Method::IteratedLocalSearch: {
         using Search = kestrel::IteratedLocalSearch<FittingESolution, SearchEvaluation,
                                                     kestrel::AcceptBetter, Moves, Moves, Random>;
         typename Search::Parameters p;
         p.strength = options.perturbation;
         p.target = searchTarget;
         Search s(evaluator, moves, moves, rg, p);
         return searchWith(s, best, stop);
      }
      case Method::ParallelTempering: {
         using Search =
             kestrel::ParallelTempering<FittingESolution, SearchEvaluation, Moves, Random>;
         typename Search::Parameters p;
         p.replicas = options.replicas;
         p.threads = std::max(1u, options.searchThreads);
         p.seed = options.seed;
         p.target = searchTarget;
         const MkpInstance& items = instance;
         const std::vector<std::size_t>& doubtful = core;
         const double adds = addShare;
         Search s(
             evaluator,
             [&items, &doubtful, adds](Random& random, std::size_t) {
                return std::make_unique<Moves>(items, doubtful, random, coreShare, adds);
             },
             p);
         relay.temperature = [&s] {
            return s.getTemperatures().empty() ? 0.0 : s.getTemperatures().front();
         };
         return searchWith(s, best, stop);
      }
      case Method::Prove:
      case Method::Anneal:
      case Method::Exact:
         break;
   }
   throw std::invalid_argument("searchMkp: the method is not a search alone");
}

template <class S>
Stop SearchRun::searchWith(S& s, FittingESolution& best,
                           const kestrel::StopCriteria<SearchEvaluation>& stop) {
   s.addObserver(relay);
   s.search(best, stop);
   iterations = s.getIterations();
   relay.temperature = nullptr;  // the search it read is gone
   if (heldTarget()) return Stop::Target;
   return stopOfSearch(s.getStopReason(), Stop::Target);
}

SolverResult SearchRun::run() {
   FittingESolution best(FittingSelection(instance, start(), order), SearchEvaluation());
   best.second = evaluator.evaluate(best.first);
   relay.started(best);
   Stop stop = Stop::Target;
   const bool budget = options.timeLimit > 0 || options.iterations > 0;
   if (best.first.profit() < target && instance.size() > 0 && budget) stop = search(best);
   SolverResult result = resultOfSelection(relay.bestHeld);
   result.iterations = iterations;
   result.bound = bound;
   result.provenOptimal = result.profit >= bound;
   // A known optimum reached is a claim, not a proof; the bound reached is one.
   result.stop = result.provenOptimal ? Stop::Optimum : stop;
   return result;
}

}  // namespace

SolverResult searchMkp(const MkpInstance& instance, const SolverOptions& options,
                       const std::optional<LpRelaxation>& lp) {
   if (!isSearchAlone(options.method)) {
      throw std::invalid_argument("searchMkp: the method is not a search alone");
   }
   const kestrel::Timer clock(false);
   SolverResult result = SearchRun(instance, options, lp, clock).run();
   result.seconds = clock.inSecs();
   return result;
}

}  // namespace knapsack::mkp
