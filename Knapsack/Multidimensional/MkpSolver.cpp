// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpSolver.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/Multidimensional/MkpCoreBranchAndBound.hpp"
#include "Knapsack/Multidimensional/MkpDualBound.hpp"
#include "Knapsack/Multidimensional/MkpSearch.hpp"
#include "Knapsack/Multidimensional/MkpTabu.hpp"

namespace knapsack::mkp {

double addDropShareFor(std::size_t items, std::size_t constraints) {
   const double perConstraint =
       static_cast<double>(items) / static_cast<double>(std::max<std::size_t>(constraints, 1));
   return std::clamp(perConstraint / 100, 0.1, 0.8);
}

double exactTurnFor(std::size_t items, std::size_t constraints) {
   return items <= 100 && constraints <= 10 ? 9.0 : 1.0;
}

std::vector<double> efficiencies(const MkpInstance& instance, const std::vector<double>& duals) {
   std::vector<double> efficiency(instance.size());
   for (std::size_t j = 0; j < instance.size(); ++j) {
      const Weight* w = instance.column(j);
      double priced = 0;
      for (std::size_t i = 0; i < duals.size(); ++i) priced += duals[i] * static_cast<double>(w[i]);
      efficiency[j] = priced > 0 ? static_cast<double>(instance.profit(j)) / priced
                                 : std::numeric_limits<double>::infinity();
   }
   return efficiency;
}

std::vector<bool> repaired(const MkpInstance& instance, std::vector<bool> selection,
                           const std::vector<double>& efficiency) {
   std::vector<std::size_t> order(instance.size());
   std::iota(order.begin(), order.end(), std::size_t{0});
   std::stable_sort(order.begin(), order.end(),
                    [&](std::size_t a, std::size_t b) { return efficiency[a] > efficiency[b]; });
   std::vector<Weight> loads = loadsOf(instance, selection);
   const std::size_t m = instance.constraints();
   const auto change = [&](std::size_t j, Weight sign) {
      const Weight* w = instance.column(j);
      for (std::size_t i = 0; i < m; ++i) loads[i] += sign * w[i];
      selection[j] = sign > 0;
   };
   for (auto j = order.rbegin(); j != order.rend() && !fits(instance, loads); ++j) {
      if (selection[*j]) change(*j, -1);
   }
   for (std::size_t j : order) {
      if (selection[j]) continue;
      const Weight* w = instance.column(j);
      bool room = true;
      for (std::size_t i = 0; i < m && room; ++i) room = loads[i] + w[i] <= instance.capacity(i);
      if (room) change(j, +1);
   }
   return selection;
}

std::vector<bool> lpRoundedStart(const MkpInstance& instance, const LpRelaxation& lp) {
   std::vector<bool> rounded(instance.size());
   for (std::size_t j = 0; j < rounded.size(); ++j) rounded[j] = lp.x[j] >= 0.5;
   return repaired(instance, std::move(rounded), efficiencies(instance, lp.duals));
}

LpRelaxation noRelaxation(const MkpInstance& instance) {
   LpRelaxation none;
   none.x.assign(instance.size(), 0.0);
   none.duals.assign(instance.constraints(), 0.0);
   for (Profit p : instance.profits()) none.reducedCosts.push_back(static_cast<double>(p));
   none.bound = totalProfit(instance);
   none.value = static_cast<double>(none.bound);
   return none;
}

std::vector<bool> surrogateStart(const MkpInstance& instance) {
   std::vector<double> prices(instance.constraints());
   for (std::size_t i = 0; i < prices.size(); ++i) {
      prices[i] = 1.0 / static_cast<double>(std::max<Weight>(1, instance.capacity(i)));
   }
   return repaired(instance, std::vector<bool>(instance.size(), false),
                   efficiencies(instance, prices));
}

std::vector<std::size_t> coreOf(const LpRelaxation& lp, std::size_t size) {
   std::vector<std::size_t> order(lp.reducedCosts.size());
   std::iota(order.begin(), order.end(), std::size_t{0});
   size = std::min(size, order.size());
   std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(size), order.end(),
                     [&](std::size_t a, std::size_t b) {
                        return std::abs(lp.reducedCosts[a]) < std::abs(lp.reducedCosts[b]);
                     });
   order.resize(size);
   return order;
}

namespace {

// Posts the annealing's best profits for the branch and bound to prune by, and tells the
// caller of each stage (MkpOptions::onStage).
class RunRelay final : public kestrel::AnnealingObserver<MkpESolution> {
public:
   RunRelay(std::atomic<std::int64_t>& best, const MkpOptions& options, const kestrel::Timer& clock)
       : best(best), options(options), clock(clock) {}

   void started(const MkpESolution& initial, double, double) override { newBest(initial, 0, 0); }

