// SPDX-License-Identifier: MIT
// SimulatedAnnealing: the move-cost path against apply-and-re-evaluate, seeded determinism,
// budgets, the target, a start given and an observer's stop, the tolerance, the calibration,
// and the evaluator's move costs.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "support/TestComponents.hpp"

namespace {

using namespace testsupport;

// Item i scores scores[i] when packed, minus 7 per packed item beyond four: a value with
// worsening moves and local optima, integral so that both paths compute identical doubles.
class ScoreEvaluator : public kestrel::Evaluator<Bits, Ev, Pair> {
public:
   explicit ScoreEvaluator(std::vector<double> scores) : scores(std::move(scores)) {}
   Ev evaluate(const Bits& s) override {
      ++calls;
      double value = 0;
      int packed = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
         if (s[i]) {
            value += scores[i];
            ++packed;
         }
      }
      return Ev(value - 7.0 * std::max(0, packed - 4));
   }
   bool isMinimization() const override { return false; }
   std::vector<double> scores;
   int calls = 0;
};

// A flip that prices itself exactly under ScoreEvaluator.
class PricedFlip : public FlipMove {
public:
   PricedFlip(int k, const ScoreEvaluator& ev) : FlipMove(k), ev(ev) {}
   kestrel::op<Ev> cost(const Pair& se, bool) override {
      int packed = 0;
      for (bool b : se.first) packed += b;
      const int after = packed + (se.first[k] ? -1 : 1);
      const double score = se.first[k] ? -ev.scores[k] : ev.scores[k];
      return Ev(score - 7.0 * (std::max(0, after - 4) - std::max(0, packed - 4)));
   }
   const ScoreEvaluator& ev;
};

// Remembers what the search reported.
class Recorder : public kestrel::AnnealingObserver<Pair> {
public:
   void newBest(const Pair& best, std::uint64_t iteration, double) override {
      bests.push_back(best.first);
      iterations.push_back(iteration);
   }
   void stageEnded(const kestrel::AnnealingStage& stage) override {
      currents.push_back(stage.current);
      temperatures.push_back(stage.temperature);
   }
   std::vector<Bits> bests;
   std::vector<std::uint64_t> iterations;
   std::vector<double> currents;
   std::vector<double> temperatures;
};

using Annealing = kestrel::SimulatedAnnealing<Pair>;

struct Outcome {
   Recorder record;
   Bits best;
   std::uint64_t iterations = 0;
   kestrel::AnnealingStop reason = kestrel::AnnealingStop::NoSolution;
   int evaluations = 0;
};

Outcome anneal(unsigned seed, bool useMoveCosts, std::uint64_t budget,
               kestrel::op<double> target = std::nullopt,
               const std::function<void(Annealing::Parameters&)>& tune = {}) {
   ScoreEvaluator ev({3, 9, 4, 8, 1, 6, 7, 2, 5, 10});
   ev.setAllowCosts(useMoveCosts);
   FixedConstructive start(Bits(10, false));
   kestrel::BasicInitialSearch<Pair> init(start, ev);
   kestrel::RandGen rg(seed);
   ScriptedNS ns([&](const Pair& se) -> kestrel::uptr<kestrel::Move<Pair>> {
      return std::make_unique<PricedFlip>(static_cast<int>(rg.rand(se.first.size())), ev);
   });
   Annealing::Parameters parameters;
   parameters.stageIterations = 50;
   parameters.target = target;
   if (tune) tune(parameters);
   Annealing sa(ev, init, ns, rg, parameters);
   Outcome out;
   sa.addObserver(out.record);
   kestrel::StopCriteria<Ev> stop(0.0);
   stop.maxEvCount = budget;
   sa.search(stop);
   out.best = sa.best->first;
   out.iterations = sa.getIterations();
   out.reason = sa.getStopReason();
   out.evaluations = ev.calls;
   return out;
}

