// SPDX-License-Identifier: MIT
// The searches beside the annealing (late acceptance and its diversified variant, tabu search,
// iterated local search, parallel tempering), as one table: each finds a brute-forced knapsack
// optimum with a fixed seed, repeats its run for a seed (moves priced or re-evaluated alike, and
// parallel tempering for any thread count), keeps its budgets and stop rules, and ends for an
// observer that stops it or raises. Then each search's own rules: the histories, the tabu list
// and aspiration, the acceptance rules, and a replica's failure in a thread.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Heuristics/IteratedLocalSearch/IteratedLocalSearch.hpp"
#include "Kestrel/Heuristics/LateAcceptance/LateAcceptance.hpp"
#include "Kestrel/Heuristics/ParallelTempering/ParallelTempering.hpp"
#include "Kestrel/Heuristics/TabuSearch/TabuSearch.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "support/TestComponents.hpp"

namespace {

using namespace testsupport;
using kestrel::SearchStop;

// A 12-item knapsack: profit of the packed items, and 20 per unit of weight over the capacity
// as a negative infeasibility measure. Holds nothing that changes: safe from several threads.
struct Knapsack {
   std::vector<int> profit{24, 13, 23, 15, 16, 9, 27, 11, 18, 20, 7, 14};
   std::vector<int> weight{12, 7, 11, 8, 9, 6, 14, 5, 10, 10, 4, 9};
   int capacity = 40;

   Ev value(const Bits& s) const {
      int p = 0, w = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
         if (s[i]) p += profit[i], w += weight[i];
      }
      return Ev(p, -20.0 * std::max(0, w - capacity));
   }

   // The best feasible profit, over every subset.
   double bruteForce() const {
      int best = 0;
      for (unsigned mask = 0; mask < (1u << profit.size()); ++mask) {
         int p = 0, w = 0;
         for (std::size_t i = 0; i < profit.size(); ++i) {
            if (mask >> i & 1) p += profit[i], w += weight[i];
         }
         if (w <= capacity) best = std::max(best, p);
      }
      return best;
   }
};

class KnapsackEvaluator : public kestrel::Evaluator<Bits, Ev, Pair> {
public:
   explicit KnapsackEvaluator(const Knapsack& k) : k(k) {}
   Ev evaluate(const Bits& s) override { return k.value(s); }
   bool isMinimization() const override { return false; }
   const Knapsack& k;
};

// Flips item i, and item j too unless it is negative; prices itself exactly.
class Flip : public kestrel::Move<Pair> {
public:
   Flip(int i, int j, const Knapsack& k) : i(i), j(j), k(k) {}
   bool canBeApplied(const Pair&) override { return true; }
   kestrel::uptr<kestrel::Move<Pair>> apply(Pair& se) override {
      flip(se.first);
      return std::make_unique<Flip>(i, j, k);
   }
   kestrel::op<Ev> cost(const Pair& se, bool) override {
      Bits moved = se.first;
      flip(moved);
      return se.second.diff(k.value(moved));
   }
   bool operator==(const kestrel::Move<Pair>&) override { return false; }
   // The tabu attribute: the items flipped.
   std::uint64_t attribute() const { return static_cast<std::uint64_t>(i * 16 + j + 1); }

   int i, j;
   const Knapsack& k;

private:
   void flip(Bits& s) const {
      s[i] = !s[i];
      if (j >= 0) s[j] = !s[j];
   }
};

// Draws a flip of a uniform item, or of two distinct ones (an exchange when one is packed),
// from the generator it is given.
template <class Random>
class FlipNS : public kestrel::NS<Pair> {
public:
   FlipNS(Random& rg, const Knapsack& k) : rg(rg), k(k) {}
   kestrel::uptr<kestrel::Move<Pair>> randomMove(const Pair& se) override {
      const auto n = static_cast<unsigned>(se.first.size());
      const int i = static_cast<int>(rg.rand(n));
      int j = -1;
      if (rg.rand(2) == 1) j = static_cast<int>((i + 1 + rg.rand(n - 1)) % n);
      return std::make_unique<Flip>(i, j, k);
   }
   Random& rg;
   const Knapsack& k;
};