   void newBest(const MkpESolution& se, std::uint64_t, double) override {
      if (!held || se.first.profit() > bestProfit) {
         bestProfit = se.first.profit();
         bestHeld = se;
         held = true;
      }
      std::int64_t known = best.load(std::memory_order_relaxed);
      while (se.first.profit() > known && !best.compare_exchange_weak(known, se.first.profit())) {
      }
   }

   void stageEnded(const kestrel::AnnealingStage& stage) override {
      ++stages;
      if (!options.onStage) return;
      Progress p;
      p.cycle = cycle;
      p.stage = stages;
      p.iterations = iterationsBefore + stage.iterations;
      p.seconds = clock.inSecs();
      p.temperature = stage.temperature;
      p.acceptance = stage.acceptance;
      p.current = stage.current;
      p.best = std::max(bestProfit, best.load(std::memory_order_relaxed));  // every one fits
      options.onStage(p);
   }

   // The selection of the most profit the annealing has held, compared in integers: its own
   // best is kept by its evaluation, a double that each move's cost updates, which past 2^53
   // drifts from the profit (and so may give a best below one it held).
   bool holds() const { return held; }
   std::int64_t profit() const { return bestProfit; }
   const MkpESolution& selection() const { return bestHeld; }

   int cycle = 0;
   std::uint64_t iterationsBefore = 0;

private:
   std::atomic<std::int64_t>& best;
   const MkpOptions& options;
   const kestrel::Timer& clock;
   bool held = false;
   std::int64_t bestProfit = 0;
   MkpESolution bestHeld;
   std::uint64_t stages = 0;
};

// Why a run ended: `reason` is the annealing's last stop, none when it never ran (the budget
// went on the relaxation, or the start was already at the target).
Stop stopOf(std::optional<kestrel::AnnealingStop> reason, bool proved, bool reachedTarget,
            bool stopAsked, const MkpOptions& options) {
   if (proved) return Stop::Optimum;
   if (reachedTarget) return Stop::Target;  // the profit, in integers, whatever ended the search
   if (!reason) {
      if (stopAsked) return Stop::Interrupted;
      return options.timeLimit > 0 || options.iterations == 0 ? Stop::Time : Stop::Iterations;
   }
   if (*reason == kestrel::AnnealingStop::Target) return Stop::Target;
   if (*reason == kestrel::AnnealingStop::Requested) return Stop::Interrupted;
   if (*reason == kestrel::AnnealingStop::TimeBudget) return Stop::Time;
   return options.iterations > 0 ? Stop::Iterations : Stop::Time;
}

}  // namespace

SolverResult solveMkp(const MkpInstance& instance, const MkpOptions& options) {
   const kestrel::Timer clock(false);
   LpLimits limits;  // the relaxation counts in the budget, and stops with the run
   limits.seconds = options.timeLimit;
   limits.stop = options.stopRequested;
   const std::optional<LpRelaxation> lp = solveLp(instance, {}, limits);
   MkpOptions rest = options;
   if (rest.timeLimit > 0) rest.timeLimit = std::max(1e-3, rest.timeLimit - clock.inSecs());
   SolverResult result = solveMkp(instance, rest, lp);
   result.seconds = clock.inSecs();  // the relaxation included
   return result;
}