TEST(SimulatedAnnealing, MoveCostsAndReevaluationVisitTheSameSolutions) {
   for (unsigned seed : {1u, 2u, 3u, 4u}) {
      const Outcome priced = anneal(seed, true, 5000);
      const Outcome reevaluated = anneal(seed, false, 5000);
      EXPECT_EQ(priced.record.bests, reevaluated.record.bests) << seed;
      EXPECT_EQ(priced.record.iterations, reevaluated.record.iterations) << seed;
      EXPECT_EQ(priced.record.currents, reevaluated.record.currents) << seed;
      EXPECT_EQ(priced.best, reevaluated.best) << seed;
      // The priced path evaluates only the start; the other one every candidate.
      EXPECT_EQ(priced.evaluations, 1);
      EXPECT_GT(reevaluated.evaluations, 4000);
   }
}

TEST(SimulatedAnnealing, SameSeedSameRunAndTheIterationBudgetIsExact) {
   const Outcome a = anneal(9, true, 1234);
   const Outcome b = anneal(9, true, 1234);
   EXPECT_EQ(a.record.currents, b.record.currents);
   EXPECT_EQ(a.best, b.best);
   EXPECT_EQ(a.iterations, 1234u);
   EXPECT_EQ(a.reason, kestrel::AnnealingStop::IterationBudget);
   // The temperature falls stage by stage from the calibrated start.
   EXPECT_GT(a.record.temperatures.front(), a.record.temperatures.back());
}

TEST(SimulatedAnnealing, FindsTheOptimumAndStopsAtTheTarget) {
   // The best four scores: 10 + 9 + 8 + 7 = 34; a fifth item would cost more than it adds.
   const Outcome run = anneal(5, true, 1000000, 34.0);
   EXPECT_EQ(run.reason, kestrel::AnnealingStop::Target);
   EXPECT_LT(run.iterations, 1000000u);
   EXPECT_EQ(run.best, (Bits{false, true, false, true, false, false, true, false, false, true}));
}

// A loss is at most 17 here (a score of 10 and the penalty of 7), below 30 temperatures of 1:
// refusing losses beyond the cut-off without a draw changes nothing on such a run. A cut-off of
// 0 refuses every loss, so the current value never falls.
TEST(SimulatedAnnealing, TheCutOffRefusesOnlyLossesBeyondIt) {
   const auto withCut = [](double cut, double endT) {
      return [cut, endT](Annealing::Parameters& p) {
         p.startTemperature = 20;
         p.endTemperature = endT;
         p.rejectBeyond = cut;
      };
   };
   const double never = std::numeric_limits<double>::infinity();
   for (unsigned seed : {1u, 2u, 3u}) {
      const Outcome cut = anneal(seed, true, 5000, std::nullopt, withCut(30, 1));
      const Outcome uncut = anneal(seed, true, 5000, std::nullopt, withCut(never, 1));
      EXPECT_EQ(cut.record.currents, uncut.record.currents) << seed;
      EXPECT_EQ(cut.record.bests, uncut.record.bests) << seed;
      EXPECT_GT(cut.record.bests.size(), 1u);

      const Outcome greedy = anneal(seed, true, 5000, std::nullopt, withCut(0, 1));
      EXPECT_TRUE(std::is_sorted(greedy.record.currents.begin(), greedy.record.currents.end()));
      EXPECT_NE(greedy.record.currents, uncut.record.currents) << seed;
   }
}

