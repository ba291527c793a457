// SPDX-License-Identifier: MIT
// The exact solver against brute force and the Bellman table: every family, mixed signs and
// zeros through the standard form, capacities near 2^62, the edge cases; its stop rule, pause
// and resume, a lower bound told from outside, and its memory limit; the cardinality bound
// and the bounds of classes of nearly equal items and of a unit the weights nearly share.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Knapsack/Generator.hpp"
#include "Knapsack/InstanceIo.hpp"
#include "Knapsack/ZeroOne/Bounds.hpp"
#include "Knapsack/ZeroOne/Exact/Balknap.hpp"
#include "Knapsack/ZeroOne/Exact/CardinalityBound.hpp"
#include "Knapsack/ZeroOne/Exact/ClassBound.hpp"
#include "Knapsack/ZeroOne/Exact/DivisorBound.hpp"
#include "Knapsack/ZeroOne/Exact/DynamicProgramming.hpp"
#include "Knapsack/ZeroOne/Exact/EqualItems.hpp"
#include "Knapsack/ZeroOne/Exact/Minknap.hpp"
#include "Knapsack/ZeroOne/PreparedInstance.hpp"
#include "Knapsack/ZeroOne/StandardForm.hpp"
#include "support/RandomItems.hpp"

namespace {

using knapsack::ExactStatus;
using knapsack::Instance;
using knapsack::Minknap;

// The best profit that fits over all 2^n selections; INT64_MIN when none fits.
std::int64_t bruteOptimum(const Instance& in) {
   std::int64_t best = INT64_MIN;
   for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << in.size()); ++mask) {
      std::vector<bool> s(in.size());
      for (std::size_t i = 0; i < in.size(); ++i) s[i] = (mask >> i) & 1;
      const knapsack::Totals t = knapsack::totalsOf(in, s);
      if (t.weight <= in.capacity()) best = std::max(best, t.profit);
   }
   return best;
}

// Solves `in` to the end and checks the answer against `optimum` (INT64_MIN: nothing fits).
void expectSolved(const Instance& in, std::int64_t optimum, const std::string& what) {
   SCOPED_TRACE(what);
   Minknap exact(in);
   const ExactStatus status = exact.run();
   if (optimum == INT64_MIN) {
      EXPECT_EQ(status, ExactStatus::NoFit);
      return;
   }
   ASSERT_EQ(status, ExactStatus::Proved);
   EXPECT_EQ(exact.lowerBound(), optimum);
   EXPECT_EQ(exact.upperBound(), optimum);
   ASSERT_TRUE(exact.ownProfit().has_value());
   EXPECT_EQ(*exact.ownProfit(), optimum);
   const std::vector<bool> selection = exact.ownSelection();
   ASSERT_EQ(selection.size(), in.size());
   const knapsack::Totals totals = knapsack::totalsOf(in, selection);
   EXPECT_EQ(totals.profit, optimum);
   EXPECT_LE(totals.weight, in.capacity());
}

std::int64_t solvedOptimum(const Instance& in) {
   Minknap exact(in);
   EXPECT_EQ(exact.run(), ExactStatus::Proved);
   return exact.lowerBound();
}

// Capacities from a quarter of the weights' magnitude below zero to all of it above.
Instance randomInstance(std::mt19937_64& gen, std::size_t n, std::int64_t lo, std::int64_t hi,
                        std::int64_t scale) {
   testsupport::RandomItems items = testsupport::randomItems(gen, n, lo, hi, scale);
   std::uniform_int_distribution<std::int64_t> capacity(-items.weightMagnitude / 4,
                                                        items.weightMagnitude);
   return Instance(std::move(items.profits), std::move(items.weights), capacity(gen));
}

TEST(Minknap, EdgeCasesMatchBruteForce) {
   constexpr std::int64_t big = std::int64_t{1} << 62;
   const struct {
      const char* what;
      Instance instance;
   } cases[] = {
       {"no items", Instance({}, {}, 5)},
       {"no items, negative capacity", Instance({}, {}, -1)},
       {"one item that fits", Instance({7}, {3}, 5)},
       {"one item too heavy", Instance({7}, {9}, 5)},
       {"no item fits", Instance({4, 5, 6}, {9, 8, 7}, 6)},
       {"everything fits", Instance({4, 5, 6}, {1, 2, 3}, 6)},
       {"zeros", Instance({0, 3, 0, 2}, {0, 0, 4, 2}, 1)},
       {"negative capacity, freed by a negative weight", Instance({4, -5}, {9, -8}, -1)},
       {"nothing fits at all", Instance({4, 5}, {1, 2}, -3)},
       // A complemented item: its weight is freed and counted again as the reduced item's.
       {"complemented item near 2^62", Instance({-1}, {-big}, big - 1)},
       {"capacity near 2^62", Instance({3, 5, 7}, {big / 2, big / 3, big / 4}, big - 3)},
       {"equal ratios", Instance({2, 4, 6, 8}, {1, 2, 3, 4}, 5)},
   };
   for (const auto& c : cases) expectSolved(c.instance, bruteOptimum(c.instance), c.what);
}

TEST(Minknap, RandomInstancesOfMixedSignsMatchBruteForce) {
   std::mt19937_64 gen(17);
   const struct {
      std::int64_t lo, hi, scale;
   } ranges[] = {{-20, 100, 1}, {0, 5, 1}, {-3, 3, 1}, {1, 1000, std::int64_t{1} << 48}};
   for (const auto& range : ranges) {
      for (int round = 0; round < 60; ++round) {
         const std::size_t n = static_cast<std::size_t>(round % 16);
         const Instance in = randomInstance(gen, n, range.lo, range.hi, range.scale);
         expectSolved(in, bruteOptimum(in),
                      "range " + std::to_string(range.lo) + ".." + std::to_string(range.hi) +
                          " x " + std::to_string(range.scale) + ", round " + std::to_string(round));
      }
   }
}