// Records what a run reports; may stop it after a block or raise in one of its hooks.
class Recorder : public kestrel::SearchObserver<Pair> {
public:
   void started(const Pair& initial) override { start = initial.first; }
   void newBest(const Pair& best, std::uint64_t iteration) override {
      if (throwAtBest) {
         throwAtBest = false;
         throw std::runtime_error("observer failed");
      }
      bests.push_back(best.second.evaluation());
      at.push_back(iteration);
   }
   void blockEnded(const kestrel::SearchReport& report) override {
      currents.push_back(report.current);
      blocks.push_back(report.iterations);
   }
   bool stopAfter(const kestrel::SearchReport& report) override {
      return report.block == stopAtBlock;
   }
   void finished(const Pair&, SearchStop why, std::uint64_t) override { reason = why; }

   Bits start;
   std::vector<double> bests, currents;
   std::vector<std::uint64_t> at, blocks;
   std::uint64_t stopAtBlock = 0;  // 0: never
   bool throwAtBest = false;       // once
   SearchStop reason = SearchStop::NoSolution;
};

// One search of the table with its components. `block` is its iterations per block.
struct Rig {
   Knapsack problem;
   KnapsackEvaluator ev{problem};
   kestrel::Xoshiro256 gen;
   FlipNS<kestrel::Xoshiro256> ns{gen, problem};
   kestrel::RandGen rg;
   std::unique_ptr<kestrel::ObservedSearch<Pair>> search;
   std::uint64_t block = 0;

   explicit Rig(unsigned seed) : gen(seed), rg(seed) {}

   Pair start() { return Pair(Bits(problem.profit.size(), false), ev.evaluate(Bits(12, false))); }
};

struct Kind {
   const char* name;
   std::function<void(Rig&, kestrel::op<double> target)> make;
};

template <class History>
void lateAcceptance(Rig& s, kestrel::op<double> target) {
   using Search = kestrel::LateAcceptance<Pair, Ev, History>;
   typename Search::Parameters p;
   p.historyLength = 500;
   p.blockIterations = s.block = 100;
   p.target = target;
   s.search = std::make_unique<Search>(s.ev, s.ns, p);
}

void tabu(Rig& s, kestrel::op<double> target) {
   using Search = kestrel::TabuSearch<Pair>;
   Search::Parameters p;
   p.tenure = 3;
   p.sampleSize = 6;
   p.blockIterations = s.block = 120;
   p.target = target;
   const auto attribute = [](const kestrel::Move<Pair>& m, const Pair&) -> std::uint64_t {
      return static_cast<const Flip&>(m).attribute();
   };
   s.search = std::make_unique<Search>(s.ev, s.ns, attribute, p);
}

template <class Acceptance>
void iteratedLocal(Rig& s, kestrel::op<double> target) {
   using Search = kestrel::IteratedLocalSearch<Pair, Ev, Acceptance>;
   typename Search::Parameters p;
   p.strength = 2;
   p.patience = 30;
   p.blockIterations = s.block = 100;
   p.target = target;
   Acceptance acceptance;
   if constexpr (std::is_same_v<Acceptance, kestrel::AcceptMetropolis>) acceptance.temperature = 5;
   s.search = std::make_unique<Search>(s.ev, s.ns, s.ns, s.rg, p, acceptance);
}

template <unsigned Threads>
void tempering(Rig& s, kestrel::op<double> target) {
   using Search = kestrel::ParallelTempering<Pair>;
   Search::Parameters p;
   p.replicas = 5;
   p.exchangeEvery = 20;
   p.threads = Threads;
   p.seed = s.gen();
   p.target = target;
   s.block = p.replicas * p.exchangeEvery;
   const Knapsack& k = s.problem;
   s.search = std::make_unique<Search>(
       s.ev,
       [&k](kestrel::Xoshiro256& rg, std::size_t) {
          return std::make_unique<FlipNS<kestrel::Xoshiro256>>(rg, k);
       },
       p);
}

