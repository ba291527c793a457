// SPDX-License-Identifier: MIT
// The knapsack solver's model: the one value function, instances in 64 bits, move costs against
// full evaluation, the standard form, the exact DP and solve() against brute force.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KP-plume.hpp"
#include "Knapsack/Generator.hpp"
#include "Knapsack/InstanceIo.hpp"
#include "Knapsack/Parallel.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/Solver.hpp"
#include "Knapsack/Value.hpp"
#include "Knapsack/ZeroOne/Annealing/CoreNeighbourhood.hpp"
#include "Knapsack/ZeroOne/Annealing/Evaluator.hpp"
#include "Knapsack/ZeroOne/Annealing/Move.hpp"
#include "Knapsack/ZeroOne/Annealing/SwapFill.hpp"
#include "Knapsack/ZeroOne/Bounds.hpp"
#include "Knapsack/ZeroOne/Core.hpp"
#include "Knapsack/ZeroOne/DantzigBound.hpp"
#include "Knapsack/ZeroOne/Exact/DynamicProgramming.hpp"
#include "Knapsack/ZeroOne/Exact/Minknap.hpp"
#include "Knapsack/ZeroOne/Exact/WindowExact.hpp"
#include "Knapsack/ZeroOne/Greedy.hpp"
#include "Knapsack/ZeroOne/PreparedInstance.hpp"
#include "Knapsack/ZeroOne/Searches/ZeroOneSearches.hpp"
#include "Knapsack/ZeroOne/SolverRuns.hpp"
#include "Knapsack/ZeroOne/StandardForm.hpp"
#include "support/Differential.hpp"
#include "support/RandomItems.hpp"
#include "support/TestSupport.hpp"

namespace {

using knapsack::Instance;

// The best program value over all 2^n selections, and whether one fits.
struct Brute {
   double value = -1e300;
   std::int64_t bestFeasible = INT64_MIN;
};
Brute bruteForce(const Instance& in) {
   Brute b;
   const std::size_t n = in.size();
   for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << n); ++mask) {
      std::vector<bool> s(n);
      for (std::size_t i = 0; i < n; ++i) s[i] = (mask >> i) & 1;
      const knapsack::Totals t = knapsack::totalsOf(in, s);
      b.value = std::max(b.value, knapsack::selectionValue(t.profit, t.weight, in.capacity()));
      if (t.weight <= in.capacity()) b.bestFeasible = std::max(b.bestFeasible, t.profit);
   }
   return b;
}

Instance randomInstance(std::mt19937& gen, std::size_t n, std::int64_t lo, std::int64_t hi,
                        std::int64_t scale, double capacityShare) {
   testsupport::RandomItems items = testsupport::randomItems(gen, n, lo, hi, scale);
   const auto capacity = static_cast<std::int64_t>(items.positiveWeight * capacityShare);
   return Instance(std::move(items.profits), std::move(items.weights), capacity);
}

knapsack::SolverResult solveFor(const Instance& in, std::uint64_t iterations, std::uint32_t seed,
                                knapsack::Method method = knapsack::Method::Prove) {
   knapsack::SolverOptions options;
   options.method = method;
   options.timeLimit = 0;
   options.iterations = iterations;
   options.seed = seed;
   return knapsack::solve(in, options);
}

constexpr knapsack::Method allMethods[] = {knapsack::Method::Prove, knapsack::Method::Anneal,
                                           knapsack::Method::Exact};