// On a prepared instance's standard form it is the same solver: the same bounds, profit and
// selection as on the instance itself.
TEST(Minknap, OnAPreparedStandardFormAnswersAsOnTheInstance) {
   std::mt19937_64 gen(23);
   for (int round = 0; round < 40; ++round) {
      const Instance in = randomInstance(gen, static_cast<std::size_t>(round % 30), -50, 200, 1);
      const knapsack::PreparedInstance prepared(in);
      knapsack::Minknap own(in);
      knapsack::Minknap shared(prepared.form());
      ASSERT_EQ(own.run(), shared.run()) << round;
      EXPECT_EQ(own.upperBound(), shared.upperBound()) << round;
      EXPECT_EQ(own.ownProfit(), shared.ownProfit()) << round;
      EXPECT_EQ(own.ownSelection(), shared.ownSelection()) << round;
   }
}

// Equal items merged in binary: a selection of the merged items maps back to one of the
// instance with the same totals, every count of a kind is reachable, and the solver on
// instances of few kinds (where it merges) agrees with brute force.
TEST(MergedItems, MapsSelectionsBackWithTheirTotalsAndKeepsTheOptimum) {
   std::mt19937_64 gen(41);
   for (int round = 0; round < 60; ++round) {
      const std::size_t n = 12 + gen() % 9;  // merging shrinks them by a quarter at least
      const std::size_t kinds = 1 + gen() % 3;
      std::vector<std::int64_t> kindProfit(kinds), kindWeight(kinds), p, w;
      for (std::size_t k = 0; k < kinds; ++k) {
         kindProfit[k] = 1 + static_cast<std::int64_t>(gen() % 50);
         kindWeight[k] = 1 + static_cast<std::int64_t>(gen() % 50);
      }
      std::int64_t total = 0;
      for (std::size_t i = 0; i < n; ++i) {
         const std::size_t k = gen() % kinds;
         p.push_back(kindProfit[k]);
         w.push_back(kindWeight[k]);
         total += kindWeight[k];
      }
      const Instance in(p, w, static_cast<std::int64_t>(gen() % static_cast<std::uint64_t>(total)));
      const std::optional<knapsack::MergedItems> merged = knapsack::MergedItems::of(in);
      ASSERT_TRUE(merged) << round;
      EXPECT_LE(merged->merged().size(), kinds * 5) << round;  // 20 equal items: 5 pieces
      std::vector<bool> pick(merged->merged().size());
      for (std::size_t i = 0; i < pick.size(); ++i) pick[i] = gen() % 2;
      const knapsack::Totals mergedTotals = knapsack::totalsOf(merged->merged(), pick);
      const knapsack::Totals back = knapsack::totalsOf(in, merged->expand(pick));
      EXPECT_EQ(back.profit, mergedTotals.profit) << round;
      EXPECT_EQ(back.weight, mergedTotals.weight) << round;
      expectSolved(in, bruteOptimum(in), "few kinds, round " + std::to_string(round));
   }
   // Distinct items are not merged.
   EXPECT_FALSE(knapsack::MergedItems::of(Instance({1, 2, 3}, {4, 5, 6}, 7)));
}

// The Bellman table as the oracle on every family, with cores of hundreds of items: the
// choices of items that entered more than 64 steps before the best state are found again.
TEST(Minknap, EveryFamilyMatchesTheBellmanTable) {
   std::size_t largestCore = 0;
   for (knapsack::Family family : knapsack::allFamilies()) {
      for (std::int64_t range : {100, 1000}) {
         // Weights near 10^5 make the table of 400 items too large: fewer of them.
         const std::size_t n = family == knapsack::Family::UncorrelatedSimilarWeights ? 60 : 400;
         const Instance in = knapsack::generate(family, n, range, 3);
         const knapsack::ExactResult table = knapsack::solveExactly(in);
         ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
         expectSolved(in, table.profit,
                      knapsack::familyName(family) + ", R = " + std::to_string(range));
         Minknap exact(in);
         exact.run();
         largestCore = std::max(largestCore, exact.coreSize());
      }
   }
   EXPECT_GT(largestCore, 128u);
}

// Paused by its stop rule, the solver holds a selection that fits and a valid bound; run
// again, it goes on to the optimum. The rule is asked at most every 8192 states merged, and
// nothing is merged after it says stop.
TEST(Minknap, StopsWithinItsIntervalAndResumes) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 1000, 1000, 1);
   const knapsack::ExactResult table = knapsack::solveExactly(in);
   ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
   Minknap exact(in);
   std::vector<std::uint64_t> asked;
   knapsack::ExactControl control;
   control.stop = [&] {
      asked.push_back(exact.work());
      return asked.size() % 40 == 0;
   };
   int pauses = 0;
   while (exact.run(control) == ExactStatus::Paused) {
      ++pauses;
      EXPECT_EQ(exact.work(), asked.back());
      EXPECT_GE(exact.upperBound(), table.profit);
      EXPECT_LE(exact.lowerBound(), table.profit);
      const std::vector<bool> selection = exact.ownSelection();
      const knapsack::Totals totals = knapsack::totalsOf(in, selection);
      EXPECT_LE(totals.weight, in.capacity());
      EXPECT_EQ(totals.profit, *exact.ownProfit());
   }
   EXPECT_GT(pauses, 3);
   EXPECT_EQ(exact.status(), ExactStatus::Proved);
   EXPECT_EQ(exact.lowerBound(), table.profit);
   for (std::size_t k = 1; k < asked.size(); ++k) EXPECT_LE(asked[k] - asked[k - 1], 8192u);
}

Instance fixture(const std::string& name) {
   std::ifstream in(std::string(KP_FIXTURES) + "/exact/" + name);
   std::stringstream text;
   text << in.rdbuf();
   return knapsack::readInstance(text.str(), knapsack::Layout::Plain);
}