SolverResult solveMkp(const MkpInstance& instance, const MkpOptions& options,
                      const std::optional<LpRelaxation>& lp) {
   const kestrel::Timer clock(false);
   std::uint64_t iterations = 0;
   std::vector<bool> start(instance.size(), false);
   std::int64_t bound = totalProfit(instance);
   std::vector<std::size_t> core;
   if (lp) {
      bound = upperBound(*lp);
      start = lpRoundedStart(instance, *lp);
      const std::size_t n = instance.size();
      core =
          coreOf(*lp, options.coreSize > 0 ? options.coreSize : std::max<std::size_t>(50, n / 4));
   } else {
      start = surrogateStart(instance);
      core.resize(instance.size());
      std::iota(core.begin(), core.end(), std::size_t{0});
   }
   MkpESolution best(MkpSolution(instance, start), Evaluation());
   MkpEvaluator evaluator(instance);
   best.second = evaluator.evaluate(best.first);
   // The target: the bound proves the answer, a known optimum ends the search.
   std::int64_t target = bound;
   if (options.knownOptimum) target = std::min(target, *options.knownOptimum);
   std::optional<kestrel::AnnealingStop> reason;  // none until the annealing runs
   const bool budget = options.timeLimit > 0 || options.iterations > 0;
   // The branch and bound beside the annealing, in a thread of its own or in turns with it:
   // each ends the other.
   std::atomic<std::int64_t> shared{best.first.profit()};
   std::atomic<bool> annealingDone{false}, exactSettled{false}, exactProved{false};
   const auto userStop = [&] { return options.stopRequested && options.stopRequested(); };
   // Without a relaxation (CLP failed on it, or the budget cut it short) the branch and bound
   // searches every item at once, its nodes' relaxations proving what they do.
   std::optional<MkpCoreBranchAndBound> exact;
   if (runsBranchAndBound(options) && best.first.profit() < target && !userStop()) {
      const LpRelaxation none = noRelaxation(instance);
      exact.emplace(instance, lp ? *lp : none, start, &shared, lp ? options.exactCore : 0);
   }
   // Settled, it proves the answer unless some relaxation went unsolved on the way.
   double exactSeconds = 0;  // in its thread, read once it is joined; or in the turns
   const auto exactRun = [&](const std::function<bool()>& stop) {
      const double began = clock.inSecs();
      const bool settled = exact->run(stop);
      exactSeconds += clock.inSecs() - began;
      if (!settled) return;
      exactProved = exact->result().proved;
      exactSettled = true;
   };
   std::thread beside;
   if (exact && options.exactThread) {
      beside = std::thread([&] {
         exactRun([&] {
            return annealingDone.load() || clock.inSecs() >= options.timeLimit || userStop();
         });
      });
   }
   // In one thread, after every stage that ends a turn of the searches of 2 ms or more, the
   // branch and bound gets a turn as long, or `exactTurn` times as long. (A quarter as long
   // left one of the three 5 x 100 instances of the report unproved at 10 s, for no better
   // values elsewhere.)
   double turnStarted = clock.inSecs();
   const double exactShare = options.exactTurn > 0
                                 ? options.exactTurn
                                 : exactTurnFor(instance.size(), instance.constraints());
   const auto exactTurn = [&] {
      if (!exact || options.exactThread || exactSettled) return;
      const double now = clock.inSecs(), annealed = now - turnStarted;
      if (annealed < 2e-3) return;
      const double until = std::min(now + annealed * exactShare, options.timeLimit);
      exactRun([&] { return clock.inSecs() >= until || userStop(); });
      turnStarted = clock.inSecs();
   };
   const auto post = [&](Profit profit) {
      std::int64_t known = shared.load(std::memory_order_relaxed);
      while (profit > known && !shared.compare_exchange_weak(known, profit)) {
      }
   };
   const double tabuShare = options.tabuShare;
   if (lp && tabuShare > 0 && best.first.profit() < target && budget && instance.size() > 0) {
      MkpTabuOptions tabu;
      tabu.seed = options.seed;
      if (options.iterations > 0) {
         tabu.iterations = std::max<std::uint64_t>(
             1, static_cast<std::uint64_t>(tabuShare * static_cast<double>(options.iterations)));
      }
      const double until = options.timeLimit * std::min(1.0, tabuShare);
      const auto stop = [&] {
         return exactProved.load() || userStop() || shared.load() >= target ||
                (options.timeLimit > 0 && clock.inSecs() >= until);
      };
      tabu.stop = [&] {
         exactTurn();
         return stop();
      };
      tabu.limits.stop = stop;
      tabu.improved = [&](const std::vector<bool>&, Profit profit) { post(profit); };
      const MkpTabuResult found = tabuSchedule(instance, *lp, best.first.selection(), tabu);
      best.first = MkpSolution(instance, found.selection);
      best.second = evaluator.evaluate(best.first);
      iterations += found.moves;
   }
   if (best.first.profit() < target && budget && instance.size() > 0) {
      kestrel::Xoshiro256 random(options.seed);
      std::vector<std::size_t> dropOrder(instance.size());
      std::iota(dropOrder.begin(), dropOrder.end(), std::size_t{0});
      if (lp) {
         const std::vector<double> efficiency = efficiencies(instance, lp->duals);
         std::stable_sort(dropOrder.begin(), dropOrder.end(), [&](std::size_t a, std::size_t b) {
            return efficiency[a] < efficiency[b];
         });
      }
      MkpNeighbourhood<kestrel::Xoshiro256> ns(
          instance, core, std::move(dropOrder), random, options.coreShare,
          options.addDropShare > 0 ? options.addDropShare
                                   : addDropShareFor(instance.size(), instance.constraints()));
      best.first = MkpSolution(instance, best.first.selection(), &ns.ranks());
      using Annealing =
          kestrel::SimulatedAnnealing<MkpESolution, Evaluation, kestrel::GeometricCooling,
                                      MkpNeighbourhood<kestrel::Xoshiro256>, kestrel::Xoshiro256>;
      Annealing::Parameters parameters;
      parameters.startAcceptance = options.startAcceptance;
      parameters.endAcceptance = options.endAcceptance;
      parameters.restartShare = options.restartShare;
      // Past 2^53 a double cannot tell the target from profits near it: the profit held is
      // compared with it in integers instead, after every stage.
      constexpr std::int64_t exactInDouble = std::int64_t{1} << 53;
      parameters.target = target <= exactInDouble ? static_cast<double>(target)
                                                  : std::numeric_limits<double>::infinity();
      Annealing sa(evaluator, ns, random, parameters);
      RunRelay relay(shared, options, clock);
      sa.addObserver(relay);
      kestrel::StopCriteria<Evaluation> criteria([&](const kestrel::op<Evaluation>&) {
         exactTurn();
         return exactProved.load() || userStop() || (relay.holds() && relay.profit() >= target);
      });
      // Cycles of the whole cooling, each from the best so far with its share of the budget
      // the tabu search left.
      const std::uint64_t annealingMoves =
          options.iterations > iterations ? options.iterations - iterations : 0;
      const int cycles = std::max(1, options.cycles);
      for (int cycle = 0; cycle < cycles; ++cycle) {
         // A cycle that ends on its own share of an iteration budget never hears a stop asked.
         if (userStop()) {
            reason = kestrel::AnnealingStop::Requested;
            break;
         }
         relay.cycle = cycle;
         relay.iterationsBefore = iterations;
         if (options.iterations > 0) {
            criteria.maxEvCount = cycle == cycles - 1
                                      ? options.iterations - iterations
                                      : annealingMoves / static_cast<std::uint64_t>(cycles);
            if (criteria.maxEvCount == 0) continue;  // 0 would mean no limit
         }
         if (options.timeLimit > 0) {
            const double left = options.timeLimit - clock.inSecs();
            if (left <= 0) break;
            criteria.timelimit = std::max(1e-3, left / (cycles - cycle));
         }
         sa.search(best, criteria);
         best = *sa.best;
         if (relay.holds() && relay.profit() > best.first.profit()) {
            best = relay.selection();
            best.second = evaluator.evaluate(best.first);
         }
         iterations += sa.getIterations();
         reason = sa.getStopReason();
         if (reason == kestrel::AnnealingStop::Target ||
             reason == kestrel::AnnealingStop::Requested || best.first.profit() >= target)
            break;
      }
   }
   annealingDone = true;
   if (beside.joinable()) beside.join();
   const bool proved = exactProved.load();
   if (exact && exact->result().profit > best.first.profit()) {
      best.first = MkpSolution(instance, exact->result().selection);
   }
   SolverResult result = resultOf(best.first);
   result.iterations = iterations;
   result.bound = proved ? result.profit : bound;
   result.provenOptimal = result.profit >= bound || proved;
   result.stop = stopOf(reason, result.provenOptimal, result.profit >= target, userStop(), options);
   result.exactSeconds = exactSeconds;
   result.seconds = clock.inSecs();
   return result;
}

