// The solver's run: standard form, core, start, calibration, then alternating annealing cycles.
#include "Knapsack/Solver.hpp"

#include <algorithm>
#include <cassert>
#include <memory>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Knapsack/Constructives.hpp"
#include "Knapsack/Core.hpp"
#include "Knapsack/CoreNeighbourhood.hpp"
#include "Knapsack/DantzigBound.hpp"
#include "Knapsack/Evaluator.hpp"
#include "Knapsack/StandardForm.hpp"
#include "Knapsack/Value.hpp"
#include "Knapsack/WindowExact.hpp"

namespace knapsack {

namespace {

using Annealing = kestrel::SimulatedAnnealing<ESolution, Evaluation, kestrel::GeometricCooling,
                                              CoreNeighbourhood>;

// Passes the annealing's stage reports on in the original instance's values.
class ProgressRelay : public kestrel::AnnealingObserver<ESolution> {
public:
   ProgressRelay(const SolverOptions& options, const kestrel::Timer& clock, std::int64_t base)
       : options(options), clock(clock), base(base) {}

   void started(const ESolution& initial, double, double) override { newBest(initial, 0, 0); }

   void newBest(const ESolution& best, std::uint64_t, double) override {
      if (best.first.weight <= capacity)
         bestProfit = std::max(bestProfit, best.first.profit + base);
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
      p.current = stage.current + static_cast<double>(base);
      p.best = bestProfit;
      options.onStage(p);
   }