const Kind kinds[] = {
    {"LateAcceptance", lateAcceptance<kestrel::LateAcceptanceHistory>},
    {"DiversifiedLateAcceptance", lateAcceptance<kestrel::DiversifiedHistory>},
    {"TabuSearch", tabu},
    {"IteratedLocalSearchBetter", iteratedLocal<kestrel::AcceptBetter>},
    {"IteratedLocalSearchMetropolis", iteratedLocal<kestrel::AcceptMetropolis>},
    {"ParallelTemperingOneThread", tempering<1>},
    {"ParallelTemperingThreeThreads", tempering<3>},
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class Searches : public ::testing::TestWithParam<Kind> {};

kestrel::StopCriteria<Ev> iterations(std::uint64_t budget) {
   kestrel::StopCriteria<Ev> stop(0.0);
   stop.maxEvCount = budget;
   return stop;
}

// What one run gave.
struct Outcome {
   Recorder record;
   double best = 0;
   std::uint64_t iterations = 0;
   SearchStop reason = SearchStop::NoSolution;
   kestrel::SearchStatus status = kestrel::SearchStatus::NO_REPORT;
};

Outcome run(const Kind& kind, unsigned seed, std::uint64_t budget, bool moveCosts = true,
            kestrel::op<double> target = std::nullopt) {
   Rig s(seed);
   s.ev.setAllowCosts(moveCosts);
   kind.make(s, target);
   Outcome out;
   s.search->addObserver(out.record);
   out.status = s.search->search(s.start(), iterations(budget));
   out.best = s.search->best->second.evaluation();
   out.iterations = s.search->getIterations();
   out.reason = s.search->getStopReason();
   return out;
}

TEST_P(Searches, FindTheBruteForcedOptimumAndStopAtTheTarget) {
   const double optimum = Knapsack().bruteForce();
   for (unsigned seed : {1u, 2u}) {
      const Outcome out = run(GetParam(), seed, 1000000, true, optimum);
      EXPECT_EQ(out.status, kestrel::SearchStatus::GLOBAL_OPT) << seed;
      EXPECT_EQ(out.reason, SearchStop::Target) << seed;
      EXPECT_EQ(out.record.reason, SearchStop::Target) << seed;
      EXPECT_EQ(out.best, optimum) << seed;
      EXPECT_LT(out.iterations, 1000000u) << seed;
      EXPECT_EQ(out.record.bests.back(), optimum) << seed;
      EXPECT_TRUE(std::is_sorted(out.record.bests.begin(), out.record.bests.end())) << seed;
   }
}

// The same seed and budget give the same run, whether the moves price themselves or are
// measured by re-evaluation (the values are integers: both paths compute the same doubles).
TEST_P(Searches, RepeatTheirRunForASeedAndKeepTheIterationBudget) {
   const Outcome a = run(GetParam(), 7, 3001);
   const Outcome b = run(GetParam(), 7, 3001);
   const Outcome measured = run(GetParam(), 7, 3001, false);
   for (const Outcome* other : {&b, &measured}) {
      EXPECT_EQ(a.record.bests, other->record.bests);
      EXPECT_EQ(a.record.at, other->record.at);
      EXPECT_EQ(a.record.currents, other->record.currents);
      EXPECT_EQ(a.best, other->best);
   }
   EXPECT_EQ(a.iterations, 3001u);
   EXPECT_EQ(a.record.blocks.back(), 3001u);
   EXPECT_EQ(a.reason, SearchStop::IterationBudget);
   EXPECT_EQ(a.status, kestrel::SearchStatus::NO_REPORT);
   EXPECT_GT(a.record.bests.size(), 1u);
   const Outcome other = run(GetParam(), 8, 3001);
   EXPECT_NE(a.record.currents, other.record.currents);
}

TEST_P(Searches, EndForTheirStopCriteria) {
   Rig s(3);
   GetParam().make(s, std::nullopt);
   // The caller's rule, asked after each block.
   int asked = 0;
   kestrel::StopCriteria<Ev> rule([&](const kestrel::op<Ev>& best) {
      EXPECT_TRUE(best.has_value());
      return ++asked == 2;
   });
   rule.maxEvCount = 1000000;
   s.search->search(s.start(), rule);
   EXPECT_EQ(s.search->getStopReason(), SearchStop::Requested);
   EXPECT_EQ(s.search->getIterations(), 2 * s.block);

   // A time limit alone.
   s.search->search(s.start(), kestrel::StopCriteria<Ev>(0.02));
   EXPECT_EQ(s.search->getStopReason(), SearchStop::TimeBudget);
   EXPECT_GT(s.search->getIterations(), 0u);

   // No budget at all, and no start.
   EXPECT_THROW(s.search->search(s.start(), kestrel::StopCriteria<Ev>(0.0)), std::invalid_argument);
   s.search->best.reset();
   EXPECT_EQ(s.search->search(iterations(100)), kestrel::SearchStatus::NO_SOLUTION);
   EXPECT_EQ(s.search->getStopReason(), SearchStop::NoSolution);
}

// The start left in `best` is where the search starts.
TEST_P(Searches, EndForAnObserverThatStopsThem) {
   Rig s(4);
   GetParam().make(s, std::nullopt);
   Recorder observer;
   observer.stopAtBlock = 3;
   s.search->addObserver(observer);
   const Bits start{true,  false, true,  false, false, false,
                    false, false, false, false, false, false};
   s.search->best = Pair(start, s.ev.evaluate(start));
   s.search->search(iterations(1000000));
   EXPECT_EQ(observer.start, start);
   EXPECT_EQ(s.search->getStopReason(), SearchStop::Observer);
   EXPECT_STREQ(kestrel::stopName(s.search->getStopReason()), "observer");
   EXPECT_EQ(observer.blocks.size(), 3u);
   EXPECT_EQ(s.search->getIterations(), 3 * s.block);
}

// An observer's exception leaves search(); the search runs again afterwards, and its run is
// the one a search that never met the exception makes.
TEST_P(Searches, LetAnObserversExceptionThroughAndStayUsable) {
   Rig s(5);
   GetParam().make(s, std::nullopt);
   Recorder observer;
   observer.throwAtBest = true;
   s.search->addObserver(observer);
   EXPECT_THROW(s.search->search(s.start(), iterations(2000)), std::runtime_error);
   EXPECT_EQ(s.search->search(s.start(), iterations(2000)), kestrel::SearchStatus::NO_REPORT);
   EXPECT_EQ(s.search->getStopReason(), SearchStop::IterationBudget);
   EXPECT_EQ(s.search->getIterations(), 2000u);
   EXPECT_EQ(observer.reason, SearchStop::IterationBudget);
}

INSTANTIATE_TEST_SUITE_P(EachSearch, Searches, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Parallel tempering: one run for a seed, whatever the number of threads (more threads than
// replicas too, and a count that does not divide them).
TEST(ParallelTempering, GivesTheSameRunForAnyThreadCount) {
   using Search = kestrel::ParallelTempering<Pair>;
   const Knapsack k;
   KnapsackEvaluator ev(k);
   const auto once = [&](unsigned threads) {
      Search::Parameters p;
      p.replicas = 6;
      p.exchangeEvery = 50;
      p.threads = threads;
      p.seed = 11;
      Search search(
          ev,
          [&k](kestrel::Xoshiro256& rg, std::size_t) {
             return std::make_unique<FlipNS<kestrel::Xoshiro256>>(rg, k);
          },
          p);
      Recorder record;
      search.addObserver(record);
      search.search(Pair(Bits(12, false), ev.evaluate(Bits(12, false))), iterations(12345));
      EXPECT_EQ(search.getIterations(), 12345u);
      return std::make_tuple(record.bests, record.currents, search.getExchangesMade(),
                             search.getTemperatures());
   };
   const auto one = once(1);
   for (unsigned threads : {2u, 4u, 7u}) EXPECT_EQ(once(threads), one) << threads;
   const auto& [bests, currents, made, temperatures] = one;
   EXPECT_EQ(bests.back(), k.bruteForce());
   EXPECT_TRUE(std::is_sorted(temperatures.begin(), temperatures.end()));
   EXPECT_GT(std::accumulate(made.begin(), made.end(), std::uint64_t{0}), 0u);
}

// A replica's failure on a worker thread leaves search() once the round is over; the workers
// are gone when the search object goes.
TEST(ParallelTempering, PassesOnAReplicasExceptionFromItsThread) {
   using Search = kestrel::ParallelTempering<Pair>;
   const Knapsack k;
   KnapsackEvaluator ev(k);
   Search::Parameters p;
   p.replicas = 4;
   p.threads = 4;
   p.temperatures = {1, 2, 4, 8};
   Search search(
       ev,
       [&k](kestrel::Xoshiro256& rg, std::size_t index) -> std::unique_ptr<kestrel::NS<Pair>> {
          if (index != 2) return std::make_unique<FlipNS<kestrel::Xoshiro256>>(rg, k);
          return std::make_unique<ScriptedNS>(
              [](const Pair&) -> kestrel::uptr<kestrel::Move<Pair>> {
                 throw std::runtime_error("replica 2 failed");
              });
       },
       p);
   EXPECT_THROW(
       search.search(Pair(Bits(12, false), ev.evaluate(Bits(12, false))), iterations(1000)),
       std::runtime_error);
}

// A round cut short by an exception keeps its moves and its replicas' bests: a caller that
// takes the best so far (Python's on_interrupt="return") had the start and no moves.
TEST(ParallelTempering, ARoundCutShortKeepsItsBestAndItsMoves) {
   using Search = kestrel::ParallelTempering<Pair>;
   const Knapsack k;
   KnapsackEvaluator ev(k);
   Search::Parameters p;
   p.replicas = 2;
   p.threads = 1;  // replica 0 walks its whole round before replica 1 fails
   p.temperatures = {1, 2};
   p.exchangeEvery = 20000;
   int drawn = 0;
   Search search(
       ev,
       [&](kestrel::Xoshiro256& rg, std::size_t index) -> std::unique_ptr<kestrel::NS<Pair>> {
          if (index == 0) return std::make_unique<FlipNS<kestrel::Xoshiro256>>(rg, k);
          return std::make_unique<ScriptedNS>(
              [&](const Pair&) -> kestrel::uptr<kestrel::Move<Pair>> {
                 if (++drawn > 50) throw std::runtime_error("interrupted");
                 return std::make_unique<Flip>(0, -1, k);
              });
       },
       p);
   EXPECT_THROW(
       search.search(Pair(Bits(12, false), ev.evaluate(Bits(12, false))), iterations(100000)),
       std::runtime_error);
   ASSERT_TRUE(search.best);
   EXPECT_GT(search.best->second.evaluation(), 0);  // the empty start is worth 0
   EXPECT_EQ(search.getIterations(), 20000u + 51u);
}

// A replica that raises ends the round of the others at their next move: they walked it whole
// (from Python, Ctrl-C waited for every replica's round of exchange_every moves).
TEST(ParallelTempering, AReplicaThatRaisesEndsTheOthersRound) {
   using Search = kestrel::ParallelTempering<Pair>;
   const Knapsack k;
   KnapsackEvaluator ev(k);
   Search::Parameters p;
   p.replicas = 2;
   p.threads = 2;
   p.temperatures = {1, 2};
   p.exchangeEvery = 100000000;  // a round of 10^8 moves, some seconds, were it walked whole
   Search search(
       ev,
       [&](kestrel::Xoshiro256& rg, std::size_t index) -> std::unique_ptr<kestrel::NS<Pair>> {
          if (index == 0) return std::make_unique<FlipNS<kestrel::Xoshiro256>>(rg, k);
          return std::make_unique<ScriptedNS>(
              [](const Pair&) -> kestrel::uptr<kestrel::Move<Pair>> {
                 throw std::runtime_error("interrupted");
              });
       },
       p);
   EXPECT_THROW(
       search.search(Pair(Bits(12, false), ev.evaluate(Bits(12, false))), iterations(1000000000)),
       std::runtime_error);
   EXPECT_LT(search.getIterations(), 100000000u);
}

// A ladder of 0s is calibrated: cold below hot; a bad parameter names itself.
TEST(ParallelTempering, CalibratesItsLadderAndRefusesBadParameters) {
   using Search = kestrel::ParallelTempering<Pair>;
   const Knapsack k;
   KnapsackEvaluator ev(k);
   const auto flips = [&k](kestrel::Xoshiro256& rg, std::size_t) {
      return std::make_unique<FlipNS<kestrel::Xoshiro256>>(rg, k);
   };
   Search::Parameters p;
   p.temperatures = {0, 3, 0};
   Search search(ev, flips, p);
   search.search(Pair(Bits(12, false), ev.evaluate(Bits(12, false))), iterations(3000));
   const std::vector<double>& t = search.getTemperatures();
   ASSERT_EQ(t.size(), 3u);
   EXPECT_GT(t[0], 0);
   EXPECT_EQ(t[1], 3);
   EXPECT_GT(t[2], t[0]);

   struct Case {
      const char* field;
      std::function<void(Search::Parameters&)> spoil;
   };
   const std::vector<Case> cases = {
       {"replicas", [](auto& q) { q.replicas = 0; }},
       {"temperatures",
        [](auto& q) {
           q.temperatures = {1, -1};
        }},
       {"hotTemperature", [](auto& q) { q.coldTemperature = 5, q.hotTemperature = 1; }},
       {"coldAcceptance", [](auto& q) { q.coldAcceptance = 0; }},
       {"exchangeEvery", [](auto& q) { q.exchangeEvery = 0; }},
       {"threads", [](auto& q) { q.threads = 0; }},
       {"rejectBeyond", [](auto& q) { q.rejectBeyond = -1; }},
   };
   for (const Case& c : cases) {
      Search::Parameters bad;
      c.spoil(bad);
      try {
         Search refused(ev, flips, bad);
         ADD_FAILURE() << c.field << " was taken";
      } catch (const std::invalid_argument& e) {
         EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
      }
   }
}

// A search built with an initial search starts from its solution, and ends without one.
TEST(Searches, StartFromTheirInitialSearch) {
   Rig s(2);
   FixedConstructive constructive(Bits(12, true));
   kestrel::BasicInitialSearch<Pair> init(constructive, s.ev);
   kestrel::LateAcceptance<Pair> search(s.ev, init, s.ns);
   Recorder observer;
   search.addObserver(observer);
   EXPECT_EQ(search.search(iterations(100)), kestrel::SearchStatus::NO_REPORT);
   EXPECT_EQ(observer.start, Bits(12, true));
   EXPECT_EQ(constructive.calls, 1);
   search.best.reset();
   constructive.solution.reset();
   EXPECT_EQ(search.search(iterations(100)), kestrel::SearchStatus::NO_SOLUTION);
   EXPECT_EQ(search.getStopReason(), SearchStop::NoSolution);
}

// The other searches name a bad parameter too.
TEST(Searches, RefuseParametersNoSearchCanUse) {
   Rig s(1);
   const auto refused = [](const std::function<void()>& make, const char* field) {
      try {
         make();
         ADD_FAILURE() << field << " was taken";
      } catch (const std::invalid_argument& e) {
         EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
      }
   };
   using LA = kestrel::LateAcceptance<Pair>;
   using TS = kestrel::TabuSearch<Pair>;
   using ILS = kestrel::IteratedLocalSearch<Pair>;
   const auto attribute = [](const kestrel::Move<Pair>&, const Pair&) -> std::uint64_t {
      return 0;
   };
   refused([&] { LA(s.ev, s.ns, LA::Parameters{0, 10, {}}); }, "historyLength");
   refused([&] { LA(s.ev, s.ns, LA::Parameters{10, 0, {}}); }, "blockIterations");
   refused([&] { TS(s.ev, s.ns, attribute, TS::Parameters{3, 0, 10, {}}); }, "sampleSize");
   refused(
       [&] {
          TS(s.ev, s.ns, kestrel::TabuAttribute<Pair>(), TS::Parameters{})
              .search(s.start(), iterations(5));
       },
       "attribute");
   refused([&] { ILS(s.ev, s.ns, s.ns, s.rg, ILS::Parameters{0, 10, 10, {}}); }, "strength");
   refused([&] { ILS(s.ev, s.ns, s.ns, s.rg, ILS::Parameters{1, 0, 10, {}}); }, "patience");
}

// Burke and Bykov's history takes a candidate no worse than the current value or than the
// value `length` iterations ago; the diversified one a sideways move or one above its worst.
TEST(LateAcceptanceHistories, AcceptAsTheirRulesSay) {
   kestrel::LateAcceptanceHistory late;
   late.reset(2, 5);
   late.update(8, 5);                  // entry 0: 8
   late.update(9, 8);                  // entry 1: 9; the next comparison is with entry 0
   EXPECT_TRUE(late.accepts(9, 9));    // no worse than the current value
   EXPECT_TRUE(late.accepts(8.5, 9));  // worse than it, but not than the value of 2 ago
   EXPECT_FALSE(late.accepts(7, 9));   // worse than both
   EXPECT_EQ(late.entries(), (std::vector<double>{8, 9}));

   kestrel::DiversifiedHistory diverse;
   diverse.reset(3, 10);
   EXPECT_TRUE(diverse.accepts(10, 10));   // sideways
   EXPECT_FALSE(diverse.accepts(9, 10));   // not above the worst entry, 10
   EXPECT_FALSE(diverse.accepts(10, 12));  // neither
   diverse.update(12, 10);                 // improved, and beyond entry 0: replaced
   diverse.update(12, 12);                 // beyond entry 1 but no improvement: kept
   EXPECT_EQ(diverse.entries(), (std::vector<double>{12, 10, 10}));
   EXPECT_EQ(diverse.worstEntry(), 10);
   diverse.update(8, 12);  // worse than entry 2: it falls to 8, the new worst
   EXPECT_EQ(diverse.worstEntry(), 8);
   EXPECT_TRUE(diverse.accepts(9, 12));
   diverse.update(11, 8);  // worse than entry 0 (12): it falls to 11
   diverse.update(11, 8);  // improved, beyond entry 1 (10): replaced
   diverse.update(11, 8);  // improved, beyond entry 2 (8, the last worst): the worst found again
   EXPECT_EQ(diverse.entries(), (std::vector<double>{11, 11, 11}));
   EXPECT_EQ(diverse.worstEntry(), 11);
}

TEST(TabuList, HoldsTheLastTenureAttributes) {
   kestrel::TabuList list(2);
   list.add(1);
   list.add(2);
   EXPECT_TRUE(list.contains(1) && list.contains(2));
   list.add(3);
   EXPECT_FALSE(list.contains(1));
   EXPECT_TRUE(list.contains(2) && list.contains(3));
   EXPECT_EQ(list.size(), 2u);
   kestrel::TabuList none(0);
   none.add(1);
   EXPECT_FALSE(none.contains(1));
}

// Scripted steps of one move each, from nothing packed, with scores +3 for item 0 and -1 for
// item 1: flip 1 (to -1, a worsening step), flip 0 (to 2, the best), then a third flip. Flipping
// 0 back is tabu and would give -1: forbidden. Flipping 1 back is tabu but gives 3, a new best:
// aspiration allows it. Without a tabu list both are made.
TEST(TabuSearch, TheListForbidsAndAspirationAllows) {
   struct Case {
      int third;
      std::uint64_t tenure;
      Bits end;
      std::uint64_t aspirations;
   };
   const Case cases[] = {
       {0, 2, Bits{true, true}, 0},   // forbidden: nothing moves
       {1, 2, Bits{true, false}, 1},  // aspiration
       {0, 0, Bits{false, true}, 0},  // no list: the worsening flip is made
       {1, 0, Bits{true, false}, 0},  // no list: made, no aspiration needed
   };
   for (const Case& c : cases) {
      CountingEvaluator ev(false, {3, -1});
      const std::vector<int> script{1, 0, c.third};
      std::size_t next = 0;
      ScriptedNS ns([&](const Pair&) -> kestrel::uptr<kestrel::Move<Pair>> {
         return std::make_unique<FlipMove>(script.at(next++));
      });
      using Search = kestrel::TabuSearch<Pair>;
      Search::Parameters p;
      p.tenure = c.tenure;
      p.sampleSize = 1;
      Search search(
          ev, ns,
          [](const kestrel::Move<Pair>& m, const Pair&) -> std::uint64_t {
             return static_cast<const FlipMove&>(m).k;
          },
          p);
      Recorder record;
      search.addObserver(record);
      search.search(Pair(Bits{false, false}, Ev(0.0)), iterations(3));
      EXPECT_EQ(record.currents.back(), ev.evaluate(c.end).evaluation()) << c.third << c.tenure;
      EXPECT_EQ(search.getAspirations(), c.aspirations) << c.third << c.tenure;
      EXPECT_EQ(search.getTabuList().size(), c.tenure) << c.third << c.tenure;
   }
}

TEST(IteratedLocalSearchAcceptance, RulesTakeTheOptimaTheySay) {
   kestrel::RandGen rg(1);
   const kestrel::AcceptBetter better;
   const kestrel::AcceptAlways always;
   kestrel::AcceptMetropolis cold;
   cold.temperature = 1e-9;
   kestrel::AcceptMetropolis hot;
   hot.temperature = 1e9;
   struct Case {
      double candidate, incumbent;
      bool better, always, cold, hot;
   };
   for (const Case c : {Case{5, 4, true, true, true, true}, Case{4, 4, true, true, true, true},
                        Case{3, 4, false, true, false, true}}) {
      EXPECT_EQ(better(c.candidate, c.incumbent, rg), c.better) << c.candidate;
      EXPECT_EQ(always(c.candidate, c.incumbent, rg), c.always) << c.candidate;
      EXPECT_EQ(cold(c.candidate, c.incumbent, rg), c.cold) << c.candidate;
      EXPECT_EQ(hot(c.candidate, c.incumbent, rg), c.hot) << c.candidate;
   }
}

}  // namespace