// A caller's bad value is an exception that names it, not an abort: at construction, when the
// parameters are changed through getParameters() before a search, and for a search without a
// budget.
TEST(SimulatedAnnealing, RefusesParametersNoSearchCanUse) {
   struct Case {
      const char* field;
      std::function<void(Annealing::Parameters&)> spoil;
   };
   const double nan = std::numeric_limits<double>::quiet_NaN();
   const std::vector<Case> cases = {
       {"stageIterations", [](auto& p) { p.stageIterations = 0; }},
       {"startAcceptance", [](auto& p) { p.startAcceptance = 0; }},
       {"endAcceptance", [](auto& p) { p.endAcceptance = 1; }},
       {"startTemperature", [](auto& p) { p.startTemperature = -1; }},
       {"endTemperature", [nan](auto& p) { p.endTemperature = nan; }},
       {"restartShare", [](auto& p) { p.restartShare = 1.5; }},
       {"rejectBeyond", [](auto& p) { p.rejectBeyond = -2; }},
   };
   ScoreEvaluator ev({3, 9, 4});
   FixedConstructive start(Bits(3, false));
   kestrel::BasicInitialSearch<Pair> init(start, ev);
   kestrel::RandGen rg(1);
   ScriptedNS ns([&](const Pair& se) -> kestrel::uptr<kestrel::Move<Pair>> {
      return std::make_unique<PricedFlip>(static_cast<int>(rg.rand(se.first.size())), ev);
   });
   kestrel::StopCriteria<Ev> budget(0.0);
   budget.maxEvCount = 100;
   for (const Case& c : cases) {
      Annealing::Parameters bad;
      c.spoil(bad);
      try {
         Annealing sa(ev, init, ns, rg, bad);
         ADD_FAILURE() << c.field << " was taken";
      } catch (const std::invalid_argument& e) {
         EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
      }
      Annealing sa(ev, init, ns, rg);
      c.spoil(sa.getParameters());
      EXPECT_THROW(sa.search(budget), std::invalid_argument) << c.field;
   }
   Annealing sa(ev, init, ns, rg);
   EXPECT_THROW(sa.search(kestrel::StopCriteria<Ev>(0.0)), std::invalid_argument);
   EXPECT_EQ(sa.search(budget), kestrel::SearchStatus::NO_REPORT);  // good values run
}

// The two schedules between a start of 100 and an end of 1: geometric falls by a constant
// factor, linear by a constant step, and both end where they are told.
// Hears the start and the stages, and ends the search after the third.
class StopAtThirdStage : public kestrel::AnnealingObserver<Pair> {
public:
   void started(const Pair& initial, double, double) override { start = initial.first; }
   void stageEnded(const kestrel::AnnealingStage& stage) override {
      ++stages;
      acceptances.push_back(stage.acceptance);
   }
   bool stopAfter(const kestrel::AnnealingStage& stage) override { return stage.stage == 3; }
   Bits start;
   int stages = 0;
   std::vector<double> acceptances;
};

TEST(SimulatedAnnealing, TakesItsStartDirectlyAndAnObserverMayEndIt) {
   ScoreEvaluator ev({3, 9, 4, 8});
   kestrel::RandGen rg(2);
   ScriptedNS ns([&](const Pair& se) -> kestrel::uptr<kestrel::Move<Pair>> {
      return std::make_unique<PricedFlip>(static_cast<int>(rg.rand(se.first.size())), ev);
   });
   Annealing::Parameters parameters;
   parameters.stageIterations = 10;
   Annealing sa(ev, ns, rg, parameters);  // no initial search
   StopAtThirdStage observer;
   sa.addObserver(observer);
   kestrel::StopCriteria<Ev> stop(0.0);
   stop.maxEvCount = 1000;
   const Bits start{true, false, true, false};
   EXPECT_EQ(sa.search(Pair(start, ev.evaluate(start)), stop), kestrel::SearchStatus::NO_REPORT);
   EXPECT_EQ(observer.start, start);
   EXPECT_EQ(sa.getStopReason(), kestrel::AnnealingStop::Observer);
   EXPECT_EQ(observer.stages, 3);
   EXPECT_EQ(sa.getIterations(), 30u);
   EXPECT_STREQ(kestrel::stopName(sa.getStopReason()), "observer");

   Annealing bare(ev, ns, rg, parameters);  // neither a start nor an initial search
   EXPECT_EQ(bare.search(stop), kestrel::SearchStatus::NO_SOLUTION);
   EXPECT_EQ(bare.getStopReason(), kestrel::AnnealingStop::NoSolution);
}