TEST(KnapsackValue, TheProgramsEvaluationAndTheSolversValueAgree) {
   struct Case {
      std::vector<int> p, w;
      int Q;
      std::vector<bool> s;
   };
   std::vector<Case> cases = {
       {{5, 4, 3}, {6, 5, 4}, 10, {true, false, true}},                  // fits
       {{5, 4, 3}, {6, 5, 4}, 10, {true, true, true}},                   // 5 over
       {{-5, 4}, {-6, 5}, -3, {true, false}},                            // negative values
       {{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, INT_MIN, {true, true}},  // far over
   };
   // An excess beyond what the 64-bit penalty holds exactly: 3000 items of weight INT_MAX.
   cases.push_back({std::vector<int>(3000, 1), std::vector<int>(3000, INT_MAX), INT_MIN,
                    std::vector<bool>(3000, true)});
   for (const Case& c : cases) {
      KP_plume::pKP.n = static_cast<int>(c.p.size());
      KP_plume::pKP.Q = c.Q;
      KP_plume::pKP.p = c.p;
      KP_plume::pKP.w = c.w;
      const Instance in(std::vector<std::int64_t>(c.p.begin(), c.p.end()),
                        std::vector<std::int64_t>(c.w.begin(), c.w.end()), c.Q);
      const knapsack::Totals t = knapsack::totalsOf(in, c.s);
      EXPECT_EQ(KP_plume::knapsackValue(c.s), knapsack::selectionValue(t.profit, t.weight, c.Q));
   }
   KP_plume::pKP = KP_plume::ProblemContext();
}

TEST(KnapsackInstance, RefusesSumsThatSixtyFourBitsCannotHold) {
   const std::int64_t big = INT64_MAX / 2 + 1;
   EXPECT_THROW(Instance({big, big}, {1, 1}, 1), knapsack::InvalidInstance);
   EXPECT_THROW(Instance({1, 1}, {big, big}, 1), knapsack::InvalidInstance);
   EXPECT_THROW(Instance({1, 1}, {big, 1}, -big), knapsack::InvalidInstance);  // the excess
   EXPECT_THROW(Instance({1}, {1, 2}, 1), knapsack::InvalidInstance);
   EXPECT_NO_THROW(Instance({big - 1, big - 1}, {1, 1}, 1));
   // A capacity of 0 or more leaves every excess exact whatever its size.
   EXPECT_NO_THROW(Instance({1, 1}, {big, 1}, big));
}

TEST(Solution, FlipAndSwapKeepTheTotalsOfTheSelection) {
   std::mt19937_64 gen(31);
   const testsupport::RandomItems items =
       testsupport::randomItems(gen, 40, -1000, 1000, std::int64_t{1} << 40);
   const knapsack::Instance in(items.profits, items.weights, 0);
   knapsack::Solution s(in, std::vector<bool>(in.size(), false));
   for (int step = 0; step < 2000; ++step) {
      const auto a = static_cast<knapsack::Item>(gen() % in.size());
      const auto b = static_cast<knapsack::Item>(gen() % in.size());
      if (step % 3 == 0 && s.isPacked(a) && !s.isPacked(b)) {
         s.swap(in, a, b);
         EXPECT_TRUE(s.isPacked(b) && !s.isPacked(a));
      } else {
         const bool was = s.isPacked(a);
         s.flip(in, a);
         EXPECT_NE(s.isPacked(a), was);
      }
      const knapsack::Totals totals = knapsack::totalsOf(in, s.packed());
      ASSERT_EQ(s.profit(), totals.profit) << "step " << step;
      ASSERT_EQ(s.weight(), totals.weight) << "step " << step;
   }
}

TEST(KnapsackMove, CostsEqualAFullEvaluation) {
   const Instance in({7, -3, 12, 5, 900000, 2}, {4, -2, 9, 3, 4000000, 1}, 10);
   knapsack::KnapsackEvaluator ev(in);
   knapsack::KnapsackMove move(ev);
   const std::vector<std::vector<bool>> selections = {
       {false, false, false, false, false, false},  // empty
       {true, true, false, true, false, true},      // fits exactly
       {true, true, true, true, false, true},       // over
       {true, false, true, true, true, true},       // far over
   };
   for (double penalty : {1000000.0, 1.3}) {
      ev.setRegime({penalty, false});
      for (const auto& bits : selections) {
         knapsack::ESolution se(knapsack::makeSolution(in, bits), knapsack::Evaluation());
         se.second = ev.evaluate(se.first);
         for (std::uint32_t i = 0; i < in.size(); ++i) {
            for (std::uint32_t j = 0; j <= in.size(); ++j) {
               if (j == in.size()) {
                  move.setFlip(i);
               } else if (bits[i] && !bits[j]) {
                  move.setSwap(i, j);
               } else {
                  continue;
               }
               const auto priced = move.cost(se, false);
               const auto complete = ev.moveCostComplete(move, se, false);
               ASSERT_TRUE(priced && complete);
               // Exact for the integral penalty; the difference of two large penalised values
               // carries their rounding otherwise.
               EXPECT_NEAR(priced->evaluation(), complete->evaluation(), 1e-6) << move.toString();
               EXPECT_NEAR(priced->getInfMeasure(), complete->getInfMeasure(), 1e-6)
                   << move.toString();
               if (penalty == 1000000.0) {
                  EXPECT_EQ(priced->evaluation(), complete->evaluation()) << move.toString();
               }
            }
         }
      }
   }
}

// The neighbourhood's lists follow the moves applied, go back along their journal to a copy of
// an earlier state (the best, to which the annealing returns), and are rebuilt for a state
// older than the journal or foreign to it.
TEST(KnapsackNeighbourhood, ListsFollowMovesAndGoBackToEarlierStates) {
   std::mt19937 gen(3);
   const Instance in = randomInstance(gen, 300, 1, 1000, 1, 0.5);
   const knapsack::Core core = knapsack::makeCore(in, 20);
   knapsack::KnapsackEvaluator ev(in);
   kestrel::Xoshiro256 rg(5);
   knapsack::CoreNeighbourhood<> ns(ev, core, rg, 0.5);
   std::vector<bool> start(in.size());
   for (std::size_t i = 0; i < start.size(); ++i) start[i] = gen() % 2 == 0;
   knapsack::ESolution se(knapsack::makeSolution(in, start), knapsack::Evaluation());
   std::vector<knapsack::ESolution> saved;
   const knapsack::ESolution foreign = se;  // never moved through the neighbourhood
   for (int step = 1; step <= 3000; ++step) {
      knapsack::KnapsackMove* move = ns.nextMove(se);
      ASSERT_TRUE(move);
      ASSERT_TRUE(ns.describes(se.first)) << step;
      if (move->canBeApplied(se)) move->applyUpdate(se);
      if (step % 40 == 0) saved.push_back(se);
      if (step % 170 == 0) se = saved[gen() % saved.size()];  // recent ones and older ones
      if (step % 1001 == 0) se = foreign;
   }
   ASSERT_TRUE(ns.nextMove(se));
   EXPECT_TRUE(ns.describes(se.first));
}

// Costs added up as the annealing adds them, over many moves with weights near 2^58: the
// value carried stays the one a full evaluation gives (to its last places), and its infeasibility
// measure is zero exactly when the selection fits (added up in doubles, the excess drifted until an
// overweight selection passed for feasible).
TEST(KnapsackMove, AddedUpCostsStayExactForHugeWeights) {
   std::mt19937_64 gen(8);
   const std::int64_t big = std::int64_t{1} << 58;
   std::vector<std::int64_t> p(12), w(12);
   std::int64_t total = 0;
   for (std::size_t i = 0; i < p.size(); ++i) {
      p[i] = big / 16 + static_cast<std::int64_t>(gen() % 1000);
      w[i] = big / 16 + static_cast<std::int64_t>(gen() % 1000);
      total += w[i];
   }
   const Instance in(p, w, total / 2 + 7);
   knapsack::KnapsackEvaluator ev(in);
   ev.setRegime({1.01, false});  // the mild penalty: overweight selections are visited
   knapsack::KnapsackMove move(ev);
   knapsack::ESolution se(knapsack::makeSolution(in, std::vector<bool>(in.size(), false)),
                          knapsack::Evaluation());
   se.second = ev.evaluate(se.first);
   int overweight = 0;
   for (int step = 0; step < 200000; ++step) {
      move.setFlip(static_cast<std::uint32_t>(gen() % in.size()));
      const auto cost = move.cost(se, false);
      ASSERT_TRUE(cost);
      move.applyUpdate(se);
      se.second.setObjFunction(se.second.getObjFunction() + cost->getObjFunction());
      se.second.setInfMeasure(se.second.getInfMeasure() + cost->getInfMeasure());
      se.second.outdated = false;
      const bool fits = se.first.weight() <= in.capacity();
      overweight += fits ? 0 : 1;
      ASSERT_EQ(se.second.isFeasible(), fits) << "step " << step;
      // Within a few units of the last place of the value, never more: nothing adds up.
      const double full = ev.evaluate(se.first).evaluation();
      ASSERT_LE(std::abs(se.second.evaluation() - full), 1e-15 * std::abs(full) + 1e-9)
          << "step " << step;
   }
   EXPECT_GT(overweight, 1000);
}

TEST(KnapsackCore, RanksByExactRatioWithTiesByIndex) {
   const std::int64_t big = std::int64_t{1} << 60;  // past 2^53: the exact comparison throughout
   struct Case {
      const char* name;
      std::vector<std::int64_t> profits, weights;
   };
   const std::vector<Case> cases = {
       {"equal ratios keep index order", {2, 4, 1, 6, 3}, {2, 4, 1, 6, 3}},
       {"mixed ties", {3, 6, 1, 2, 9, 5}, {1, 2, 2, 4, 3, 5}},
       // (2^52 + 2) / (2^52 + 1) < (2^52 + 1) / 2^52, but both round to the same double
       {"ratios a double cannot tell apart",
        {(std::int64_t{1} << 52) + 2, (std::int64_t{1} << 52) + 1, 7},
        {(std::int64_t{1} << 52) + 1, std::int64_t{1} << 52, 7}},
       {"values past 2^53", {big + 1, big, big + 3, 5}, {big, big, big + 1, 5}},
   };
   for (const Case& c : cases) {
      const Instance in(c.profits, c.weights, 0);
      std::vector<std::uint32_t> expected(in.size());
      for (std::uint32_t i = 0; i < in.size(); ++i) expected[i] = i;
      std::stable_sort(expected.begin(), expected.end(), [&in](std::uint32_t a, std::uint32_t b) {
         return knapsack::higherRatio(in, a, b);
      });
      EXPECT_EQ(knapsack::makeCore(in, 1).order, expected) << c.name;
   }
}

// The core sorts only a band around the break item: the break, the band, the zones, the greedy
// selection and the Dantzig bound are those of a full sort, also with items heavier than the
// capacity near the break.
TEST(KnapsackCore, ThePartialRankingAgreesWithAFullSort) {
   std::mt19937 gen(5);
   for (int round = 0; round < 12; ++round) {
      const std::size_t n = 500 + 700 * static_cast<std::size_t>(round % 3);
      std::uniform_int_distribution<std::int64_t> draw(1, round % 2 ? 30 : 1000);
      std::vector<std::int64_t> p(n), w(n);
      std::int64_t total = 0;
      for (std::size_t i = 0; i < n; ++i) {
         p[i] = draw(gen);
         w[i] = draw(gen);
         total += w[i];
      }
      std::int64_t capacity = total / (2 + round % 4);
      // Heavy items with the highest ratios: the break item, and more, exceed the capacity.
      if (round % 4 == 3) {
         capacity = 2000;
         for (std::size_t i = 0; i < 40; ++i) {
            w[i] = capacity + 1 + static_cast<std::int64_t>(i);
            p[i] = 1000 * w[i];
         }
      }
      const Instance in(p, w, capacity);
      std::vector<std::uint32_t> full(n);
      for (std::uint32_t i = 0; i < n; ++i) full[i] = i;
      std::stable_sort(full.begin(), full.end(), [&in](std::uint32_t a, std::uint32_t b) {
         return knapsack::higherRatio(in, a, b);
      });
      const knapsack::Core core = knapsack::makeCore(in, 20, 60);
      std::size_t breakRank = n;
      std::int64_t load = 0;
      for (std::size_t r = 0; r < n && breakRank == n; ++r) {
         load += in.weight(full[r]);
         if (load > capacity) breakRank = r;
      }
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_EQ(core.breakRank, breakRank);
      for (std::size_t r = core.sortedBegin; r < core.sortedEnd; ++r) {
         ASSERT_EQ(core.order[r], full[r]) << r;
      }
      EXPECT_GE(core.sortedEnd - core.sortedBegin, std::min<std::size_t>(n, 61));
      std::vector<bool> greedy(n, false);
      std::int64_t room = capacity;
      for (std::uint32_t item : full) {
         if (in.weight(item) <= room) {
            greedy[item] = true;
            room -= in.weight(item);
         }
      }
      EXPECT_EQ(knapsack::greedyStandard(in, core), greedy);
      knapsack::Core sorted = core;
      sorted.order = full;
      sorted.sortedBegin = 0;
      sorted.sortedEnd = n;
      EXPECT_EQ(knapsack::dantzigStandard(in, core).floor,
                knapsack::dantzigStandard(in, sorted).floor);
   }
}

TEST(KnapsackWindow, PacksTheWindowOptimallyForTheRoomTheRestLeaves) {
   std::mt19937 gen(11);
   knapsack::DynamicProgrammingTable table;  // one storage for every round, as in a run
   for (int round = 0; round < 30; ++round) {
      const Instance in = randomInstance(gen, 24, 1, 60, 1, 0.5);
      const knapsack::Core core = knapsack::makeCore(in, 8);
      std::vector<bool> start(in.size());
      for (std::size_t i = 0; i < in.size(); ++i) start[i] = gen() % 3 == 0;
      std::vector<bool> improved = start;
      const knapsack::WindowStep step =
          knapsack::improveWindow(in, core, improved, 8, 1 << 20, {}, &table);
      const bool changed = step.improved;
      if (changed) {
         EXPECT_GT(step.cells, 0u);
      }
      // The window is ranks [pivot - 8, pivot + 8]; brute force over it.
      const std::size_t pivot = std::min(core.breakRank, in.size() - 1);
      const std::size_t begin = pivot > 8 ? pivot - 8 : 0, end = std::min(in.size(), pivot + 9);
      std::vector<bool> inWindow(in.size(), false);
      for (std::size_t r = begin; r < end; ++r) inWindow[core.order[r]] = true;
      std::int64_t best = -1;
      for (std::uint32_t mask = 0; mask < (1u << (end - begin)); ++mask) {
         std::vector<bool> s = start;
         for (std::size_t r = begin; r < end; ++r) s[core.order[r]] = (mask >> (r - begin)) & 1;
         const knapsack::Totals t = knapsack::totalsOf(in, s);
         if (t.weight <= in.capacity()) best = std::max(best, t.profit);
      }
      const knapsack::Totals before = knapsack::totalsOf(in, start);
      const knapsack::Totals after = knapsack::totalsOf(in, improved);
      for (std::size_t i = 0; i < in.size(); ++i) {
         if (!inWindow[i]) {
            ASSERT_EQ(improved[i], start[i]) << "item " << i << " outside moved";
         }
      }
      if (best < 0) {
         EXPECT_FALSE(changed);  // the items outside overflow on their own
      } else if (before.weight <= in.capacity() && before.profit == best) {
         EXPECT_FALSE(changed);
      } else {
         EXPECT_TRUE(changed);
         EXPECT_LE(after.weight, in.capacity());
         EXPECT_EQ(after.profit, best);
      }
   }
}

TEST(KnapsackStandardForm, MapsSelectionsBackWithTheBaseProfit) {
   // Kept, always in (weight <= 0, profit >= 0), never in, complemented.
   const Instance in({5, 3, -4, -6, 0}, {4, -2, 3, -5, 0}, 2);
   const knapsack::StandardForm form(in);
   EXPECT_EQ(form.reduced().size(), 2u);
   EXPECT_EQ(form.reduced().capacity(), 2 + 2 + 5);
   // Room beyond the reduced items' weight (4 + 5) is dropped.
   EXPECT_EQ(knapsack::StandardForm(Instance({5, -6}, {4, -5}, 6)).reduced().capacity(), 9);
   EXPECT_EQ(form.baseProfit(), 3 - 6);
   const std::vector<bool> reduced = {true, false};  // item 0 in, the complemented one not
   EXPECT_EQ(form.expand(reduced), (std::vector<bool>{true, true, false, true, false}));
   EXPECT_EQ(form.reduce(form.expand(reduced)), reduced);
}

TEST(KnapsackExact, MatchesBruteForceWithAnOptimalSelection) {
   std::mt19937 gen(3);
   for (int round = 0; round < 40; ++round) {
      const Instance in = randomInstance(gen, 1 + round % 12, -20, 60, 1, 0.4);
      const knapsack::ExactResult exact = knapsack::solveExactly(in);
      const Brute brute = bruteForce(in);
      if (brute.bestFeasible == INT64_MIN) {
         EXPECT_EQ(exact.status, knapsack::ExactResult::Status::NoFit);
         continue;
      }
      ASSERT_EQ(exact.status, knapsack::ExactResult::Status::Solved);
      EXPECT_EQ(exact.profit, brute.bestFeasible);
      const knapsack::Totals t = knapsack::totalsOf(in, exact.selection);
      EXPECT_EQ(t.profit, exact.profit);
      EXPECT_LE(t.weight, in.capacity());
   }
   knapsack::DynamicProgrammingLimits small;
   small.maxCapacity = 10;
   EXPECT_EQ(knapsack::solveExactly(Instance({1, 2}, {30, 40}, 50), small).status,
             knapsack::ExactResult::Status::TooLarge);
}

// The Dantzig bound in decimal, rounded up from its exact parts: past 2^53 a double would
// print 2^53 + 1 as 2^53, below the optimum.
TEST(KnapsackBounds, TheDantzigBoundPrintsRoundedUpFromItsExactParts) {
   const struct {
      std::int64_t floor, remainder, divisor;
      int decimals;
      const char* text;
   } cases[] = {
       {37, 4, 5, 6, "37.800000"},
       {312, 2, 9, 6, "312.222223"},
       {9007199254740993, 0, 1, 2, "9007199254740993.00"},
       {-3, 1, 4, 2, "-2.75"},
       {-3, 876543211, 1000000000, 6, "-2.123456"},
       {5, 1, 3, 0, "6"},
       {0, 999999999, 1000000000, 2, "1.00"},
   };
   for (const auto& c : cases) {
      knapsack::DantzigBound bound;
      bound.floor = c.floor;
      bound.remainder = c.remainder;
      bound.divisor = c.divisor;
      EXPECT_EQ(knapsack::decimalUp(bound, c.decimals), c.text) << c.floor;
   }
}

// U2 from the ranking: never below the optimum, never above the Dantzig floor, and often below
// it.
TEST(KnapsackBounds, MartelloTothIsBetweenTheOptimumAndDantzig) {
   std::mt19937 gen(5);
   int tighter = 0;
   for (int round = 0; round < 200; ++round) {
      const Instance in = randomInstance(gen, 1 + round % 14, -20, 60, 1, 0.4);
      const Brute brute = bruteForce(in);
      const std::optional<std::int64_t> u2 = knapsack::martelloTothBound(in);
      ASSERT_EQ(u2.has_value(), knapsack::dantzigBound(in).has_value()) << round;
      if (!u2) continue;
      EXPECT_GE(*u2, brute.bestFeasible) << round;
      EXPECT_LE(*u2, knapsack::dantzigBound(in)->floor) << round;
   }
   for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      for (knapsack::Family family :
           {knapsack::Family::Uncorrelated, knapsack::Family::WeaklyCorrelated,
            knapsack::Family::StronglyCorrelated}) {
         const Instance in = knapsack::generate(family, 300, 1000, seed);
         const std::int64_t u2 = *knapsack::martelloTothBound(in);
         EXPECT_GE(u2, knapsack::solveExactly(in).profit);
         tighter += u2 < knapsack::dantzigBound(in)->floor;
      }
   }
   EXPECT_GT(tighter, 10);  // 9 of the first 24
}