// Paused once at its k-th look, the solver goes on where its merge stopped: the best state it
// recorded before the pause stays the selection of its profit, though the lower bound it
// raised would now fix the item of the paused step. On these instances, pauses that restarted
// the step left a selection over the capacity.
TEST(Minknap, APauseAtAnyLookKeepsTheSelectionOfItsProfit) {
   for (const char* name : {"resume24.txt", "resume306.txt"}) {
      const Instance in = fixture(name);
      const std::int64_t optimum = solvedOptimum(in);
      for (int pauseAt = 1; pauseAt <= 40; ++pauseAt) {
         SCOPED_TRACE(std::string(name) + ", paused at look " + std::to_string(pauseAt));
         Minknap exact(in);
         int looks = 0;
         knapsack::ExactControl control;
         control.stop = [&] { return ++looks == pauseAt; };
         while (exact.run(control) == ExactStatus::Paused) {
         }
         ASSERT_EQ(exact.status(), ExactStatus::Proved);
         const knapsack::Totals totals = knapsack::totalsOf(in, exact.ownSelection());
         EXPECT_EQ(totals.profit, optimum);
         EXPECT_LE(totals.weight, in.capacity());
      }
   }
}

// Every call under a work limit merges at least that many states, even where one step of the
// merge takes more: the run ends after a number of calls near work / limit.
TEST(Minknap, EveryCallUnderAWorkLimitMakesProgress) {
   const Instance in = fixture("sc200.txt");
   Minknap alone(in);
   ASSERT_EQ(alone.run(), ExactStatus::Proved);
   constexpr std::uint64_t limit = 20000;
   Minknap limited(in);
   knapsack::ExactControl control;
   control.workLimit = limit;
   std::uint64_t calls = 1;
   while (limited.run(control) == ExactStatus::Paused && calls < 10000) ++calls;
   ASSERT_EQ(limited.status(), ExactStatus::Proved);
   EXPECT_LE(calls, alone.work() / limit + 2);
   EXPECT_EQ(limited.upperBound(), alone.upperBound());
}

// Stopped while it recovers the choices of early steps, or with no room for them, the
// solver answers with the greedy selection it holds: one that fits, below its best profit.
TEST(Minknap, ARecoveryStoppedAnswersWithASelectionThatFits) {
   // A core of about a thousand items, whose recovery merges more than 8192 states.
   const Instance in = knapsack::generate(knapsack::Family::Circle, 2000, 1000, 1);
   Minknap exact(in);
   ASSERT_EQ(exact.run(), ExactStatus::Proved);
   knapsack::ExactControl stopped;
   stopped.stop = [] { return true; };
   const knapsack::Totals found = knapsack::totalsOf(in, exact.ownSelection());
   const knapsack::Totals fallback = knapsack::totalsOf(in, exact.ownSelection(stopped));
   EXPECT_EQ(found.profit, *exact.ownProfit());
   EXPECT_LE(fallback.weight, in.capacity());
   EXPECT_LT(fallback.profit, found.profit);
}

// Stopped at any look of its recovery (the smaller instance's set-up, its merges, the recovery
// of its own early steps), the solver answers with the proved selection or with its fallback,
// never with a mix of the two: the run ends at its budget with a selection that fits.
TEST(Minknap, ARecoveryStoppedAtAnyLookAnswersTheProofOrTheFallback) {
   const Instance in = knapsack::generate(knapsack::Family::Circle, 2000, 1000, 1);
   Minknap exact(in);
   ASSERT_EQ(exact.run(), ExactStatus::Proved);
   exact.release();
   knapsack::ExactControl never;
   std::uint64_t looks = 0;
   never.stop = [&looks] { return ++looks, false; };
   const std::vector<bool> proved = exact.ownSelection(never);
   ASSERT_EQ(knapsack::totalsOf(in, proved).profit, exact.upperBound());
   knapsack::ExactControl stopped;
   stopped.stop = [] { return true; };
   const std::vector<bool> fallback = exact.ownSelection(stopped);
   ASSERT_LT(knapsack::totalsOf(in, fallback).profit, exact.upperBound());
   ASSERT_GT(looks, 2u);
   for (std::uint64_t at = 1; at <= looks; at = at < 8 ? at + 1 : at * 2) {
      std::uint64_t seen = 0;
      knapsack::ExactControl control;
      control.stop = [&seen, at] { return ++seen >= at; };
      const std::vector<bool> x = exact.ownSelection(control);
      EXPECT_TRUE(x == proved || x == fallback) << "stopped at look " << at;
      EXPECT_LE(seen, at) << "asked again after it said stop, at look " << at;
   }
   // Found once by recover(), the choices are kept: later answers need no search.
   EXPECT_FALSE(exact.recover(stopped));
   EXPECT_EQ(exact.ownSelection(stopped), fallback);
   EXPECT_TRUE(exact.recover());
   EXPECT_EQ(exact.ownSelection(stopped), proved);
}

// At the smallest limit under which it proves, the lists have grown to the limit; once they
// are released, the recovery of the early steps has that room. Assigning {} to the lists kept
// their capacity, and the recovery, left two states, lost the proved selection.
TEST(Minknap, AfterReleaseTheRecoveryHasTheListsRoom) {
   const Instance in = knapsack::generate(knapsack::Family::Circle, 2000, 1000, 1);
   std::size_t limit = 64;
   while (Minknap(in, limit).run() != ExactStatus::Proved) limit *= 2;
   Minknap exact(in, limit);
   ASSERT_EQ(exact.run(), ExactStatus::Proved);
   ASSERT_GT(exact.coreSize(), 64u);  // the best state's history does not cover every step
   exact.release();
   const knapsack::Totals totals = knapsack::totalsOf(in, exact.ownSelection());
   EXPECT_EQ(totals.profit, exact.lowerBound());
   EXPECT_LE(totals.weight, in.capacity());
}