   const SolverOptions& options;
   const kestrel::Timer& clock;
   std::int64_t base;
   std::int64_t capacity = 0;
   std::int64_t bestProfit = 0;
   int cycle = 0;
   std::uint64_t stages = 0;
   std::uint64_t iterationsBefore = 0;
};

}  // namespace

SolverResult solve(const Instance& instance, const SolverOptions& options) {
   const kestrel::Timer clock(false);
   const StandardForm form(instance);
   const Instance& standard = form.reduced();
   const Core core = makeCore(standard, options.coreRadius);
   const bool anyFits = standard.capacity() >= 0;
   kestrel::RandGen rg(options.seed);
   KnapsackEvaluator evaluator(standard);

   SolverResult result;
   const auto finish = [&](const std::vector<bool>& reducedSelection, const std::string& stop) {
      result.selection = form.expand(reducedSelection);
      const Totals totals = totalsOf(instance, result.selection);
      result.profit = totals.profit;
      result.weight = totals.weight;
      result.feasible = totals.weight <= instance.capacity();
      result.value = selectionValue(totals.profit, totals.weight, instance.capacity());
      result.seconds = clock.inSecs();
      result.stop = stop;
      return result;
   };

   // Nothing to choose, or everything fits: the answer needs no search.
   if (standard.size() == 0 || (anyFits && core.breakRank == standard.size())) {
      result.provenOptimal = anyFits;
      return finish(std::vector<bool>(standard.size(), anyFits), "optimum");
   }

   std::optional<std::int64_t> floor;  // of the Dantzig bound, in the standard form's profits
   if (anyFits) floor = dantzigStandard(standard, core).floor;
   std::optional<std::int64_t> target = floor;
   if (options.knownOptimum) target = *options.knownOptimum - form.baseProfit();

   GreedyStart greedy(standard, core);
   RandomStart random(standard, rg);
   EmptyStart empty(standard);
   kestrel::Constructive<Solution>& start =
       options.start == Start::Random ? static_cast<kestrel::Constructive<Solution>&>(random)
       : options.start == Start::Empty || !anyFits
           ? static_cast<kestrel::Constructive<Solution>&>(empty)
           : greedy;
   kestrel::BasicInitialSearch<ESolution, Evaluation, ESolution> init(start, evaluator);
   CoreNeighbourhood ns(evaluator, core, rg, options.coreShare, options.swapShare);

   Annealing::Parameters parameters;
   parameters.startAcceptance = options.startAcceptance;
   parameters.endAcceptance = options.endAcceptance;
   parameters.restartShare = options.restartShare;
   // At least a hundred temperature stages per cycle, however small the iteration budget.
   if (options.iterations > 0) {
      const std::uint64_t perCycle = options.iterations / std::max(1, options.cycles);
      parameters.stageIterations = std::clamp<std::uint64_t>(perCycle / 100, 1, 1000);
   }
   if (target) parameters.target = static_cast<double>(*target);
   Annealing sa(evaluator, init, ns, rg, parameters);
   ProgressRelay relay(options, clock, form.baseProfit());
   relay.capacity = instance.capacity();
   sa.addObserver(relay);

   // The mild penalty: a little more than the break item's ratio per unit of excess, so that
   // an overweight state costs about what the weight would earn at the margin.
   const std::uint32_t breakItem = core.order[std::min(core.breakRank, standard.size() - 1)];
   const double mildPenalty = options.penaltyFactor *
                              static_cast<double>(standard.profit(breakItem)) /
                              static_cast<double>(standard.weight(breakItem));

   ESolution best(*start.generateSolution(0), Evaluation());
   best.second = evaluator.evaluate(best.first);
   // The window around the break item, packed optimally for the room the rest leaves: a
   // step the moves of one or two items rarely find when the optimum exchanges several.
   // Each such step takes at most about 5 % of the budget: a cell of its table costs about a
   // 130th of an iteration, or 0.75 ns (measured on every family at 10^3 and 10^6 items).
   std::uint64_t windowBits = options.windowBits;
   if (options.iterations > 0) windowBits = std::min(windowBits, options.iterations * 6);
   if (options.timeLimit > 0) {
      windowBits = std::min(windowBits, static_cast<std::uint64_t>(options.timeLimit * 6.5e7));
   }
   const double windowShare = options.windowRadius > 0 && anyFits ? 0.05 : 0.0;
   const auto solveWindow = [&](ESolution& se) {
      if (options.windowRadius == 0 || !anyFits) return;
      std::vector<bool> bits = se.first.packed;
      if (!improveWindow(standard, core, bits, options.windowRadius, windowBits)) return;
      se.first = makeSolution(standard, std::move(bits));
      se.second = evaluator.evaluate(se.first);
   };
   if (options.start == Start::Greedy) solveWindow(best);
   const auto reachedTarget = [&](const ESolution& se) {
      return target && se.first.weight <= standard.capacity() && se.first.profit >= *target;
   };

   // Temperatures from moves in the core under the mild penalty: tail items would drag them
   // down.
   evaluator.penalty = anyFits ? mildPenalty : static_cast<double>(penaltyPerUnit);
   ns.setCoreShare(1.0);
   {
      ESolution probe = best;
      const auto [startT, endT] = sa.calibrate(probe, ns);
      sa.getParameters().startTemperature = startT;
      sa.getParameters().endTemperature = endT;
   }
   ns.setCoreShare(options.coreShare);

   std::string stop = options.iterations > 0 ? "iterations" : "time";
   assert(options.iterations > 0 || options.timeLimit > 0);
   const int cycles = std::max(1, options.cycles);
   std::uint64_t iterations = 0;
   if (reachedTarget(best)) stop = "optimum";
   for (int cycle = 0; cycle < cycles && stop != "optimum"; ++cycle) {
      const bool feasibleCycle = cycle % 2 == 0 || !anyFits;
      evaluator.feasibleOnly = feasibleCycle && anyFits;
      evaluator.penalty = feasibleCycle ? static_cast<double>(penaltyPerUnit) : mildPenalty;

      kestrel::StopCriteria<Evaluation> criteria([&options](const kestrel::op<Evaluation>&) {
         return options.stopRequested && options.stopRequested();
      });
      if (options.iterations > 0) {
         criteria.maxEvCount = options.iterations / cycles;
         if (cycle == cycles - 1) criteria.maxEvCount = options.iterations - iterations;
         if (criteria.maxEvCount == 0) continue;
      }
      if (options.timeLimit > 0) {
         const double left = options.timeLimit * (1 - windowShare) - clock.inSecs();
         if (left <= 0) {
            stop = "time";
            break;
         }
         criteria.timelimit = left / (cycles - cycle);
      }
      best.second.outdated = true;  // valued afresh under this cycle's penalty
      sa.best = best;
      relay.cycle = cycle;
      relay.iterationsBefore = iterations;
      sa.search(criteria);
      iterations += sa.getIterations();
      best = *sa.best;
      const kestrel::AnnealingStop reason = sa.getStopReason();
      if (reason == kestrel::AnnealingStop::Target) {
         stop = "optimum";
         break;
      }
      if (reason == kestrel::AnnealingStop::Requested) {
         stop = "interrupted";
         break;
      }
      if (reason == kestrel::AnnealingStop::TimeBudget && options.iterations > 0) {
         stop = "time";  // the time ran out before the iterations
         break;
      }
   }
   if (stop != "optimum" && stop != "interrupted") solveWindow(best);
   result.iterations = iterations;
   finish(best.first.packed, stop);
   result.provenOptimal =
       result.feasible && ((floor && result.profit - form.baseProfit() >= *floor) ||
                           (options.knownOptimum && result.profit >= *options.knownOptimum));
   if (result.provenOptimal) result.stop = "optimum";
   return result;
}

}  // namespace knapsack