// A loss within the framework's tolerance is no loss, in the acceptance as in the calibration:
// at a temperature of 10^-300, exp(loss / T) would refuse it.
TEST(SimulatedAnnealing, ALossWithinTheToleranceIsAlwaysAccepted) {
   ScoreEvaluator ev({1e-9, 1e-9, 1e-9});
   kestrel::RandGen rg(4);
   ScriptedNS ns([&](const Pair& se) -> kestrel::uptr<kestrel::Move<Pair>> {
      return std::make_unique<PricedFlip>(static_cast<int>(rg.rand(se.first.size())), ev);
   });
   Pair probe(Bits{true, true, true}, Ev(0.0));
   Annealing::Parameters parameters;
   parameters.stageIterations = 100;
   Annealing calibrating(ev, ns, rg, parameters);
   EXPECT_EQ(calibrating.calibrate(probe, ns), std::make_pair(1.0, 1e-6));  // nothing worsens

   parameters.startTemperature = parameters.endTemperature = 1e-300;
   Annealing sa(ev, ns, rg, parameters);
   StopAtThirdStage three;
   sa.addObserver(three);
   kestrel::StopCriteria<Ev> stop(0.0);
   stop.maxEvCount = 1000;
   sa.search(Pair(Bits{true, true, true}, ev.evaluate(Bits{true, true, true})), stop);
   EXPECT_EQ(three.acceptances, std::vector<double>(3, 1.0));  // every move applied
}

TEST(CoolingSchedule, GeometricAndLinearGoFromStartToEnd) {
   struct Case {
      double progress, geometric, linear;
   };
   const kestrel::GeometricCooling geometric;
   const kestrel::LinearCooling linear;
   for (const Case c : {Case{0.0, 100.0, 100.0}, Case{0.5, 10.0, 50.5}, Case{1.0, 1.0, 1.0}}) {
      EXPECT_NEAR(geometric.temperature(100, 1, c.progress), c.geometric, 1e-9) << c.progress;
      EXPECT_NEAR(linear.temperature(100, 1, c.progress), c.linear, 1e-9) << c.progress;
   }
}

// Spread losses, repeated ones (a small instance offers few), one alone, and losses apart by
// twelve orders of magnitude.
TEST(SimulatedAnnealing, CalibratedTemperatureAcceptsTheAskedShare) {
   std::vector<double> repeated(1000, 7.0);
   for (std::size_t k = 0; k < repeated.size(); k += 3) repeated[k] = 2.5;
   const std::vector<std::vector<double>> sets = {
       {1, 2, 5, 40, 300}, repeated, {42}, {1e-3, 1e-3, 5, 1e9}};
   for (const std::vector<double>& worsening : sets) {
      for (double share : {0.5, 0.01, 1e-6}) {
         const double t = Annealing::temperatureAccepting(worsening, share);
         double accepted = 0;
         for (double d : worsening) accepted += std::exp(-d / t);
         EXPECT_NEAR(accepted / worsening.size() / share, 1.0, 1e-6)
             << share << " over " << worsening.size() << " losses";
      }
   }
}

TEST(GeneralEvaluatorMoveCost, UsesTheMovesPriceOrMeasuresItAndRestoresThePair) {
   ScoreEvaluator ev({3, 9, 4, 8, 1, 6});
   Pair se(Bits{true, true, true, true, true, false}, Ev(0.0));
   se.second = ev.evaluate(se.first);
   const Pair before = se;
   ev.calls = 0;
   PricedFlip priced(5, ev);
   FlipMove plain(5);
   const kestrel::op<Ev> byPrice = ev.moveCost(priced, se, false);
   EXPECT_EQ(ev.calls, 0);
   const kestrel::op<Ev> measured = ev.moveCost(plain, se, false);
   EXPECT_EQ(ev.calls, 1);
   const kestrel::op<Ev> complete = ev.moveCostComplete(priced, se, false);
   ASSERT_TRUE(byPrice && measured && complete);
   EXPECT_EQ(byPrice->evaluation(), 6.0 - 7.0);
   EXPECT_EQ(measured->evaluation(), byPrice->evaluation());
   EXPECT_EQ(complete->evaluation(), byPrice->evaluation());
   EXPECT_EQ(se.first, before.first);
   EXPECT_EQ(se.second.evaluation(), before.second.evaluation());
   EXPECT_EQ(se.second.movedBy(*byPrice).evaluation(), ev.evaluate(Bits(6, true)).evaluation());
}

}  // namespace