// Every profit a multiple of 6: the bounds are multiples of it too, and the answers stay the
// brute force's, with zeros and negative coefficients through the standard form.
TEST(Minknap, BoundsRoundDownToTheProfitsCommonDivisor) {
   std::mt19937_64 gen(11);
   for (int k = 0; k < 60; ++k) {
      const Instance base = randomInstance(gen, 14, -30, 60, 1);
      std::vector<std::int64_t> profits, weights;
      for (std::size_t i = 0; i < base.size(); ++i) {
         profits.push_back(6 * base.profit(i));
         weights.push_back(base.weight(i));
      }
      const Instance in(std::move(profits), std::move(weights), base.capacity());
      expectSolved(in, bruteOptimum(in), "instance " + std::to_string(k));
   }
   const Instance positive =
       knapsack::generate(knapsack::Family::ProfitCeiling, 2000, 100000, 1);  // profits 3 k
   knapsack::ExactControl paused;
   paused.workLimit = 5000;
   Minknap exact(positive);
   for (int pause = 0; pause < 20 && exact.run(paused) == ExactStatus::Paused; ++pause) {
      EXPECT_EQ(exact.upperBound() % 3, 0);
   }
}

// A packed state keeps its totals and as much of its history as the layout leaves, at the
// edges of the widths too.
TEST(PackedStates, KeepTheTotalsAndTheRecentHistory) {
   std::mt19937_64 gen(3);
   for (const auto& [weightBits, profitBits] : std::vector<std::pair<unsigned, unsigned>>{
            {1, 1}, {32, 32}, {63, 33}, {20, 63}, {48, 48}}) {
      const knapsack::PackedStates layout(weightBits, profitBits);
      const unsigned kept = layout.historyBits();
      EXPECT_EQ(kept, std::min(64u, 128 - weightBits - profitBits));
      for (int k = 0; k < 200; ++k) {
         const knapsack::ExactState s{
             static_cast<std::int64_t>(gen() & knapsack::PackedStates::maskOf(weightBits)),
             static_cast<std::int64_t>(gen() & knapsack::PackedStates::maskOf(profitBits)), gen()};
         const knapsack::ExactState back = layout.decode(layout.encode(s));
         EXPECT_EQ(back.weight, s.weight);
         EXPECT_EQ(back.profit, s.profit);
         EXPECT_EQ(back.history, s.history & knapsack::PackedStates::maskOf(kept));
      }
   }
}

// Under limits from 64 states up, each run either stops at its limit with valid bounds, or
// proves the optimum with a selection of it; runs that reached the limit of 24-byte states
// went on packed, some to a proof, with histories of fewer steps (R = 10^8: under 64 bits).
TEST(Minknap, AtItsLimitTheListIsPackedAndTheSearchGoesOn) {
   int packedProofs = 0;
   for (const Instance& in :
        {knapsack::generate(knapsack::Family::Circle, 2000, 1000, 1),
         knapsack::generate(knapsack::Family::Circle, 1000, 100000000, 1),
         knapsack::generate(knapsack::Family::StronglyCorrelated, 200, 100000000, 1)}) {
      const std::int64_t optimum = solvedOptimum(in);
      for (std::size_t limit = 64; limit <= (std::size_t{1} << 20); limit *= 2) {
         SCOPED_TRACE(limit);
         Minknap exact(in, limit);
         const ExactStatus status = exact.run();
         const knapsack::Totals totals = knapsack::totalsOf(in, exact.ownSelection());
         EXPECT_LE(totals.weight, in.capacity());
         if (status == ExactStatus::Proved) {
            EXPECT_EQ(totals.profit, optimum);
            packedProofs += exact.stateBytes() == 16;
         } else {
            ASSERT_EQ(status, ExactStatus::MemoryLimit);
            EXPECT_GE(exact.upperBound(), optimum);
         }
      }
   }
   EXPECT_GE(packedProofs, 3);
}

// At every pause the selection the solver holds has the profit it claims and fits, also when
// that profit came from a state completed by items outside the core, and the run goes on to
// the optimum.
TEST(Minknap, CompletedStatesGiveSelectionsOfTheirProfit) {
   for (knapsack::Family family :
        {knapsack::Family::ProfitCeiling, knapsack::Family::StronglyCorrelated,
         knapsack::Family::Circle, knapsack::Family::InverseStronglyCorrelated}) {
      SCOPED_TRACE(knapsack::familyName(family));
      const Instance in = knapsack::generate(family, 1500, 100000, 2);
      const std::int64_t optimum = solvedOptimum(in);
      Minknap exact(in);
      knapsack::ExactControl paused;
      paused.workLimit = std::uint64_t{1} << 17;
      for (int pause = 0; pause < 30 && exact.run(paused) == ExactStatus::Paused; ++pause) {
         const knapsack::Totals totals = knapsack::totalsOf(in, exact.ownSelection());
         ASSERT_EQ(totals.profit, *exact.ownProfit());
         ASSERT_LE(totals.weight, in.capacity());
      }
      while (exact.run() == ExactStatus::Paused) {
      }
      EXPECT_EQ(exact.lowerBound(), optimum);
   }
}

// The deadline ends the steps that cannot be resumed (the pairing of states with the items
// outside the core, the bounds) from any of its asks on, and the run still proves the optimum,
// with a selection of its profit at every pause.
TEST(Minknap, ADeadlineFromAnyAskLeavesTheProofAndTheSelectionsRight) {
   const Instance in = knapsack::generate(knapsack::Family::Circle, 1000, 100000, 1);
   const std::int64_t optimum = solvedOptimum(in);
   for (int passedAt : {1, 2, 3, 5, 8, 13, 40, 200, 1000}) {
      SCOPED_TRACE("deadline from ask " + std::to_string(passedAt));
      Minknap exact(in);
      int asks = 0;
      knapsack::ExactControl control;
      control.deadline = [&] { return ++asks >= passedAt; };
      control.workLimit = std::uint64_t{1} << 17;
      while (exact.run(control) == ExactStatus::Paused) {
         const knapsack::Totals totals = knapsack::totalsOf(in, exact.ownSelection());
         ASSERT_EQ(totals.profit, *exact.ownProfit());
         ASSERT_LE(totals.weight, in.capacity());
      }
      ASSERT_EQ(exact.status(), ExactStatus::Proved);
      EXPECT_EQ(exact.lowerBound(), optimum);
      EXPECT_EQ(knapsack::totalsOf(in, exact.ownSelection()).profit, optimum);
   }
}