// Small instances of every kind: 64-bit coefficients (capacity far above 2^31), negative
// profits and weights, n = 0 and 1, and nothing that fits.
TEST(KnapsackSolve, ReachesTheBruteForceOptimumOnSmallInstances) {
   std::mt19937 gen(11);
   std::vector<Instance> instances = {
       Instance({}, {}, 5),
       Instance({}, {}, -3),  // once stopped by "optimum", though nothing fits
       Instance({7}, {3}, 5),
       Instance({7}, {9}, 5),
       Instance({4, 5}, {9, 8}, 7),
       Instance({4, -5}, {9, -8}, -1),
       // Found by the fuzzer: the mild penalty, 10^-8 per unit here, once let one unit of
       // excess pass for feasible.
       Instance({2, 11}, {99999999, 1}, 99999999),
   };
   for (int round = 0; round < 12; ++round) {
      instances.push_back(randomInstance(gen, 10, 1, 1000, std::int64_t{1} << 33, 0.5));
      instances.push_back(randomInstance(gen, 10, -50, 100, 1, 0.3));
   }
   for (knapsack::Method method : allMethods) {
      for (std::size_t k = 0; k < instances.size(); ++k) {
         const Instance& in = instances[k];
         const Brute brute = bruteForce(in);
         const knapsack::SolverResult r = solveFor(in, 200000, 1, method);
         SCOPED_TRACE("method " + std::to_string(static_cast<int>(method)) + ", instance " +
                      std::to_string(k) + ", stop " + std::string(knapsack::stopName(r.stop)));
         EXPECT_EQ(r.value, brute.value);
         EXPECT_EQ(r.feasible, brute.bestFeasible != INT64_MIN);
         if (r.feasible) {
            EXPECT_EQ(r.profit, brute.bestFeasible);
            ASSERT_TRUE(r.bound.has_value());
            EXPECT_GE(*r.bound, r.profit);
            // The annealing alone proves only what the Dantzig floor shows.
            if (method != knapsack::Method::Anneal) {
               EXPECT_TRUE(r.provenOptimal);
            }
         } else {
            EXPECT_FALSE(r.provenOptimal);
            EXPECT_NE(r.stop, knapsack::Stop::Optimum);
         }
         const knapsack::Totals t = knapsack::totalsOf(in, r.selection);
         EXPECT_EQ(t.profit, r.profit);
         EXPECT_EQ(t.weight, r.weight);
      }
   }
   EXPECT_GT(instances[7].capacity(), std::int64_t{1} << 31);
}

