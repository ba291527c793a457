// SPDX-License-Identifier: MIT
// The multiple knapsack: the instance's contract, its layout (reader, writer, the table of
// layouts told, hostile files), the exact solver and the whole solve against enumeration of
// every assignment on small seeded instances of each class, the edge cases (one knapsack, an
// item no knapsack holds, a knapsack of capacity 0, no items), the moves' prices, the stop
// rule, the generator, and kp-solve end to end.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/Bounded/BoundedProblem.hpp"
#include "Knapsack/Multiple/MultipleExact.hpp"
#include "Knapsack/Multiple/MultipleFiles.hpp"
#include "Knapsack/Multiple/MultipleGenerator.hpp"
#include "Knapsack/Multiple/MultipleInstance.hpp"
#include "Knapsack/Multiple/MultipleProblem.hpp"
#include "Knapsack/Multiple/MultipleSearch.hpp"
#include "Knapsack/Multiple/MultipleSolver.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceProblem.hpp"
#include "Knapsack/Unbounded/UnboundedProblem.hpp"
#include "Knapsack/ZeroOne/Exact/Minknap.hpp"
#include "Knapsack/ZeroOne/ZeroOneProblem.hpp"
#include "support/TestSupport.hpp"

namespace {

using namespace knapsack::multiple;
using knapsack::Family;
using knapsack::Format;
using knapsack::FormatError;
using knapsack::InvalidInstance;
using knapsack::Method;
using knapsack::SolverOptions;
using knapsack::Stop;

constexpr std::int64_t top = INT64_MAX;

// The best profit over every assignment that fits ((m + 1)^n of them).
std::int64_t enumeratedOptimum(const MultipleInstance& in) {
   const auto m = static_cast<std::int64_t>(in.knapsacks());
   Assignment a(in.size(), unpacked);
   std::int64_t best = 0;
   while (true) {
      const Packing p = packingOf(in, a);
      if (p.fits) best = std::max(best, p.profit);
      std::size_t i = 0;
      while (i < a.size() && a[i] == m - 1) a[i++] = unpacked;
      if (i == a.size()) return best;
      ++a[i];
   }
}

// A random instance with zero profits, zero weights, items no knapsack holds and knapsacks of
// capacity 0 among them.
MultipleInstance randomInstance(std::mt19937& gen, std::size_t n, std::size_t m) {
   std::uniform_int_distribution<std::int64_t> value(0, 30);
   std::vector<std::int64_t> p(n), w(n), c(m);
   for (std::size_t i = 0; i < n; ++i) {
      p[i] = value(gen);
      w[i] = value(gen);
   }
   for (auto& x : c) x = std::uniform_int_distribution<std::int64_t>(0, 45)(gen);
   return MultipleInstance(p, w, c);
}

void expectFitsAndAgrees(const MultipleInstance& in, const Assignment& a, std::int64_t profit) {
   ASSERT_TRUE(isAssignment(in, a));
   const Packing p = packingOf(in, a);
   EXPECT_TRUE(p.fits);
   EXPECT_EQ(p.profit, profit);
}

TEST(MultipleInstance, RefusesWhatCannotBeSolved) {
   struct Case {
      std::vector<std::int64_t> p, w, c;
      const char* message;
   };
   const Case cases[] = {
       {{1, 2}, {1}, {5}, "2 profits but 1 weights"},
       {{1}, {1}, {}, "one knapsack or more"},
       {{-1}, {1}, {5}, "profit 0 is negative"},
       {{1}, {-1}, {5}, "weight 0 is negative"},
       {{1}, {1}, {5, -2}, "capacity 1 is negative"},
       {{top, 1}, {1, 1}, {5}, "profits sum past the 64-bit range"},
       {{1, 1}, {top, 1}, {5}, "weights sum past"},
       {{1}, {1}, {top, top}, "capacities sum past"},
   };
   for (const Case& c : cases) {
      try {
         MultipleInstance(c.p, c.w, c.c);
         ADD_FAILURE() << "accepted: " << c.message;
      } catch (const InvalidInstance& e) {
         EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
   }
   const MultipleInstance edge({top}, {top}, {top});
   EXPECT_EQ(edge.totalCapacity(), top);
}

TEST(MultipleFiles, WritesWhatItReads) {
   std::mt19937 gen(7);
   const MultipleInstance in = randomInstance(gen, 6, 3);
   std::ostringstream out;
   writeMultipleInstance(out, in);
   const MultipleInstance back = readMultipleInstance(out.str());
   EXPECT_EQ(back.profits(), in.profits());
   EXPECT_EQ(back.weights(), in.weights());
   EXPECT_EQ(back.capacities(), in.capacities());
   const MultipleInstance none = readMultipleInstance("0 1\n5\n");
   EXPECT_EQ(none.size(), 0u);
   EXPECT_EQ(none.capacity(0), 5);
}

TEST(MultipleFiles, RefusesHostileFilesClearly) {
   struct Case {
      std::string text;
      const char* message;
   };
   const Case cases[] = {
       {"", "the file ends after 0 integers"},
       {"2 1\n10\n1 2\n3", "ends after 6 integers (line 4); 2 + m + 2n = 7 are needed"},
       {"2 0\n1 2\n3 4\n", "line 1: the knapsack count must be 1 or more, not 0"},
       {"-1 1\n5\n", "the item count is negative"},
       {"1 1\n5\n1 x\n", "line 3: weight 0 is not an integer"},
       {"1 1\n5\n1 99999999999999999999\n", "line 3: weight 0 is not an integer in the 64-bit"},
       {std::string("1 1\n5\n1 2\0", 11), "weight 0 is not an integer"},
       {"1 2\n5 6\n1 2\n3\n", "line 4: words follow"},
       {"1000000000000 1\n5\n1 2\n", "line 1: 1000000000000 items and 1 knapsacks need"},
       {"1 9223372036854775807\n5\n", "knapsacks need m + 2n integers, more than the 3 bytes left"},
       {"1 1\n-5\n1 2\n", "capacity 0 is negative"},
   };
   for (const Case& c : cases) {
      try {
         readMultipleInstance(c.text);
         ADD_FAILURE() << "read: " << c.message;
      } catch (const std::exception& e) {  // FormatError, or InvalidInstance for the model
         EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
   }
}

// The models of the library but the multidimensional one (this test does not link its solver),
// in the order kp-solve and Python tell layouts by.
std::vector<knapsack::Model> models() {
   return {knapsack::zeroOneModel(), knapsack::bounded::boundedModel(),
           knapsack::unbounded::unboundedModel(), knapsack::multiplechoice::multipleChoiceModel(),
           multipleModel()};
}

// The layout told and read through the seam.
struct Told {
   std::optional<Format> format;  // none: refused
   std::string note;
   std::string error;
};
Told told(const std::string& text) {
   knapsack::Source source;
   source.file = "x";
   source.text = text;
   source.prefix = text;
   Told result;
   try {
      result.format = knapsack::tellLayout(models(), source, Format::Auto, result.note);
      std::vector<std::string> notes;
      knapsack::readProblems(models(), source, Format::Auto, "auto", result.note, notes);
   } catch (const FormatError& e) {
      result.format.reset();
      result.error = e.what();
   }
   return result;
}

TEST(MultipleFiles, LayoutsAreToldApart) {
   struct Case {
      std::string text;
      std::optional<Format> format;
      const char* noteOrError;  // part of the note, or of the error when refused
   };
   const Case cases[] = {
       {"3 2\n10 7\n1 2\n3 4\n5 6\n", Format::Multiple, ""},
       {"3 1\n10\n1 2\n3 4\n5 6\n", Format::Multiple, ""},
       {"2 4\n10 7 3 9\n1 2\n3 4\n", Format::Multiple, ""},
       {"3 10\n1 2\n3 4\n5 6\n", Format::Pairs, ""},          // n, capacity, pairs
       {"3 10\n1 2 3\n4 5 6\n", Format::Plain, ""},           // plain
       {"2 2\n5 6\n1 2\n3 4\n", Format::Multiple, ""},        // m = 2, by the count
       {"2 2\n5 6\n1 2\n", Format::Plain, ""},                // a 0/1 file of m = 2's shape
       {"2 2\n5 6\n1 2\n1 0\n", Format::Plain, "n = m = 2"},  // both: the 0/1 layout, noted
       {"3 4\n1 2 3 4\n5 6\n7 8 9\n", std::nullopt, "line 4 holds 3 integers"},
       {"4 3\n1 2 3\n5 6\n7 8\n9 9\n", std::nullopt, "4 items and 3 lines of items"},
       {std::string("2 3\n5 6 7\n1 2\n3\0 4\n", 19), std::nullopt, "line 4 holds a word that is"},
       {"4 4\n1 2 3 4\n5 6\n7 8\n", Format::Plain, ""},  // its first lines, but 0/1 in full
   };
   for (const Case& c : cases) {
      const Told t = told(c.text);
      EXPECT_EQ(t.format, c.format) << c.text << t.error;
      const std::string& said = c.format ? t.note : t.error;
      EXPECT_NE(said.find(c.noteOrError), std::string::npos) << c.text << " said: " << said;
   }
}

// Martello and Toth's classes with both kinds of capacities, and raw random instances with
// zeros, items no knapsack holds and knapsacks of capacity 0: the exact solver and the whole
// solve (each method, under an iteration budget) reach the enumerated optimum with assignments
// that fit, and the bounds hold it.
TEST(MultipleExact, AgreesWithEnumeration) {
   const Family families[] = {Family::Uncorrelated, Family::WeaklyCorrelated,
                              Family::StronglyCorrelated, Family::SubsetSum};
   std::vector<MultipleInstance> instances;
   for (Family family : families) {
      for (Capacities caps : {Capacities::Similar, Capacities::Dissimilar}) {
         for (std::uint32_t seed = 1; seed <= 16; ++seed) {
            const std::size_t m = 1 + seed % 3;
            const std::int64_t range = seed % 2 ? 100 : 1000;
            instances.push_back(generateMultiple(family, 6 + seed % 4, m, range, caps, seed));
         }
      }
   }
   // Tight ones: profits a little above the weights, capacities a few items each.
   std::mt19937 tight(3);
   std::uniform_int_distribution<std::int64_t> weight(10, 100), above(0, 20);
   for (std::size_t i = 0; i < 60; ++i) {
      const std::size_t n = 6 + i % 3, m = 2 + i % 2;
      std::vector<std::int64_t> p(n), w(n), c(m);
      std::int64_t total = 0;
      for (std::size_t j = 0; j < n; ++j) {
         w[j] = weight(tight);
         p[j] = w[j] + above(tight);
         total += w[j];
      }
      for (auto& x : c)
         x = std::uniform_int_distribution<std::int64_t>(total / m / 4, total / m)(tight);
      instances.emplace_back(p, w, c);
   }
   std::mt19937 gen(11);
   for (int i = 0; i < 400; ++i) instances.push_back(randomInstance(gen, 1 + i % 8, 1 + i % 3));
   for (const MultipleInstance& in : instances) {
      const std::int64_t optimum = enumeratedOptimum(in);
      const MultipleExactOutcome exact = solveMultipleExactly(in);
      EXPECT_EQ(exact.end, MultipleExactEnd::Proved);
      EXPECT_EQ(exact.profit, optimum);
      EXPECT_EQ(exact.bound, optimum);
      expectFitsAndAgrees(in, exact.assignment, exact.profit);
      EXPECT_GE(surrogateBound(in), optimum);
      for (Method method : {Method::Prove, Method::Exact, Method::Anneal}) {
         SolverOptions options;
         options.method = method;
         options.timeLimit = 0;
         options.iterations = 3000;
         const knapsack::SolverResult r = MultipleProblem(in).solve(options);
         EXPECT_TRUE(r.feasible);
         EXPECT_LE(r.profit, optimum);
         ASSERT_TRUE(r.bound);
         EXPECT_GE(*r.bound, optimum);
         expectFitsAndAgrees(in, r.assignment, r.profit);
         if (method != Method::Anneal) {
            EXPECT_EQ(r.profit, optimum);
            EXPECT_TRUE(r.provenOptimal);
            EXPECT_EQ(r.stop, Stop::Optimum);
         }
      }
   }
}

TEST(MultipleExact, EdgeCases) {
   struct Case {
      const char* what;
      MultipleInstance in;
      std::int64_t optimum;
   };
   const Case cases[] = {
       {"one knapsack: the 0/1 knapsack", MultipleInstance({6, 5, 4}, {4, 3, 2}, {5}), 9},
       {"an item heavier than every knapsack", MultipleInstance({100, 3}, {50, 2}, {10, 20}), 3},
       {"a knapsack of capacity 0", MultipleInstance({5, 4, 7}, {0, 1, 3}, {0, 3}), 12},
       {"every knapsack of capacity 0", MultipleInstance({5, 4}, {1, 1}, {0, 0}), 0},
       {"no items", MultipleInstance({}, {}, {4, 5}), 0},
       {"weightless items fill no room", MultipleInstance({3, 3, 9}, {0, 0, 4}, {4}), 15},
       // The search must keep the second knapsack of 76 open to an item that is heavier than
       // one it holds but of less profit: the dominance of a closed knapsack needs the profits.
       {"a heavier item of less profit",
        MultipleInstance({28, 87, 74, 83, 31, 81, 88, 56, 105},
                         {28, 80, 58, 70, 24, 62, 75, 37, 95}, {39, 76, 39, 76}),
        258},
       {"huge numbers, exact",
        MultipleInstance({top / 2, top / 2}, {top / 2, top / 2}, {top / 2, top / 2 + 1}),
        top / 2 * 2},
   };
   for (const Case& c : cases) {
      const MultipleExactOutcome exact = solveMultipleExactly(c.in);
      EXPECT_EQ(exact.profit, c.optimum) << c.what;
      EXPECT_EQ(exact.bound, c.optimum) << c.what;
      expectFitsAndAgrees(c.in, exact.assignment, exact.profit);
      const knapsack::SolverResult r = MultipleProblem(c.in).solve(SolverOptions{});
      EXPECT_EQ(r.profit, c.optimum) << c.what;
      EXPECT_TRUE(r.provenOptimal) << c.what;
      EXPECT_EQ(r.assignment.size(), c.in.size());
      EXPECT_EQ(r.loads.size(), c.in.knapsacks());
   }
}

// One knapsack is the 0/1 knapsack: the optimum is the 0/1 exact solver's, on instances too
// large to enumerate.
TEST(MultipleExact, OneKnapsackIsTheZeroOneKnapsack) {
   for (Family family : {Family::Uncorrelated, Family::StronglyCorrelated, Family::SubsetSum}) {
      const knapsack::Instance zeroOne = knapsack::generate(family, 300, 1000, 4);
      knapsack::Minknap minknap(zeroOne);
      ASSERT_EQ(minknap.run(), knapsack::ExactStatus::Proved);
      const MultipleInstance in(zeroOne.profits(), zeroOne.weights(), {zeroOne.capacity()});
      const MultipleExactOutcome exact = solveMultipleExactly(in);
      EXPECT_EQ(exact.end, MultipleExactEnd::Proved);
      EXPECT_EQ(exact.profit, minknap.lowerBound());
      expectFitsAndAgrees(in, exact.assignment, exact.profit);
   }
}

// A run stopped at once still answers with an assignment that fits and a bound it does not
// pass, and says it was interrupted; a work limit gives the same answer each time.
TEST(MultipleExact, StopsWithinItsBudget) {
   const MultipleInstance in =
       generateMultiple(Family::SubsetSum, 40, 6, 1000, Capacities::Dissimilar, 3);
   SolverOptions options;
   options.method = Method::Exact;
   options.stopRequested = [] { return true; };
   const knapsack::SolverResult stopped = MultipleProblem(in).solve(options);
   EXPECT_EQ(stopped.stop, Stop::Interrupted);
   EXPECT_TRUE(stopped.feasible);
   ASSERT_TRUE(stopped.bound);
   EXPECT_GE(*stopped.bound, stopped.profit);
   MultipleExactOptions limited;
   limited.maxWork = 5000;
   const MultipleExactOutcome a = solveMultipleExactly(in, limited);
   const MultipleExactOutcome b = solveMultipleExactly(in, limited);
   EXPECT_EQ(a.assignment, b.assignment);
   EXPECT_EQ(a.bound, b.bound);
   EXPECT_GE(a.bound, a.profit);
   expectFitsAndAgrees(in, a.assignment, a.profit);
}

// Every move drawn applies only where the loads stay within the capacities, and its price is
// the change of the profit.
// The record's bounds are the linear relaxation's, its floor exact in integers, made without
// the surrogate relaxation (a subset sum a knapsack took 6 s after the runs, out of any budget);
// the runs' exact solver bounds tighter.
TEST(MultipleProblem, TheRecordsBoundIsTheRelaxationsFloor) {
   // By efficiency 5/3, 8/5, 6/4 whole (weight 12 of 18), then 6/9 of the item 10/9.
   const MultipleProblem problem(MultipleInstance({10, 6, 8, 5}, {9, 4, 5, 3}, {10, 8}));
   const knapsack::BatchRecord record = problem.record("solver");
   ASSERT_TRUE(record.upperBound && record.dantzigBound);
   EXPECT_EQ(*record.upperBound, 25);
   EXPECT_NEAR(*record.dantzigBound, 19 + 60.0 / 9, 1e-9);
   const knapsack::SolverResult run = problem.solve(SolverOptions{});
   EXPECT_TRUE(run.provenOptimal);
   EXPECT_EQ(run.profit, 23);
   // Past 2^53 the floor is exact where a double's is not: 2^62 - 1 whole, then half of 3.
   const MultipleProblem wide(MultipleInstance({(std::int64_t{1} << 62) - 1, 3}, {2, 2}, {1, 2}));
   EXPECT_EQ(*wide.record("anneal").upperBound, (std::int64_t{1} << 62) - 1 + 1);
}

TEST(MultipleSearch, MovesArePricedAndKeepTheCapacities) {
   std::mt19937 gen(5);
   for (int round = 0; round < 20; ++round) {
      const MultipleInstance in = randomInstance(gen, 8, 1 + round % 4);
      MultipleESolution se(PackedItems(in, greedyAssignment(in)), Evaluation(0.0));
      kestrel::Xoshiro256 random(static_cast<std::uint64_t>(round) + 1);
      AssignNeighbourhood<kestrel::Xoshiro256> ns(in, random);
      for (int step = 0; step < 500; ++step) {
         AssignMove* move = ns.nextMove(se);
         if (!move->canBeApplied(se)) continue;
         const double price = move->cost(se, false)->evaluation();
         const std::int64_t before = se.first.profit();
         move->apply(se);
         const Packing p = packingOf(in, se.first.assignment());
         ASSERT_TRUE(p.fits) << move->toString();
         EXPECT_EQ(p.profit, se.first.profit());
         EXPECT_EQ(static_cast<double>(p.profit - before), price) << move->toString();
         for (std::size_t k = 0; k < in.knapsacks(); ++k) {
            EXPECT_EQ(p.loads[k], se.first.load(static_cast<std::int64_t>(k)));
         }
      }
   }
}

TEST(MultipleGenerator, DrawsTheClassesReproducibly) {
   for (Capacities caps : {Capacities::Similar, Capacities::Dissimilar}) {
      const MultipleInstance in =
          generateMultiple(Family::StronglyCorrelated, 200, 10, 1000, caps, 9);
      const MultipleInstance again =
          generateMultiple(Family::StronglyCorrelated, 200, 10, 1000, caps, 9);
      EXPECT_EQ(in.capacities(), again.capacities());
      EXPECT_EQ(in.weights(), again.weights());
      std::int64_t total = 0;
      for (std::size_t j = 0; j < in.size(); ++j) {
         EXPECT_GE(in.weight(j), 10);
         EXPECT_LE(in.weight(j), 1000);
         EXPECT_EQ(in.profit(j), in.weight(j) + 100);
         total += in.weight(j);
      }
      EXPECT_EQ(in.totalCapacity(), total / 2);
      for (std::size_t k = 0; k + 1 < in.knapsacks() && caps == Capacities::Similar; ++k) {
         EXPECT_GE(in.capacity(k), 4 * total / 100);
         EXPECT_LE(in.capacity(k), 6 * total / 100);
      }
   }
   // The same on every platform: MT19937 drawn by hand.
   const MultipleInstance fixed =
       generateMultiple(Family::Uncorrelated, 5, 2, 100, Capacities::Similar, 1);
   std::ostringstream text;
   writeMultipleInstance(text, fixed);
   EXPECT_EQ(text.str(), "5 2\n105 80\n33 81\n54 58\n66 79\n24 56\n68 96\n");
   EXPECT_THROW(generateMultiple(Family::Circle, 5, 2, 100, Capacities::Similar, 1),
                std::invalid_argument);
   EXPECT_THROW(generateMultiple(Family::Uncorrelated, 5, 2, 9, Capacities::Similar, 1),
                std::invalid_argument);
   EXPECT_THROW(generateMultiple(Family::Uncorrelated, 5, 0, 100, Capacities::Similar, 1),
                std::invalid_argument);
   EXPECT_THROW(generateMultiple(Family::Uncorrelated, 1, 50, 100, Capacities::Similar, 1),
                std::invalid_argument);
}

#if defined(KP_SOLVE)
// kp-solve reads the layout told by itself and named, proves the optimum and writes each item's
// knapsack and each knapsack's load.
TEST(MultipleEndToEnd, KpSolveWritesTheAssignment) {
   testsupport::TempDir dir;
   dir.write("m.txt", "5 2\n10 7\n10 5\n7 4\n8 6\n3 2\n6 5\n");
   for (const std::vector<std::string>& args :
        {std::vector<std::string>{"m.txt", "-o", "json", "--seed", "1"},
         std::vector<std::string>{"m.txt", "--problem", "multiple", "--format", "multiple", "-o",
                                  "json", "--seed", "1"}}) {
      const testsupport::RunResult run = testsupport::runProgram(KP_SOLVE, dir.path(), args);
      ASSERT_TRUE(run.exited && run.status == 0) << run.err;
      EXPECT_NE(run.out.find("\"problem\": \"multiple\""), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("\"optimum\": 28"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("\"assignment\""), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("\"loads\""), std::string::npos) << run.out;
   }
   dir.write("bad.txt", "3 4\n1 2 3 4\n5 6\n7 8 9\n");
   const testsupport::RunResult bad = testsupport::runProgram(KP_SOLVE, dir.path(), {"bad.txt"});
   EXPECT_TRUE(bad.exited && bad.status != 0);
}
#endif

}  // namespace