// Told the optimum, the solver only proves that nothing beats it; a work limit pauses it.
TEST(Minknap, ALowerBoundToldPrunesAndAWorkLimitPauses) {
   const Instance in = knapsack::generate(knapsack::Family::Circle, 1000, 1000, 2);
   Minknap alone(in);
   ASSERT_EQ(alone.run(), ExactStatus::Proved);
   const std::int64_t optimum = alone.lowerBound();

   const std::atomic<std::int64_t> told(optimum);
   knapsack::ExactControl control;
   control.lowerBound = &told;
   Minknap helped(in);
   ASSERT_EQ(helped.run(control), ExactStatus::Proved);
   EXPECT_EQ(helped.upperBound(), optimum);
   EXPECT_LT(helped.work(), alone.work());

   knapsack::ExactControl limited;
   limited.workLimit = 1000;
   Minknap paused(in);
   EXPECT_EQ(paused.run(limited), ExactStatus::Paused);
   EXPECT_LT(paused.work(), alone.work());
   EXPECT_GE(paused.upperBound(), optimum);
}

TEST(Minknap, TheMemoryLimitEndsTheSearchWithValidBounds) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 1000, 1000, 1);
   const knapsack::ExactResult table = knapsack::solveExactly(in);
   Minknap small(in, 64);
   EXPECT_EQ(small.run(), ExactStatus::MemoryLimit);
   EXPECT_EQ(small.run(), ExactStatus::MemoryLimit);  // it cannot go on
   EXPECT_GE(small.upperBound(), table.profit);
   EXPECT_LE(small.lowerBound(), table.profit);
   EXPECT_LE(knapsack::totalsOf(in, small.ownSelection()).weight, in.capacity());
}

knapsack::Instance groupsInstance(std::size_t n, std::int64_t capacity, int groups,
                                  std::uint32_t seed) {
   knapsack::GroupsFamily family;
   family.n = n;
   family.capacity = capacity;
   family.groups = groups;
   family.smallShare = 0.2;
   family.epsilon = 1e-3;
   family.smallRange = 50;
   return knapsack::generateGroups(family, seed);
}

knapsack::ClassBound classBoundOf(const Instance& in, std::uint64_t maxCounts = 1u << 24) {
   std::vector<std::int64_t> profits, weights;
   for (std::size_t i = 0; i < in.size(); ++i) {
      profits.push_back(in.profit(i));
      weights.push_back(in.weight(i));
   }
   return knapsack::classBound(profits, weights, in.capacity(), maxCounts);
}

// Never below the optimum, with a selection that fits and has the profit it claims; on the
// groups family with few groups it is the optimum itself, with its selection. Brute force on
// small instances of every family (heavy items, so that classes are counted), the Bellman
// table on the groups family.
TEST(ClassBound, BoundsTheOptimumAndMeetsItOnTheGroupsFamily) {
   struct Case {
      Instance in;
      std::int64_t optimum;
      std::string what;
   };
   std::vector<Case> cases;
   std::mt19937_64 gen(5);
   for (int k = 0; k < 200; ++k) {
      const Instance base = randomInstance(gen, 12, 1, 40, 1);
      std::vector<std::int64_t> profits, weights;
      for (std::size_t i = 0; i < base.size(); ++i) {
         profits.push_back(base.profit(i));
         weights.push_back(100 + base.weight(i) % 3);  // three classes of nearly equal weights
      }
      const Instance in(std::move(profits), std::move(weights), 350 + k % 200);
      cases.push_back({in, bruteOptimum(in), "random " + std::to_string(k)});
   }
   for (int groups : {2, 4, 6}) {
      for (std::uint32_t seed : {1u, 2u, 3u}) {
         const Instance in = groupsInstance(200, 100000, groups, seed);
         const knapsack::ExactResult table = knapsack::solveExactly(in);
         ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
         cases.push_back({in, table.profit, "groups, g = " + std::to_string(groups)});
      }
   }
   int met = 0;
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const knapsack::ClassBound bound = classBoundOf(c.in);
      ASSERT_TRUE(bound.counted);
      ASSERT_TRUE(bound.value.has_value());
      EXPECT_GE(*bound.value, c.optimum);
      const knapsack::Totals totals = knapsack::totalsOf(c.in, bound.selection);
      EXPECT_EQ(totals.profit, bound.selectionProfit);
      EXPECT_LE(totals.weight, c.in.capacity());
      if (c.what.rfind("groups", 0) == 0) {
         met += *bound.value == c.optimum && bound.selectionProfit == c.optimum;
      }
   }
   EXPECT_GE(met, 6);  // of the 9: g = 2 and 4, where Dantzig's bound is 10 to 50 % above
}

// Light items count for nothing; a search cut short gives no value.
TEST(ClassBound, NeedsHeavyClassesAndAnUncutSearch) {
   const Instance light = knapsack::generate(knapsack::Family::Uncorrelated, 5000, 1000, 1);
   EXPECT_FALSE(classBoundOf(light).counted);
   const knapsack::ClassBound cut = classBoundOf(groupsInstance(200, 100000, 6, 1), 3);
   EXPECT_TRUE(cut.counted);
   EXPECT_FALSE(cut.value.has_value());
}