// solve() runs the searches beyond the annealing alone, as the model does, on the instance and
// on one prepared already: under an iteration budget the same run as searchAlone()'s.
TEST(KnapsackSolve, RunsTheSearchesAloneAsTheModelDoes) {
   const Instance in = knapsack::generate(knapsack::Family::WeaklyCorrelated, 300, 1000, 2);
   const knapsack::PreparedInstance prepared(in);
   for (knapsack::Method method :
        {knapsack::Method::LateAcceptance, knapsack::Method::Tabu,
         knapsack::Method::IteratedLocalSearch, knapsack::Method::ParallelTempering}) {
      SCOPED_TRACE(static_cast<int>(method));
      knapsack::SolverOptions options;
      options.method = method;
      options.timeLimit = 0;
      options.iterations = 3000;
      options.seed = 4;
      const knapsack::SolverResult alone = knapsack::searchAlone(prepared, options);
      for (const knapsack::SolverResult& r :
           {knapsack::solve(in, options), knapsack::solve(prepared, options)}) {
         EXPECT_EQ(r.selection, alone.selection);
         EXPECT_EQ(r.iterations, alone.iterations);
         EXPECT_EQ(r.exactSeconds, 0);
      }
   }
}

// Profits past 2^53, where 2^61 - 100 and 2^61 - 1 are one double: the annealing once took its
// target as reached on the first tie, stopped after a few moves, called that the file's optimum
// and answered 2^61 - 100, below the greedy selection's 2^61 - 1 (the optimum).
TEST(KnapsackSolve, AnnealingPastTwoToThe53ComparesItsTargetInIntegers) {
   const std::int64_t big = std::int64_t{1} << 60;
   const Instance in({2 * big - 100, big, big - 1}, {2 * big, big, big}, 2 * big);
   const std::int64_t greedyValue = 2 * big - 1;
   const std::uint64_t budget = 200000;
   for (const knapsack::Start start : {knapsack::Start::Random, knapsack::Start::Empty}) {
      for (const std::uint32_t seed : {1u, 3u}) {
         knapsack::SolverOptions options;
         options.method = knapsack::Method::Anneal;
         options.start = start;
         options.timeLimit = 0;
         options.iterations = budget;
         options.seed = seed;
         const knapsack::SolverResult r = knapsack::solve(in, options);
         SCOPED_TRACE("start " + std::to_string(static_cast<int>(start)) + ", seed " +
                      std::to_string(seed) + ", stop " + std::string(knapsack::stopName(r.stop)));
         EXPECT_TRUE(r.feasible);
         EXPECT_GE(r.profit, greedyValue);
         ASSERT_TRUE(r.bound.has_value());
         if (r.stop == knapsack::Stop::Optimum || r.stop == knapsack::Stop::Target) {
            EXPECT_GE(r.profit, *r.bound);
         }
         EXPECT_GT(r.iterations, 100u);  // a run stopped by a double tie ended within ten moves
      }
   }
}

TEST(KnapsackSolve, SameSeedAndIterationsGiveTheSameRunInAnyThread) {
   for (knapsack::Method method : {knapsack::Method::Anneal, knapsack::Method::Prove}) {
      // Weakly correlated: the annealing's test; circle at 10^4: one the exact solver's turns
      // do not settle, so that the turns and the annealing both count.
      const Instance in =
          method == knapsack::Method::Anneal
              ? knapsack::generate(knapsack::Family::WeaklyCorrelated, 2000, 1000, 4)
              : knapsack::generate(knapsack::Family::Circle, 10000, 100000, 1);
      const knapsack::SolverResult a = solveFor(in, 300000, 7, method);
      knapsack::SolverResult b;
      std::thread([&] { b = solveFor(in, 300000, 7, method); }).join();
      EXPECT_EQ(a.selection, b.selection);
      EXPECT_EQ(a.iterations, b.iterations);
      EXPECT_EQ(a.bound, b.bound);
      EXPECT_EQ(a.iterations, 300000u);
      EXPECT_EQ(a.stop, knapsack::Stop::Iterations);
   }
}

// Differential: random instances of 0 to 22 items, of mixed signs with zeros, coefficients up
// to the 64-bit model's limit and capacities from negative to near 2^62, solved by every method
// with small and large budgets, checked against brute force (longer runs: solver_fuzzer).
TEST(KnapsackSolve, EveryMethodAgreesWithBruteForce) {
   std::mt19937_64 gen(2026);
   int checked = 0, fitting = 0;
   for (int round = 0; round < 150; ++round) {
      const std::size_t n = round < 140 ? gen() % 15 : 18 + gen() % 5;
      const int digits = static_cast<int>(gen() % 4);  // magnitudes: 10, 10^4, 10^9, the limit
      const std::int64_t limit = digits == 3
                                     ? (std::int64_t{1} << 62) / static_cast<std::int64_t>(n + 1)
                                     : std::int64_t{digits == 0   ? 10
                                                    : digits == 1 ? 10000
                                                                  : 1000000000};
      std::uniform_int_distribution<std::int64_t> value(-limit / 3, limit);
      std::vector<std::int64_t> p(n), w(n);
      std::int64_t total = 0;
      for (std::size_t i = 0; i < n; ++i) {
         p[i] = gen() % 10 == 0 ? 0 : value(gen);
         w[i] = gen() % 10 == 0 ? 0 : value(gen);
         total += w[i] > 0 ? w[i] : 0;
      }
      std::uniform_int_distribution<std::int64_t> share(-limit / 2, total + limit / 2);
      const Instance in(std::move(p), std::move(w), share(gen));
      const std::optional<std::int64_t> optimum = testsupport::bruteOptimum(in);
      fitting += optimum ? 1 : 0;
      for (knapsack::Method method : allMethods) {
         for (std::uint64_t budget : {std::uint64_t{1}, std::uint64_t{100}, std::uint64_t{50000}}) {
            const knapsack::SolverResult r = solveFor(in, budget, 3, method);
            const auto fault = testsupport::runFault(in, optimum, r);
            EXPECT_FALSE(fault) << *fault << " (round " << round << ", n " << n << ", method "
                                << static_cast<int>(method) << ", budget " << budget << ")";
            ++checked;
         }
      }
   }
   EXPECT_EQ(checked, 150 * 9);
   EXPECT_GT(fitting, 100);
   EXPECT_LT(fitting, 150);  // some instances where nothing fits, too
}