SolverResult resultOf(const MkpSolution& s) {
   SolverResult result;
   result.selection = s.selection();
   result.profit = s.profit();
   result.loads = s.loads();
   // Each load fits in 64 bits, their sum over the constraints may not.
   result.weight =
       clampToInt64(std::accumulate(result.loads.begin(), result.loads.end(), Wide{0},
                                    [](Wide total, Weight load) { return total + load; }));
   result.feasible = true;
   result.value = static_cast<double>(result.profit);
   return result;
}

BatchRecord recordOf(const LoadedMkp& loaded, const std::optional<LpRelaxation>& lp,
                     const std::string& method) {
   const MkpInstance& instance = loaded.instance;
   BatchRecord record;
   record.name = loaded.name;
   record.format = Format::Mkp;
   record.n = instance.size();
   record.capacities = instance.capacities();
   record.method = method;
   record.fileZ = loaded.bestKnown;
   if (lp) {
      record.dantzigBound = lp->value;
      record.upperBound = upperBound(*lp);
      record.greedy = MkpSolution(instance, lpRoundedStart(instance, *lp)).profit();
   }
   return record;
}

bool runsBranchAndBound(const MkpOptions& options) {
   return options.exact && options.timeLimit > 0 && options.iterations == 0;
}

MkpOptions optionsOf(const SolverOptions& options) {
   MkpOptions mkp;
   mkp.timeLimit = options.timeLimit;
   mkp.iterations = options.iterations;
   mkp.seed = options.seed;
   mkp.exact = options.method == Method::Prove;
   if (!mkp.exact) mkp.tabuShare = 0;  // --method anneal: the annealing alone
   mkp.exactThread = options.exactThread;
   mkp.knownOptimum = options.knownOptimum;
   mkp.stopRequested = options.stopRequested;
   mkp.onStage = options.onStage;
   return mkp;
}

}  // namespace knapsack::mkp