// On the groups family the exact solver proves the optimum of the Bellman table.
TEST(Minknap, TheGroupsFamilyMatchesTheBellmanTable) {
   for (int groups : {2, 6, 10}) {
      const Instance in = groupsInstance(300, 200000, groups, 4);
      const knapsack::ExactResult table = knapsack::solveExactly(in);
      ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
      expectSolved(in, table.profit, "groups, g = " + std::to_string(groups));
   }
}

knapsack::Instance unitGroupsInstance(std::size_t n, std::int64_t capacity, int groups,
                                      std::uint32_t seed, std::int64_t smallRange = 100) {
   knapsack::GroupsFamily family;
   family.n = n;
   family.capacity = capacity;
   family.groups = groups;
   family.smallShare = 0.3;
   family.epsilon = 0;  // group j weighs C / 2^j plus a draw: near multiples of C / 2^(g-1)
   family.smallRange = smallRange;
   return knapsack::generateGroups(family, seed);
}

// The bound of every unit divisorUnits() offers (and of units 1 to 7), with `maxCells`.
std::vector<std::optional<knapsack::DivisorBound>> divisorBoundsOf(
    const Instance& in, std::uint64_t maxCells = std::uint64_t{1} << 32) {
   std::vector<std::int64_t> profits, weights;
   for (std::size_t i = 0; i < in.size(); ++i) {
      profits.push_back(in.profit(i));
      weights.push_back(in.weight(i));
   }
   std::vector<std::int64_t> units = knapsack::divisorUnits(weights, in.capacity(), 1 << 14, 4);
   for (std::int64_t d = 1; d < 8; ++d) units.push_back(d);
   std::vector<std::optional<knapsack::DivisorBound>> bounds;
   for (const std::int64_t d : units) {
      bounds.push_back(knapsack::divisorBound(profits, weights, in.capacity(), d, maxCells));
   }
   return bounds;
}

// Never below the optimum, with a selection, where it gives one, that fits and has the profit
// it claims; where the weights are near multiples of a unit it meets the optimum, with its
// selection, where Dantzig's bound is above. Brute force on small instances (weights of
// multiples of 50 plus 0 to 4, and plain ones), the Bellman table on the groups family
// without an offset.
TEST(DivisorBound, BoundsTheOptimumAndMeetsItWhereTheWeightsNearlyShareAUnit) {
   struct Case {
      Instance in;
      std::int64_t optimum;
      bool nearUnit;
   };
   std::vector<Case> cases;
   std::mt19937_64 gen(11);
   std::uniform_int_distribution<std::int64_t> multiple(1, 8), rest(0, 4), noise(-3, 3);
   for (int k = 0; k < 150; ++k) {
      std::vector<std::int64_t> profits, weights;
      for (int i = 0; i < 12; ++i) {
         weights.push_back(50 * multiple(gen) + rest(gen));
         profits.push_back(std::max<std::int64_t>(1, weights.back() + noise(gen)));
      }
      const std::int64_t capacity = 100 + 50 * (k % 12) + k % 5;
      const Instance in(std::move(profits), std::move(weights), capacity);
      cases.push_back({in, bruteOptimum(in), false});
      const Instance plain = randomInstance(gen, 12, 1, 40, 1);
      if (plain.capacity() > 0 && bruteOptimum(plain) > 0) {
         std::vector<std::int64_t> p, w;
         for (std::size_t i = 0; i < plain.size(); ++i) {
            p.push_back(std::max<std::int64_t>(plain.profit(i), 1));
            w.push_back(std::max<std::int64_t>(plain.weight(i), 1));
         }
         const Instance positive(std::move(p), std::move(w), plain.capacity());
         cases.push_back({positive, bruteOptimum(positive), false});
      }
   }
   for (int groups : {6, 10}) {
      for (std::uint32_t seed : {1u, 2u, 3u}) {
         const Instance in = unitGroupsInstance(200, 200000, groups, seed);
         const knapsack::ExactResult table = knapsack::solveExactly(in);
         ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
         cases.push_back({in, table.profit, true});
      }
   }
   int met = 0;
   for (std::size_t k = 0; k < cases.size(); ++k) {
      SCOPED_TRACE("case " + std::to_string(k));
      const Case& c = cases[k];
      std::int64_t least = INT64_MAX;
      for (const auto& bound : divisorBoundsOf(c.in)) {
         if (!bound) continue;
         EXPECT_GE(bound->value, c.optimum);
         least = std::min(least, bound->value);
         if (!bound->selection.empty()) {
            const knapsack::Totals totals = knapsack::totalsOf(c.in, bound->selection);
            EXPECT_EQ(totals.profit, bound->selectionProfit);
            EXPECT_LE(totals.weight, c.in.capacity());
         }
      }
      if (c.nearUnit) {
         const std::int64_t dantzig = knapsack::dantzigBound(c.in)->floor;
         EXPECT_GT(dantzig, c.optimum);
         met += least == c.optimum;
      }
   }
   EXPECT_EQ(met, 6);
}

// A table past its cells, a unit of which none fits, and a stop rule give no bound.
TEST(DivisorBound, GivesNoneWhereItCannotBeMade) {
   const Instance in = unitGroupsInstance(200, 200000, 10, 1);
   for (const auto& bound : divisorBoundsOf(in, 1000)) EXPECT_FALSE(bound.has_value());
   const std::vector<std::int64_t> profits{5, 6}, weights{3, 4};
   EXPECT_FALSE(knapsack::divisorBound(profits, weights, 5, 6, 1000).has_value());
   EXPECT_FALSE(
       knapsack::divisorBound(profits, weights, 5, 2, 1000, [] { return true; }).has_value());
   EXPECT_TRUE(knapsack::divisorBound(profits, weights, 5, 2, 1000).has_value());
}