// Differential under time budgets: the default method's turns and threads pause the exact
// solver at moments no iteration budget reaches. Strongly correlated instances of 20 to 40
// items, budgets of half a millisecond to 20 ms, with and without the exact solver's thread,
// four runs at once, against the Bellman table; with the two instances on which resumed merges
// once reported selections over the capacity.
TEST(KnapsackSolve, TheDefaultUnderShortTimeBudgetsAgreesWithTheTable) {
   std::mt19937_64 gen(28);
   std::vector<Instance> instances;
   for (const char* name : {"resume24.txt", "resume306.txt"}) {
      std::ifstream file(std::string(KP_FIXTURES) + "/exact/" + name);
      std::stringstream text;
      text << file.rdbuf();
      instances.push_back(knapsack::readInstance(text.str(), knapsack::Layout::Plain));
   }
   for (int round = 0; round < 38; ++round) {
      const std::size_t n = 20 + gen() % 21;
      const auto family = round % 2 == 0 ? knapsack::Family::StronglyCorrelated
                                         : knapsack::Family::SpannerStronglyCorrelated;
      instances.push_back(knapsack::generate(family, n, 10000, static_cast<std::uint32_t>(gen())));
   }
   std::vector<std::int64_t> optima;
   for (const Instance& in : instances) {
      const knapsack::ExactResult table = knapsack::solveExactly(in);
      ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
      optima.push_back(table.profit);
   }
   int checked = 0;
   for (double seconds : {0.0005, 0.002, 0.02}) {
      for (bool thread : {true, false}) {
         std::vector<std::string> faults(instances.size() * 4);
         knapsack::forEachTask(faults.size(), 4, [&](std::size_t t) {
            knapsack::SolverOptions options;
            options.timeLimit = seconds;
            options.exactThread = thread;
            options.seed = static_cast<std::uint32_t>(t % 4 + 1);
            const Instance& in = instances[t / 4];
            const knapsack::SolverResult r = knapsack::solve(in, options);
            if (auto fault = testsupport::runFault(in, optima[t / 4], r)) faults[t] = *fault;
            if (r.stop == knapsack::Stop::Interrupted) faults[t] += " stopped as interrupted";
         });
         for (std::size_t t = 0; t < faults.size(); ++t) {
            EXPECT_EQ(faults[t], "")
                << "instance " << t / 4 << ", " << seconds << " s, thread " << thread;
            ++checked;
         }
      }
   }
   EXPECT_EQ(checked, 40 * 4 * 6);
}

// A tiny memory limit stops the exact solver at once; the annealing goes on to the end of the
// budget, and the run says the time ended it. It once ended at 0.7 of the budget in one thread.
TEST(KnapsackSolve, TheExactSolversMemoryLimitLeavesTheBudgetToTheAnnealing) {
   const Instance in = knapsack::generate(knapsack::Family::Circle, 3000, 100000, 1);
   for (bool thread : {true, false}) {
      knapsack::SolverOptions options;
      options.timeLimit = 0.3;
      options.exactThread = thread;
      options.exactMemory = 1000;
      const knapsack::SolverResult r = knapsack::solve(in, options);
      EXPECT_EQ(r.stop, knapsack::Stop::Time) << thread;
      EXPECT_FALSE(r.provenOptimal) << thread;
      EXPECT_GE(r.seconds, 0.3 - 0.05) << thread;  // within the budget's tolerance
      EXPECT_TRUE(r.feasible) << thread;
      // Without optimisation the annealing's set-up may take the whole budget.
      if (testsupport::timingHolds) {
         EXPECT_GT(r.iterations, 0u) << thread;
      }
   }
}

// Stopped by its memory limit, the exact solver alone answers with no less than the greedy
// selection: its own fallback fills the room in no order, and once answered below it.
TEST(KnapsackSolve, TheExactSolverAloneIsNeverBelowTheGreedySelection) {
   for (knapsack::Family family : knapsack::allFamilies()) {
      SCOPED_TRACE(knapsack::familyName(family));
      const Instance in = knapsack::generate(family, 3000, 100000, 1);
      knapsack::SolverOptions options;
      options.method = knapsack::Method::Exact;
      options.exactMemory = 1000;
      const knapsack::SolverResult r = knapsack::solve(in, options);
      ASSERT_TRUE(r.feasible);
      EXPECT_GE(r.profit, knapsack::totalsOf(in, *knapsack::greedySelection(in)).profit);
   }
}

// A proof whose selection is not recovered within the budget's tolerance (3 %, at least 30 ms,
// past it) ends the run there: the answer is the best selection held, its bound the proved
// optimum, and it is not called proved. (A groups instance of 1000 items, proved at 4.7 s of a
// 5 s budget, took 3.5 s more to recover its selection.) The run's clock is the test's: the
// budget is up, or not, as the recovery starts.
TEST(KnapsackSolve, AProofWhoseSelectionIsNotRecoveredInTheBudgetEndsTheRun) {
   // Its best state's history does not cover its first steps, and its solver's own fallback
   // is below the optimum.
   const Instance in = knapsack::generate(knapsack::Family::Circle, 200, 1000, 1);
   const std::int64_t optimum = knapsack::solveExactly(in).profit;
   const std::vector<bool> greedy = *knapsack::greedySelection(in);
   const std::int64_t greedyProfit = knapsack::totalsOf(in, greedy).profit;
   ASSERT_LT(greedyProfit, optimum);
   using knapsack::Stop;
   struct Case {
      double limit, elapsed;
      bool userStop, recovered;
      Stop stop;
   };
   const Case cases[] = {
       {1.0, 0.5, false, true, Stop::Optimum},    // within the budget
       {1.0, 1.02, false, true, Stop::Optimum},   // within its tolerance
       {1.0, 1.04, false, false, Stop::Time},     // past it
       {0.1, 0.125, false, true, Stop::Optimum},  // 30 ms at least
       {0.1, 0.135, false, false, Stop::Time},
       {0.0, 1e9, false, true, Stop::Optimum},  // no time budget
       {1.0, 0.0, true, false, Stop::Interrupted},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.limit) + " s, at " + std::to_string(c.elapsed) +
                   (c.userStop ? ", the user stops" : ""));
      knapsack::Minknap exact(in);
      ASSERT_EQ(exact.run(), knapsack::ExactStatus::Proved);
      knapsack::SolverOptions options;
      options.timeLimit = c.limit;
      if (c.userStop) options.stopRequested = [] { return true; };
      knapsack::SolverResult r;
      r.select(in, greedy);        // the annealing's answer
      r.stop = Stop::Interrupted;  // as the proof ends the annealing
      knapsack::takeExact(in, exact, r, options, [&c] { return c.elapsed; });
      EXPECT_EQ(r.stop, c.stop);
      ASSERT_TRUE(r.bound.has_value());
      EXPECT_EQ(*r.bound, optimum);
      ASSERT_EQ(r.selection.size(), in.size());
      const knapsack::Totals totals = knapsack::totalsOf(in, r.selection);
      EXPECT_EQ(totals.profit, r.profit);
      EXPECT_EQ(totals.weight, r.weight);
      EXPECT_LE(totals.weight, in.capacity());
      EXPECT_TRUE(r.feasible);
      EXPECT_EQ(r.provenOptimal, c.recovered);
      EXPECT_EQ(r.boundIsOptimum, !c.recovered);
      if (c.recovered) {
         EXPECT_EQ(r.profit, optimum);
      } else {
         EXPECT_LT(r.profit, optimum);
         EXPECT_GE(r.profit, greedyProfit);  // never below the selection held
      }
      // Its record knows the optimum either way, and whether the answer reaches it.
      knapsack::BatchRecord batch;
      batch.runs.emplace_back();
      batch.runs.back().result = r;
      knapsack::settle(batch);
      EXPECT_EQ(batch.optimum, optimum);
      EXPECT_EQ(knapsack::reachesOptimum(batch, r), c.recovered);
   }
}