// The groups family without an offset: its unit proves it within 2^23 states merged (each
// unproved within 10 s before the bound). At c = 10^8 and S = 200 the unit is found only by
// refining a class's weight with the heavier classes'.
TEST(Minknap, TheGroupsFamilyWithoutAnOffsetIsProvedByItsUnit) {
   struct Case {
      std::int64_t capacity;
      int groups;
      std::int64_t smallRange;
   };
   for (const Case& c : {Case{10000000000, 10, 100}, Case{100000000, 10, 200}}) {
      SCOPED_TRACE("c = " + std::to_string(c.capacity));
      const Instance in = unitGroupsInstance(400, c.capacity, c.groups, 100, c.smallRange);
      Minknap exact(in);
      knapsack::ExactControl control;
      control.workLimit = std::uint64_t{1} << 23;
      ASSERT_EQ(exact.run(control), ExactStatus::Proved);
      const knapsack::Totals totals = knapsack::totalsOf(in, exact.ownSelection());
      EXPECT_EQ(totals.profit, exact.upperBound());
      EXPECT_LE(totals.weight, in.capacity());
      EXPECT_LT(exact.upperBound(), knapsack::dantzigBound(in)->floor);
   }
}

// Never below the optimum, never above Dantzig's floor, and on strongly correlated items
// (profit = weight + R/10, where the count of items decides) far below it.
TEST(CardinalityBound, BoundsTheOptimumAndBeatsDantzigWhereTheCountDecides) {
   for (knapsack::Family family : knapsack::allFamilies()) {
      const Instance in = knapsack::generate(family, 300, 1000, 4);
      const std::int64_t optimum = solvedOptimum(in);  // checked against the table above
      const std::int64_t dantzig = knapsack::dantzigBound(in)->floor;
      for (std::int64_t known : {std::int64_t{-1}, optimum - 1000, optimum - 1}) {
         const std::int64_t bound =
             knapsack::cardinalityBound(in.profits(), in.weights(), in.capacity(), known);
         EXPECT_GE(bound, optimum) << knapsack::familyName(family) << " " << known;
         EXPECT_LE(bound, dantzig) << knapsack::familyName(family);
      }
   }
   const Instance strong =
       knapsack::generate(knapsack::Family::StronglyCorrelated, 2000, 100000, 1);
   const std::int64_t optimum = solvedOptimum(strong);
   const std::int64_t dantzig = knapsack::dantzigBound(strong)->floor;
   const std::int64_t bound =
       knapsack::cardinalityBound(strong.profits(), strong.weights(), strong.capacity(), -1);
   EXPECT_GE(bound, optimum);
   EXPECT_LT(bound - optimum, (dantzig - optimum) / 4);  // 209 against 1290
   // Nothing can be better than every item together.
   EXPECT_EQ(knapsack::cardinalityBound({3, 4}, {1, 1}, 1, 7), 7);
}

// Checks the balanced solver's answer on `in` given `known` (at most the optimum).
void expectBalanced(const Instance& in, std::int64_t known, std::int64_t optimum,
                    const std::string& what) {
   SCOPED_TRACE(what + ", known " + std::to_string(known));
   const std::optional<knapsack::BalancedOptimum> answer =
       knapsack::balancedOptimum(in.profits(), in.weights(), in.capacity(), known);
   ASSERT_TRUE(answer.has_value());
   EXPECT_EQ(answer->profit, optimum);
   if (optimum == known) {
      EXPECT_TRUE(answer->selection.empty());
      return;
   }
   ASSERT_EQ(answer->selection.size(), in.size());
   const knapsack::Totals totals = knapsack::totalsOf(in, answer->selection);
   EXPECT_EQ(totals.profit, optimum);
   EXPECT_LE(totals.weight, in.capacity());
}

// The optimum whatever profit it is told is known, from nothing to the optimum itself, with a
// selection of it when it is above: brute force on small random instances (items that do not
// fit, capacities from 0 to every item; mixed signs through the standard form), the Bellman
// table on every family and the groups one.
TEST(Balknap, MatchesBruteForceAndTheBellmanTable) {
   std::mt19937_64 gen(11);
   for (int k = 0; k < 300; ++k) {
      testsupport::RandomItems items = testsupport::randomItems(gen, 1 + k % 14, 1, 30, 1);
      std::uniform_int_distribution<std::int64_t> capacity(0, items.positiveWeight);
      const Instance in(std::move(items.profits), std::move(items.weights), capacity(gen));
      const std::int64_t optimum = bruteOptimum(in);
      for (std::int64_t known : {std::int64_t{0}, optimum / 2, optimum - 1, optimum}) {
         if (known >= 0) expectBalanced(in, known, optimum, "random " + std::to_string(k));
      }
   }
   // Mixed signs through the standard form, which leaves it positive items.
   int mixed = 0;
   for (int k = 0; k < 100; ++k) {
      const Instance in = randomInstance(gen, 1 + k % 12, -30, 30, 1);
      const std::int64_t optimum = bruteOptimum(in);
      const knapsack::StandardForm form(in);
      const Instance& positive = form.reduced();
      if (optimum == INT64_MIN || positive.capacity() < 0) continue;  // nothing fits
      const auto answer =
          knapsack::balancedOptimum(positive.profits(), positive.weights(), positive.capacity(), 0);
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->profit + form.baseProfit(), optimum) << "mixed " << k;
      const std::vector<bool> reduced =
          answer->selection.empty() ? std::vector<bool>(positive.size()) : answer->selection;
      const knapsack::Totals totals = knapsack::totalsOf(in, form.expand(reduced));
      EXPECT_EQ(totals.profit, optimum) << "mixed " << k;
      EXPECT_LE(totals.weight, in.capacity()) << "mixed " << k;
      ++mixed;
   }
   EXPECT_GT(mixed, 50);
   // Its table spans twice the largest weight by the gap between the Dantzig bound and the
   // known profit: a greedy one at least, and no weights of 10^5 (the similar weights).
   std::vector<std::pair<Instance, std::string>> larger;
   for (knapsack::Family family : knapsack::allFamilies()) {
      if (family == knapsack::Family::UncorrelatedSimilarWeights) continue;
      for (std::int64_t range : {100, 1000}) {
         larger.emplace_back(knapsack::generate(family, 300, range, 2),
                             knapsack::familyName(family) + ", R = " + std::to_string(range));
      }
   }
   larger.emplace_back(groupsInstance(200, 4000, 4, 1), "groups");
   for (const auto& [in, what] : larger) {
      const knapsack::ExactResult table = knapsack::solveExactly(in);
      ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
      const std::int64_t greedy = knapsack::totalsOf(in, *knapsack::greedySelection(in)).profit;
      for (std::int64_t known : {greedy, table.profit - 1, table.profit}) {
         expectBalanced(in, known, table.profit, what);
      }
   }
}