// Every method keeps a time budget at 10^6 items, also where the exact solver's set-up, its
// cardinality bound or the recovery of its selection would take longer (they once took the
// runs to 1.4 to 2.5 times the budget). The tolerance is max(5 %, 50 ms), measured by the exact
// report; here, among other tests on a loaded machine, 20 %.
TEST(KnapsackSolve, TheBudgetHoldsAtAMillionItems) {
   if (!testsupport::timingHolds) GTEST_SKIP() << "a budget's tolerance needs an optimised build";
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 1000000, 10000, 1);
   const knapsack::PreparedInstance prepared(in);
   for (knapsack::Method method :
        {knapsack::Method::Prove, knapsack::Method::Anneal, knapsack::Method::Exact}) {
      for (bool thread : {true, false}) {
         knapsack::SolverOptions options;
         options.method = method;
         options.timeLimit = 1.0;
         options.exactThread = thread;
         const knapsack::SolverResult r = knapsack::solve(prepared, options);
         EXPECT_TRUE(r.feasible);
         if (r.provenOptimal) continue;
         EXPECT_EQ(r.stop, knapsack::Stop::Time);
         EXPECT_GE(r.seconds, 0.9) << static_cast<int>(method) << " " << thread;
         EXPECT_LE(r.seconds, 1.2) << static_cast<int>(method) << " " << thread;
      }
   }
}

// In one thread the exact solver gets turns during the annealing's, so that its proof ends the
// run long before the budget does (it once waited for the annealing's turn to end, at 0.7 of
// the budget). Optimised, the proof comes after 0.14 s; under a sanitizer, without
// optimisation and beside other tests, after up to 16 s.
TEST(KnapsackSolve, InOneThreadAProofDuringTheAnnealingEndsTheRun) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 10000, 100000, 1);
   knapsack::SolverOptions options;
   options.exactThread = false;
   options.timeLimit = 60;
   const knapsack::SolverResult r = knapsack::solve(in, options);
   EXPECT_TRUE(r.provenOptimal);
   EXPECT_EQ(r.stop, knapsack::Stop::Optimum);
   EXPECT_GT(r.iterations, 0u);  // proved after the annealing began
   EXPECT_LT(r.seconds, 30.0);
}

// Runs on one prepared instance, at once in several threads, give what runs that each rank the
// instance themselves give; so does one whose ranking has other radii than the options'.
TEST(KnapsackSolve, RunsSharingAPreparedInstanceGiveTheSameRuns) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 3000, 1000, 2);
   const knapsack::PreparedInstance shared(in);
   const knapsack::PreparedInstance otherRadii(in, 10, 20);
   for (knapsack::Method method : {knapsack::Method::Anneal, knapsack::Method::Prove}) {
      std::vector<knapsack::SolverResult> alone, together(4), other(4);
      std::vector<std::thread> threads;
      for (std::uint32_t seed = 1; seed <= 4; ++seed) {
         alone.push_back(solveFor(in, 200000, seed, method));
         threads.emplace_back([&, seed] {
            knapsack::SolverOptions options;
            options.method = method;
            options.timeLimit = 0;
            options.iterations = 200000;
            options.seed = seed;
            together[seed - 1] = knapsack::solve(shared, options);
            other[seed - 1] = knapsack::solve(otherRadii, options);
         });
      }
      for (std::thread& t : threads) t.join();
      for (std::size_t k = 0; k < 4; ++k) {
         EXPECT_EQ(together[k].selection, alone[k].selection) << k;
         EXPECT_EQ(together[k].iterations, alone[k].iterations) << k;
         EXPECT_EQ(other[k].selection, alone[k].selection) << k;
      }
   }
   const knapsack::InstanceBounds fromShared = knapsack::boundsOf(shared);
   const knapsack::InstanceBounds fromScratch = knapsack::boundsOf(in);
   EXPECT_EQ(fromShared.greedy, fromScratch.greedy);
   ASSERT_TRUE(fromShared.dantzig && fromScratch.dantzig);
   EXPECT_EQ(fromShared.dantzig->value, fromScratch.dantzig->value);
}

// Proved at once, in a thread of its own or in turns: the run ends long before its budget.
TEST(KnapsackSolve, TheDefaultEndsWhenItsAnswerIsProved) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 2000, 1000, 1);
   for (bool thread : {true, false}) {
      knapsack::SolverOptions options;
      options.timeLimit = 30;
      options.exactThread = thread;
      const knapsack::SolverResult r = knapsack::solve(in, options);
      EXPECT_TRUE(r.provenOptimal) << thread;
      EXPECT_EQ(r.stop, knapsack::Stop::Optimum);
      EXPECT_EQ(r.bound, r.profit);
      EXPECT_LT(r.seconds, 10);
      EXPECT_GT(r.exactSeconds, 0);
   }
}

// The exact solver and the annealing at once, sharing the best value (ThreadSanitizer runs
// this in CI), on an instance neither settles in the budget: the answer fits, and its bound
// is proved, no worse than Dantzig's.
TEST(KnapsackSolve, TheSharedIncumbentGivesAValidAnswerAndBound) {
   const Instance in = knapsack::generate(knapsack::Family::Circle, 10000, 100000, 1);
   knapsack::SolverOptions options;
   options.timeLimit = 0.3;
   const knapsack::SolverResult r = knapsack::solve(in, options);
   ASSERT_TRUE(r.feasible);
   ASSERT_TRUE(r.bound.has_value());
   EXPECT_GE(*r.bound, r.profit);
   EXPECT_LE(*r.bound, knapsack::dantzigBound(in)->floor);
   EXPECT_LE(*r.bound, *knapsack::martelloTothBound(in));
   EXPECT_EQ(knapsack::totalsOf(in, r.selection).profit, r.profit);
   EXPECT_GT(r.iterations, 0u);
}

// With a time and an iteration budget the run ends at whichever comes first; each cycle's share
// of the time used to end the whole run (0.83 s of 5). A time limit of 10^12 s once
// overflowed a conversion.
TEST(KnapsackSolve, BothBudgetsEndTheRunAtTheFirstSpent) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 5000, 100000, 2);
   knapsack::SolverOptions options;
   options.method = knapsack::Method::Anneal;
   options.timeLimit = 0.6;
   options.iterations = std::uint64_t{1} << 50;
   const knapsack::SolverResult timed = knapsack::solve(in, options);
   EXPECT_EQ(timed.stop, knapsack::Stop::Time);
   EXPECT_GT(timed.seconds, 0.45);  // not a sixth of it
   options.timeLimit = 1e12;
   options.iterations = 20000;
   const knapsack::SolverResult counted = knapsack::solve(in, options);
   EXPECT_EQ(counted.iterations, 20000u);
   EXPECT_EQ(counted.stop, knapsack::Stop::Iterations);
   // The proving method's exact turns, 8 states per iteration, past 64 bits for 2^62 of them.
   options.method = knapsack::Method::Prove;
   options.timeLimit = 0.2;
   options.iterations = std::uint64_t{1} << 62;
   const knapsack::SolverResult huge = knapsack::solve(in, options);
   EXPECT_TRUE(huge.feasible);
}