// Where the weights are small and thousands of items are in doubt, Balknap settles the
// optimum inside the exact solver, which answers with its selection: spanner instances of
// 4000 items against the Bellman table's value.
TEST(Minknap, SpannerInstancesAreSettledByBalancing) {
   for (knapsack::Family family :
        {knapsack::Family::SpannerUncorrelated, knapsack::Family::SpannerWeaklyCorrelated}) {
      const Instance in = knapsack::generate(family, 4000, 100, 1);
      knapsack::DynamicProgrammingLimits valueOnly;
      valueOnly.keepChoices = false;
      const knapsack::ExactResult table = knapsack::solveExactly(in, valueOnly);
      ASSERT_EQ(table.status, knapsack::ExactResult::Status::Solved);
      expectSolved(in, table.profit, knapsack::familyName(family));
      Minknap exact(in);
      exact.run();
      EXPECT_TRUE(exact.settledByBalancing()) << knapsack::familyName(family);
   }
}

// Its set-up sorts the items, which at 10^6 of them took Balknap 40 to 80 ms past a budget's
// end: from 2^17 items the sort asks the stop rule too. Told to stop, it gives no answer even
// where the sort settles the optimum without a table (every item of one ratio and the room
// filled), and asked without stopping it answers as without a stop rule: spanner items with
// a table to fill, the same optimum and selection.
TEST(Balknap, TheSortOfItsItemsAsksTheStopRule) {
   constexpr std::size_t n = (std::size_t{1} << 17) + 1000;
   std::mt19937_64 gen(7);
   std::uniform_int_distribution<std::int64_t> weight(1, 1000);
   std::vector<std::int64_t> profits, weights;
   std::int64_t capacity = 0;
   for (std::size_t i = 0; i < n; ++i) {
      weights.push_back(weight(gen));
      profits.push_back(3 * weights.back());
      if (i % 2 == 0) capacity += weights.back();
   }
   const std::int64_t optimum = 3 * capacity;  // the items packed with every second one
   ASSERT_EQ(knapsack::balancedOptimum(profits, weights, capacity, optimum)->profit, optimum);
   std::uint64_t looks = 0;
   const auto counted = [&looks] { return ++looks, false; };
   const auto answer = knapsack::balancedOptimum(profits, weights, capacity, optimum, {}, counted);
   ASSERT_TRUE(answer.has_value());
   EXPECT_EQ(answer->profit, optimum);
   EXPECT_GT(looks, 0u);
   looks = 0;
   const auto stopped = [&looks] { return ++looks, true; };
   EXPECT_FALSE(knapsack::balancedOptimum(profits, weights, capacity, optimum, {}, stopped));
   EXPECT_EQ(looks, 1u);

   const Instance in = knapsack::generate(knapsack::Family::SpannerStronglyCorrelated, n, 1000, 1);
   const std::int64_t best = solvedOptimum(in);
   const std::int64_t greedy = knapsack::totalsOf(in, *knapsack::greedySelection(in)).profit;
   ASSERT_LT(greedy, best);
   const auto plain = knapsack::balancedOptimum(in.profits(), in.weights(), in.capacity(), greedy);
   looks = 0;
   const auto asked =
       knapsack::balancedOptimum(in.profits(), in.weights(), in.capacity(), greedy, {}, counted);
   ASSERT_TRUE(plain && asked);
   EXPECT_GT(looks, 0u);
   EXPECT_EQ(plain->profit, best);
   EXPECT_EQ(asked->profit, best);
   ASSERT_EQ(asked->selection.size(), in.size());
   EXPECT_EQ(knapsack::totalsOf(in, asked->selection).profit, best);
   EXPECT_EQ(asked->selection, plain->selection);
}

// Past its table (with nothing known, the table of 300 items spans the whole Dantzig bound),
// its work or its stop rule it gives no answer; past the changes it keeps to recover a
// selection, the optimum without one.
TEST(Balknap, GivesUpPastItsLimits) {
   const Instance in = knapsack::generate(knapsack::Family::StronglyCorrelated, 300, 1000, 1);
   const std::int64_t optimum = knapsack::solveExactly(in).profit;
   const std::int64_t greedy = knapsack::totalsOf(in, *knapsack::greedySelection(in)).profit;
   ASSERT_LT(greedy, optimum);
   const auto solve = [&](const knapsack::BalancedLimits& limits,
                          const std::function<bool()>& stop = {}) {
      return knapsack::balancedOptimum(in.profits(), in.weights(), in.capacity(), greedy, limits,
                                       stop);
   };
   knapsack::BalancedLimits cells, work, changes;
   cells.cells = 100;
   work.work = 1000;
   changes.changes = 10;
   EXPECT_FALSE(solve(cells));
   EXPECT_FALSE(knapsack::balancedOptimum(in.profits(), in.weights(), in.capacity(), 0));
   EXPECT_FALSE(solve(work));
   EXPECT_FALSE(solve({}, [] { return true; }));
   const std::optional<knapsack::BalancedOptimum> unrecovered = solve(changes);
   ASSERT_TRUE(unrecovered.has_value());
   EXPECT_EQ(unrecovered->profit, optimum);
   EXPECT_TRUE(unrecovered->selection.empty());
   EXPECT_EQ(solve({})->profit, optimum);
}

}  // namespace