// The stages' best value is the original instance's: the relay once compared a standard-form
// weight with the original capacity (an item that frees 500 units kept every best at 0), and
// started from 0 when every profit that fits is negative.
TEST(KnapsackSolve, ProgressReportsTheBestOfTheOriginalInstance) {
   const Instance generated = knapsack::generate(knapsack::Family::WeaklyCorrelated, 300, 1000, 3);
   std::vector<std::int64_t> p = generated.profits(), w = generated.weights();
   std::vector<std::int64_t> q = p, v = w;
   p.push_back(0);
   w.push_back(-500);
   // Without it nothing fits (not even the empty selection): every profit that fits is negative.
   std::int64_t total = 0;
   for (std::int64_t weight : generated.weights()) total += weight;
   q.push_back(-1000000000);
   v.push_back(-(total + 1));
   const struct {
      const char* what;
      Instance instance;
   } cases[] = {
       {"an item that frees room", Instance(p, w, generated.capacity())},
       {"only negative profits fit", Instance(q, v, generated.capacity() - (total + 1))},
   };
   for (const auto& c : cases) {
      knapsack::SolverOptions options;
      options.method = knapsack::Method::Anneal;
      options.timeLimit = 0;
      options.iterations = 100000;
      std::vector<std::int64_t> bests;
      options.onStage = [&](const knapsack::Progress& progress) {
         bests.push_back(progress.best.value());
      };
      const knapsack::SolverResult r = knapsack::solve(c.instance, options);
      ASSERT_TRUE(r.feasible) << c.what;
      ASSERT_FALSE(bests.empty()) << c.what;
      // The last window step, after the last stage, may still add a little.
      const std::int64_t best = *std::max_element(bests.begin(), bests.end());
      EXPECT_LE(best, r.profit) << c.what;
      EXPECT_GE(best, r.profit - 1000) << c.what;
   }
}

// Each window step ends at its share of the time budget (5 %), whatever its table would take:
// the first before the first stage, the last after the last stage. A table of 2^32 cells on
// 10^4 strongly correlated items of range 10^5 would take seconds.
// Ends where no exchange of a packed item for an unpacked one, and no item added, gains and
// fits; never below its start, and at once when told to stop.
TEST(KnapsackExchange, EndsWhereNoExchangeGainsAndNeverLoses) {
   std::mt19937 gen(17);
   for (int round = 0; round < 40; ++round) {
      const Instance in = randomInstance(gen, 2 + round % 15, 1, 60, 1, 0.4);
      std::vector<bool> start(in.size(), false);
      for (std::size_t i = 0; i < in.size(); ++i) {
         start[i] =
             gen() % 2 == 0 && knapsack::totalsOf(in, start).weight + in.weight(i) <= in.capacity();
      }
      std::vector<bool> stopped = start;
      EXPECT_EQ(knapsack::improveBySwaps(in, stopped, [] { return true; }).exchanges, 0u);
      EXPECT_EQ(stopped, start);
      std::vector<bool> improved = start;
      const knapsack::SwapFillStep step = knapsack::improveBySwaps(in, improved, {});
      const knapsack::Totals before = knapsack::totalsOf(in, start);
      const knapsack::Totals after = knapsack::totalsOf(in, improved);
      ASSERT_LE(after.weight, in.capacity()) << round;
      EXPECT_EQ(step.exchanges == 0, after.profit == before.profit) << round;
      EXPECT_GE(after.profit, before.profit) << round;
      const knapsack::Weight room = in.capacity() - after.weight;
      for (std::size_t j = 0; j < in.size(); ++j) {
         if (improved[j]) continue;
         EXPECT_FALSE(in.weight(j) <= room) << round << ": item " << j << " fits";
         for (std::size_t i = 0; i < in.size(); ++i) {
            if (!improved[i]) continue;
            EXPECT_FALSE(in.weight(j) - in.weight(i) <= room && in.profit(j) > in.profit(i))
                << round << ": " << i << " for " << j;
         }
      }
   }
}

// The greedy selection of this instance packs its 712 lightest items, the most that fit, and
// leaves 6.8 * 10^6 of room, which the annealing's swaps near the break item do not fill: it
// ended with 711 items (below every selection of 712 that fits, as each item brings 10^6 more
// profit than weight) in 4 of 6 seeds at 1 s. One exchange of a light item for a heavy one
// fills it.
TEST(KnapsackExchange, FillsTheRoomByAnExchangeOfItemsFarApart) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 1000, 10000000, 1);
   std::vector<bool> packed = *knapsack::greedySelection(in);
   ASSERT_EQ(std::count(packed.begin(), packed.end(), true), 712);
   ASSERT_GT(in.capacity() - knapsack::totalsOf(in, packed).weight, 6000000);
   knapsack::improveBySwaps(in, packed, {});
   EXPECT_EQ(std::count(packed.begin(), packed.end(), true), 712);
   const knapsack::Totals totals = knapsack::totalsOf(in, packed);
   EXPECT_LE(totals.weight, in.capacity());
   EXPECT_LT(in.capacity() - totals.weight, 1000);
   // And the annealing alone takes it: above every selection of 711 items.
   const knapsack::SolverResult run = solveFor(in, 100000, 2, knapsack::Method::Anneal);
   EXPECT_GT(run.profit, in.capacity() + 711 * std::int64_t{1000000});
}

// The first stage comes after the set-up, the calibration and the start's steps; the same run
// without a window step measures the rest, which a sanitized build on a loaded machine took
// past 0.1 s.
TEST(KnapsackWindow, EachStepKeepsToItsShareOfTheTimeBudget) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 10000, 100000, 1);
   for (const double budget : {0.2, 0.5}) {
      knapsack::SolverOptions options;
      options.method = knapsack::Method::Anneal;
      options.timeLimit = budget;
      options.windowBits = std::uint64_t{1} << 32;
      double firstStage = -1, lastStage = 0;
      options.onStage = [&](const knapsack::Progress& progress) {
         if (firstStage < 0) firstStage = progress.seconds;
         lastStage = progress.seconds;
      };
      knapsack::SolverOptions noWindow = options;
      noWindow.windowRadius = 0;
      knapsack::solve(in, noWindow);
      ASSERT_GE(firstStage, 0);
      const double withoutWindow = firstStage;
      firstStage = -1;
      const knapsack::SolverResult r = knapsack::solve(in, options);
      ASSERT_GE(firstStage, 0);
      // The share, plus a row of the table after the share is spent.
      const double slack = testsupport::timingHolds ? 0.02 : 0.1;
      EXPECT_LE(firstStage, withoutWindow + 0.05 * budget + slack) << budget;
      EXPECT_LE(r.seconds - lastStage, 0.05 * budget + slack) << budget;
   }
}

// The cycles leave the steps after them what the steps took on the start: with a window step
// of a small table they run to the budget's end (they stopped at 0.95 of it, the window's whole
// share, whatever the step took).
TEST(KnapsackWindow, TheCyclesLeaveTheStepsAfterThemWhatTheyTookOnTheStart) {
   if (!testsupport::timingHolds) GTEST_SKIP() << "the budget's end needs an optimised build";
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 1000, 10000000, 1);
   knapsack::SolverOptions options;
   options.method = knapsack::Method::Anneal;
   options.timeLimit = 0.5;
   options.windowBits = 1024;
   double lastStage = 0;
   options.onStage = [&](const knapsack::Progress& progress) { lastStage = progress.seconds; };
   const knapsack::SolverResult r = knapsack::solve(in, options);
   ASSERT_FALSE(r.provenOptimal);
   EXPECT_GE(lastStage, 0.98 * options.timeLimit);
   EXPECT_LE(r.seconds, 1.05 * options.timeLimit);
}

// A larger budget once packed the window's optimum before calibrating, froze the search and
// ended 0.013 % below the optimum that the smaller budget reached.
TEST(KnapsackSolve, ALargerBudgetDoesNoWorse) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 10000, 100000, 1);
   const auto anneal = knapsack::Method::Anneal;
   const knapsack::SolverResult shorter = solveFor(in, 2000000, 1, anneal);
   const knapsack::SolverResult longer = solveFor(in, 5000000, 1, anneal);
   EXPECT_GE(longer.profit, shorter.profit);
   EXPECT_EQ(longer.profit, 320917630);  // the optimum
}

TEST(KnapsackSolve, StopsAtAProvenOptimum) {
   // Every item has ratio 2 and the capacity is filled exactly: the Dantzig floor is reached.
   const Instance in({2, 4, 6, 8, 10, 12}, {1, 2, 3, 4, 5, 6}, 10);
   const knapsack::SolverResult r = solveFor(in, 100000000, 1);
   EXPECT_TRUE(r.provenOptimal);
   EXPECT_EQ(r.stop, knapsack::Stop::Optimum);
   EXPECT_EQ(r.profit, 20);
   EXPECT_LT(r.iterations, 100000000u);
   knapsack::SolverOptions known;
   known.timeLimit = 60;
   known.knownOptimum = bruteForce(Instance({5, 4, 3}, {6, 5, 4}, 10)).bestFeasible;
   const knapsack::SolverResult k = knapsack::solve(Instance({5, 4, 3}, {6, 5, 4}, 10), known);
   EXPECT_TRUE(k.provenOptimal);
   EXPECT_LT(k.seconds, 30);
}

TEST(KnapsackGenerator, FamiliesAreReproducibleAndNamed) {
   for (knapsack::Family family : knapsack::allFamilies()) {
      const Instance a = knapsack::generate(family, 300, 1000, 5);
      const Instance b = knapsack::generate(family, 300, 1000, 5);
      EXPECT_EQ(a.profits(), b.profits());
      EXPECT_EQ(a.weights(), b.weights());
      EXPECT_EQ(knapsack::familyFromName(knapsack::familyName(family)), family);
      for (std::size_t i = 0; i < a.size(); ++i) {
         ASSERT_GT(a.profit(i), 0);
         ASSERT_GT(a.weight(i), 0);
      }
   }
   EXPECT_FALSE(knapsack::familyFromName("correlated").has_value());
   // The classic families keep their shape (R = 1000, so R/10 = 100).
   using F = knapsack::Family;
   for (F family : {F::Uncorrelated, F::WeaklyCorrelated, F::StronglyCorrelated,
                    F::InverseStronglyCorrelated, F::SubsetSum}) {
      const Instance a = knapsack::generate(family, 200, 1000, 5);
      EXPECT_NE(a.weights(), knapsack::generate(family, 200, 1000, 6).weights());
      for (std::size_t i = 0; i < a.size(); ++i) {
         const std::int64_t p = a.profit(i), w = a.weight(i);
         switch (family) {
            case F::WeaklyCorrelated:
               EXPECT_LE(std::abs(p - w), 100);
               break;
            case F::StronglyCorrelated:
               EXPECT_EQ(p, w + 100);
               break;
            case F::InverseStronglyCorrelated:
               EXPECT_EQ(w, p + 100);
               break;
            case F::SubsetSum:
               EXPECT_EQ(p, w);
               break;
            default:
               EXPECT_LE(p, 1000);
               EXPECT_LE(w, 1000);
         }
      }
   }
   // The capacity is half the total weight, in 64 bits.
   const Instance wide =
       knapsack::generate(knapsack::Family::Uncorrelated, 3, std::int64_t{1} << 40, 1);
   EXPECT_EQ(wide.capacity(), (wide.weight(0) + wide.weight(1) + wide.weight(2)) / 2);
}

// The groups family: the same seed gives the same instance; the small items and the groups
// hold the coefficients the family says, the groups split evenly.
TEST(KnapsackGenerator, TheGroupsFamilyHasItsStructure) {
   knapsack::GroupsFamily family;
   family.n = 1000;
   family.capacity = 100000000;
   family.groups = 6;
   family.smallShare = 0.2;
   family.epsilon = 1e-4;
   family.smallRange = 200;
   const Instance a = knapsack::generateGroups(family, 7);
   EXPECT_EQ(a.profits(), knapsack::generateGroups(family, 7).profits());
   EXPECT_EQ(a.weights(), knapsack::generateGroups(family, 7).weights());
   EXPECT_NE(a.profits(), knapsack::generateGroups(family, 8).profits());
   ASSERT_EQ(a.size(), 1000u);
   EXPECT_EQ(a.capacity(), 100000000);
   for (std::size_t i = 0; i < 200; ++i) {  // small items first
      EXPECT_GE(a.profit(i), 1);
      EXPECT_LE(a.profit(i), 200);
      EXPECT_GE(a.weight(i), 1);
      EXPECT_LE(a.weight(i), 200);
   }
   for (std::size_t j = 1; j <= 5; ++j) {                  // then 5 groups of 160
      const std::int64_t base = (100000000 >> j) + 10000;  // (1/2^j + 10^-4) 10^8, exactly
      for (std::size_t i = 200 + (j - 1) * 160; i < 200 + j * 160; ++i) {
         EXPECT_GT(a.profit(i), base) << i;
         EXPECT_LE(a.profit(i), base + 200) << i;
         EXPECT_GT(a.weight(i), base) << i;
         EXPECT_LE(a.weight(i), base + 200) << i;
      }
   }
   family.groups = 1;
   EXPECT_THROW(knapsack::generateGroups(family, 1), std::invalid_argument);
}

TEST(KnapsackGenerator, AWrittenInstanceLoadsBackInTheProgram) {
   const Instance generated = knapsack::generate(knapsack::Family::Circle, 50, 100, 3);
   std::ostringstream text;
   knapsack::writeInstance(text, generated);
   lexmill::Scanner scanner(text.str());
   KP_plume::ProblemContext loaded;
   {
      std::ostringstream echo;
      std::streambuf* old = std::cout.rdbuf(echo.rdbuf());
      loaded.load(scanner);
      std::cout.rdbuf(old);
   }
   EXPECT_EQ(loaded.n, 50);
   EXPECT_EQ(loaded.Q, generated.capacity());
   EXPECT_EQ(std::vector<std::int64_t>(loaded.p.begin(), loaded.p.end()), generated.profits());
   EXPECT_EQ(std::vector<std::int64_t>(loaded.w.begin(), loaded.w.end()), generated.weights());
}

TEST(ForEachTask, RunsEveryTaskOnceOnAnyThreadsAndRethrowsTheFirstFailure) {
   for (std::size_t threads : {0u, 1u, 4u, 64u}) {
      std::vector<std::atomic<int>> ran(100);
      std::atomic<int> polls{0};
      knapsack::forEachTask(ran.size(), threads, [&](std::size_t t) { ++ran[t]; });
      knapsack::forEachTask(
          ran.size(), threads,
          [&](std::size_t t) {
             // The first task waits to be polled for (as long as a stalled machine may need).
             for (int wait = 0; t == 0 && threads > 0 && polls == 0 && wait < 10000; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             ++ran[t];
          },
          [&] { ++polls; }, std::chrono::milliseconds(1));
      for (const std::atomic<int>& count : ran) EXPECT_EQ(count, 2) << threads << " threads";
      if (threads > 0) {
         EXPECT_GT(polls, 0) << threads << " threads";
      }
   }
   std::atomic<int> ran{0};
   EXPECT_THROW(knapsack::forEachTask(10, 3,
                                      [&](std::size_t t) {
                                         ++ran;
                                         if (t % 4 == 1) throw std::runtime_error("task");
                                      }),
                std::runtime_error);
   EXPECT_EQ(ran, 10);  // the others still ran
}

}  // namespace
