// SPDX-License-Identifier: MIT
// The multidimensional knapsack: the model's checks, the OR-Library reader and its errors, the
// generator, the linear relaxation's bound against brute force, the repair, the tabu search over
// cardinality hyperplanes, and the solver's answers (feasible, optimal on small instances, proved
// only at the bound, seeded).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/AllModels.hpp"
#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/InstanceIo.hpp"
#include "Knapsack/Multidimensional/MkpBranchAndBound.hpp"
#include "Knapsack/Multidimensional/MkpCoreBranchAndBound.hpp"
#include "Knapsack/Multidimensional/MkpFiles.hpp"
#include "Knapsack/Multidimensional/MkpGenerator.hpp"
#include "Knapsack/Multidimensional/MkpLp.hpp"
#include "Knapsack/Multidimensional/MkpSearch.hpp"
#include "Knapsack/Multidimensional/MkpSolver.hpp"
#include "Knapsack/Multidimensional/MkpTabu.hpp"
#include "support/MkpBruteForce.hpp"
#include "support/TestSupport.hpp"

using namespace knapsack;
using namespace knapsack::mkp;

namespace {

// Three items, two constraints: the best selection is items 0 and 2 (profit 18).
const char* const kSmall = "3 2 18\n10 6 8\n5 4 3\n2 7 6\n8 9\n";

}  // namespace

// Each refused instance breaks one rule and is otherwise well formed, so a throw can be traced to
// that rule.
TEST(MkpInstance, RefusesWhatItCannotHoldExactly) {
   EXPECT_THROW(MkpInstance({1, 2}, {{1, 2}, {3}}, {5, 5}), InvalidInstance);  // a short row
   EXPECT_THROW(MkpInstance({1, -2}, {{1, 2}}, {5}), InvalidInstance);
   EXPECT_THROW(MkpInstance({1, 2}, {{1, -2}}, {5}), InvalidInstance);
   EXPECT_THROW(MkpInstance({1, 2}, {{1, 2}}, {-5}), InvalidInstance);
   // Each profit is valid by itself; it is their sum that does not fit in 64 bits.
   EXPECT_THROW(MkpInstance({INT64_MAX, 1}, {{1, 2}}, {5}), InvalidInstance);
   EXPECT_THROW(MkpInstance({1}, {}, {}), InvalidInstance);  // no constraint
   const MkpInstance instance({10, 6, 8}, {{5, 4, 3}, {2, 7, 6}}, {8, 9});
   // The constraint comes first and the item second: row 1 is {2, 7, 6}, whose entry 2 is 6.
   EXPECT_EQ(instance.weight(1, 2), 6);
   // Items 0 and 2 load the constraints with 5 + 3 = 8 and 2 + 6 = 8. The first is filled exactly
   // to its capacity of 8.
   EXPECT_EQ(loadsOf(instance, {true, false, true}), (std::vector<Weight>{8, 8}));
}

std::string fixture(const std::string& name) {
   std::ifstream in(std::string(KP_FIXTURES) + "/formats/" + name, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), {});
}

// `count` problems of three items with their count first; the weight of item 2 in constraint 1
// of problem `bad` (from 1; 0 for none) replaced by `word`.
std::string problems(int count, int bad, const std::string& word) {
   std::string text = std::to_string(count) + "\n";
   for (int k = 1; k <= count; ++k) {
      text += "3 2 18\n10 6 8\n5 " + (k == bad ? word : "4") + " 3\n2 7 6\n8 9\n";
   }
   return text;
}

// The header of an OR-Library problem ("n m z", with or without the count of problems before
// it) laid out in every way the numbers may wrap: each is told apart from the 0/1 layouts by
// its first bytes and read by the count of its numbers, as kSmall is (optimum 18).
struct HeaderCase {
   const char* name;
   std::string text;
   std::size_t problems, constraints;
};

class OrLibraryHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(OrLibraryHeader, EveryLayoutOfTheHeaderIsToldAndRead) {
   const HeaderCase& c = GetParam();
   EXPECT_TRUE(looksLikeOrLibrary(c.text));
   const std::vector<LoadedMkp> read = readOrLibrary(c.text, "f");
   ASSERT_EQ(read.size(), c.problems);
   for (const LoadedMkp& problem : read) {
      EXPECT_EQ(problem.instance.profits(), (std::vector<Profit>{10, 6, 8}));
      ASSERT_EQ(problem.instance.constraints(), c.constraints);
      EXPECT_EQ(problem.instance.weight(0, 1), 4);
      EXPECT_EQ(problem.instance.capacity(0), 8);
      EXPECT_EQ(testsupport::bruteMkpOptimum(problem.instance), 18);
   }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, OrLibraryHeader,
    ::testing::Values(
        HeaderCase{"alone on its line", kSmall, 1, 2},
        HeaderCase{"sharing its line with the profits", fixture("mkp_header_shares_line.txt"), 1,
                   2},
        HeaderCase{"the whole file on one line", fixture("mkp_one_line.txt"), 1, 2},
        HeaderCase{"wrapped", "3 2\n18 10\n6\n8 5 4 3 2 7 6 8 9", 1, 2},
        HeaderCase{"after its count", std::string("2\n") + kSmall + kSmall, 2, 2},
        HeaderCase{"on the line of its count", "1 3 2 18\n10 6 8\n5 4 3\n2 7 6\n8 9\n", 1, 2},
        HeaderCase{"after a count, in one constraint", fixture("mkp_count_m1.txt"), 1, 1},
        HeaderCase{"two problems on one line",
                   "2 3 2 0 10 6 8 5 4 3 2 7 6 8 9 3 2 18 10 6 8 5 4 3 2 7 6 8 9", 2, 2}),
    [](const auto& info) {
       std::string name = info.param.name;
       for (char& ch : name) {
          if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
       }
       return name;
    });

struct ReadCase {
   const char* name;
   std::string text;
   OrLibraryLayout layout;
   // Compared only when the text reads; the failing cases put 0 here.
   std::size_t problems;
   const char* error;  // a part of the message, or null when it reads
};

class OrLibraryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OrLibraryRead, ReadsEachLayoutAndSaysWhatIsWrong) {
   const ReadCase& c = GetParam();
   if (c.error) {
      try {
         readOrLibrary(c.text, "f", c.layout);
         FAIL() << "read " << c.name;
      } catch (const FormatError& e) {
         const std::string message = e.what();  // as a C string: a NUL byte would cut it
         EXPECT_NE(message.find(c.error), std::string::npos) << message;
         for (char ch : message) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << message;
      }
      return;
   }
   const std::vector<LoadedMkp> read = readOrLibrary(c.text, "f", c.layout);
   ASSERT_EQ(read.size(), c.problems);
   EXPECT_EQ(read[0].instance.size(), 3u);
   EXPECT_EQ(read[0].instance.capacity(1), 9);
   EXPECT_EQ(read[0].bestKnown, 18);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, OrLibraryRead,
    ::testing::Values(
        ReadCase{"single", kSmall, OrLibraryLayout::Auto, 1, nullptr},
        ReadCase{"with a count", std::string("2\n") + kSmall + kSmall, OrLibraryLayout::Auto, 2,
                 nullptr},
        ReadCase{"wrapped", "3 2\n18 10\n6\n8 5 4 3 2 7 6 8 9", OrLibraryLayout::Single, 1,
                 nullptr},
        ReadCase{"a number too many", std::string(kSmall) + "4\n", OrLibraryLayout::Auto, 0,
                 "numbers follow the last problem"},
        ReadCase{"a number short", "3 2 18\n10 6 8\n5 4 3\n2 7 6\n8\n", OrLibraryLayout::Single, 0,
                 "the file ends early: 3 items in 2 constraints need 11 numbers after their "
                 "\"n m z\", and 10 remain: capacity 2 is missing"},
        ReadCase{"the last problem cut short", fixture("mkp_count_truncated.txt"),
                 OrLibraryLayout::WithCount, 0,
                 "the file ends early: problem 2 of 2: 3 items in 2 constraints need 11 numbers "
                 "after their \"n m z\", and 10 remain: capacity 2 is missing"},
        ReadCase{"problems missing", problems(3, 0, "4").substr(0, 62), OrLibraryLayout::WithCount,
                 0, "the file ends early: problem 3 of 3: its \"n m z\" is missing (2 of the 3"},
        ReadCase{"not an integer", "3 2 18\n10 6 x\n", OrLibraryLayout::Auto, 0,
                 "\"x\" (number 6) is not an integer"},
        ReadCase{"not an integer in problem 17 of 30", problems(30, 17, "4x"),
                 OrLibraryLayout::Auto, 0,
                 "problem 17 of 30: \"4x\" (number 233, the weight of item 2 in constraint 1) "
                 "is not an integer"},
        ReadCase{"a NUL byte", fixture("mkp_nul_in_number.txt"), OrLibraryLayout::Auto, 0,
                 "\"\\x00\\x01binary\" (number 15) is not an integer"},
        ReadCase{"an escape", fixture("mkp_escape_in_number.txt"), OrLibraryLayout::Auto, 0,
                 "\"\\x1b[31mRED\" (number 15) is not an integer"},
        ReadCase{"a long word", std::string(kSmall) + std::string(100, 'y'), OrLibraryLayout::Auto,
                 0, "\"yyyyyyyyyyyyyyyyyyyyyyyy...\" (number 15)"},
        ReadCase{"a 0/1 plain file", "3\n10 5\n6 4\n8 3\n9\n", OrLibraryLayout::Auto, 0,
                 "not a multidimensional knapsack file"}),
    [](const auto& info) {
       std::string name = info.param.name;
       for (char& ch : name) {
          if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
       }
       return name;
    });

TEST(OrLibraryRead, ANegativeWeightIsTheModelsRefusalAndNamesItsProblem) {
   EXPECT_THROW(readOrLibrary("2 1 0\n1 2\n-1 3\n5\n", "f"), InvalidInstance);
   try {
      readOrLibrary(problems(30, 17, "-4"), "f");
      ADD_FAILURE() << "a negative weight read";
   } catch (const InvalidInstance& e) {
      EXPECT_EQ(std::string(e.what()).rfind("problem 17 of 30: ", 0), 0u) << e.what();
   }
}

TEST(OrLibraryRead, TellsItsFirstLinesFromTheZeroOneLayouts) {
   EXPECT_TRUE(looksLikeOrLibrary("100 5 0\n"));
   EXPECT_TRUE(looksLikeOrLibrary("30\n100 5 24381\n504 803\n"));
   // Cut short, by the count of its numbers: a file that ends early is read to say so.
   EXPECT_TRUE(looksLikeOrLibrary("3 2 0 10 6 8\n5 4 3\n2 7 6\n8\n"));
   EXPECT_FALSE(looksLikeOrLibrary("3\n0 10 5\n1 6 4\n"));      // indexed from 0
   EXPECT_FALSE(looksLikeOrLibrary("3\n1 10 5\n2 6 4\n"));      // indexed from 1
   EXPECT_FALSE(looksLikeOrLibrary("3\n10 5\n6 4\n"));          // plain
   EXPECT_FALSE(looksLikeOrLibrary("3 9\n10 5\n"));             // pairs
   EXPECT_FALSE(looksLikeOrLibrary("3 10 1 2 3 4 5 6"));        // plain on one line
   EXPECT_FALSE(looksLikeOrLibrary("3 10 1 2 3 4 5 6 1 0 1"));  // and a 0/1 vector
   EXPECT_FALSE(looksLikeOrLibrary("2\n1 5 3\n2 6 4\n7\n"));    // indexed, read so before
   EXPECT_FALSE(looksLikeOrLibrary(fixture("plain_extra_number.txt")));
   // Pisinger's large-scale pairs files end with an optimal 0/1 vector.
   std::ifstream pairs(std::string(KP_DATA) + "/instances/pairs/knapPI_1_100_1000_1",
                       std::ios::binary);
   EXPECT_FALSE(looksLikeOrLibrary(std::string(std::istreambuf_iterator<char>(pairs), {})));
}

// The layout `kp-solve` would take for `text` in a file, every model tried.
Format layoutRead(const std::string& text) {
   testsupport::TempDir dir;
   dir.write("f.txt", text);
   Source source = openSource((dir.path() / "f.txt").string(), true);
   std::string note;
   std::vector<std::string> notes;
   return readProblems(allModels(), source, Format::Auto, "auto", note, notes).at(0).format;
}

// A 0/1 file followed by its 0/1 vector holds 2 + 3n integers after "n Q"; with n = 2 and
// Q = 1 that is as many as "n m z", the profits, the weights and the capacity of one
// constraint, which read it as a problem of capacity 0, solved to 0 and called proved (its
// optimum is 5). Its first line, "n Q" alone, and its vector of 0s and 1s tell it.
TEST(OrLibraryRead, AZeroOneFileWithItsVectorIsNoMultidimensionalProblem) {
   const struct {
      const char* name;
      std::string text;
   } cases[] = {
       {"plain", "2 1\n5 4\n1 3\n1 0\n"},
       {"pairs", "2 1\n5 1\n4 3\n1 0\n"},
       {"n and Q on lines of their own", "2\n1\n5 4\n1 3\n1 0\n"},
       {"n = 3, which left the problem short", "3 2\n5 4 3\n1 1 1\n1 0 1\n"},
   };
   for (const auto& c : cases) {
      EXPECT_FALSE(looksLikeOrLibrary(c.text)) << c.name;
      EXPECT_EQ(layoutRead(c.text), Format::Plain) << c.name;
   }
   // A prefix of a stream may end inside the vector.
   EXPECT_FALSE(looksLikeOrLibrary("3 2\n5 4 3\n1 1 1\n1 0"));
   // Not a vector: the OR-Library layout, "n m" on the first line, as before.
   EXPECT_TRUE(looksLikeOrLibrary("2 1\n5 4\n1 3\n1 2\n"));
}

// An OR-Library file of one item after its count begins as an indexed file of one item does,
// but holds more numbers than that file can, and is read as the problem it is.
TEST(OrLibraryRead, OneItemAfterItsCountIsToldFromAnIndexedFile) {
   const std::string text = "1\n1 2 0\n5\n3\n2\n4 4\n";
   EXPECT_TRUE(looksLikeOrLibrary(text));
   EXPECT_EQ(layoutRead(text), Format::Mkp);
   const std::vector<LoadedMkp> read = readOrLibrary(text, "f");
   ASSERT_EQ(read.size(), 1u);
   EXPECT_EQ(read[0].instance.capacity(1), 4);
   // Indexed files of one and two items, whole or with a number too many, stay indexed.
   for (const char* indexed : {"1\n1 5 3\n7\n", "1\n0 5 3\n7\n", "1\n1 5 3\n7\n9\n",
                               "2\n1 5 3\n2 6 4\n7\n", "2\n0 5 3\n1 6 4\n7\n4\n"}) {
      EXPECT_FALSE(looksLikeOrLibrary(indexed)) << indexed;
   }
}

TEST(MkpGenerator, FollowsTheProcedureAndIsReproducible) {
   const MkpInstance a = generateMkp(50, 5, 0.25, 7), b = generateMkp(50, 5, 0.25, 7);
   std::ostringstream first, second;
   writeOrLibrary(first, a);
   writeOrLibrary(second, b);
   EXPECT_EQ(first.str(), second.str());
   std::ostringstream other;
   writeOrLibrary(other, generateMkp(50, 5, 0.25, 8));
   EXPECT_NE(first.str(), other.str());
   for (std::size_t i = 0; i < 5; ++i) {
      Weight total = 0;
      for (std::size_t j = 0; j < 50; ++j) {
         EXPECT_LE(a.weight(i, j), 1000);
         total += a.weight(i, j);
      }
      EXPECT_EQ(a.capacity(i), total / 4);
   }
   for (std::size_t j = 0; j < 50; ++j) {
      Weight column = 0;
      for (std::size_t i = 0; i < 5; ++i) column += a.weight(i, j);
      EXPECT_GE(a.profit(j), column / 5);
      EXPECT_LT(a.profit(j), column / 5 + 500);
   }
   const std::vector<LoadedMkp> back = readOrLibrary(first.str(), "g");
   std::ostringstream again;
   writeOrLibrary(again, back[0].instance);
   EXPECT_EQ(again.str(), first.str());
}

// The writer that draws as it writes keeps n numbers, not the m n weights: it writes what the
// instance's writer writes. A tightness of 0 and of 1 are the ends of its range (the help shows
// [0 - 1]): capacities 0 and the total weights.
TEST(MkpGenerator, WritesAsItDrawsTheSameBytesForEveryTightnessFromZeroToOne) {
   struct Case {
      std::size_t n, m;
      double tightness;
      std::uint64_t seed;
   };
   for (const Case c : {Case{1, 1, 0.5, 1}, Case{50, 5, 0.25, 7}, Case{200, 30, 0.75, 3},
                        Case{20, 3, 0.0, 2}, Case{20, 3, 1.0, 2}}) {
      const MkpInstance instance = generateMkp(c.n, c.m, c.tightness, c.seed);
      std::ostringstream held, drawn;
      writeOrLibrary(held, instance);
      writeGeneratedMkp(drawn, c.n, c.m, c.tightness, c.seed);
      EXPECT_EQ(drawn.str(), held.str()) << c.n << " x " << c.m;
      for (std::size_t i = 0; i < c.m; ++i) {
         Weight total = 0;
         for (std::size_t j = 0; j < c.n; ++j) total += instance.weight(i, j);
         if (c.tightness == 0) {
            EXPECT_EQ(instance.capacity(i), 0);
         } else if (c.tightness == 1) {
            EXPECT_EQ(instance.capacity(i), total);
         }
      }
   }
   for (double tightness : {-0.01, 1.01, std::nan("")}) {
      EXPECT_THROW(generateMkp(10, 2, tightness, 1), std::invalid_argument) << tightness;
      std::ostringstream out;
      EXPECT_THROW(writeGeneratedMkp(out, 10, 2, tightness, 1), std::invalid_argument);
   }
   std::ostringstream out;
   EXPECT_THROW(writeGeneratedMkp(out, 0, 2, 0.5, 1), std::invalid_argument);
}

TEST(MkpLp, BoundsEveryBruteForceOptimumAndPricesTheConstraints) {
   for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      const MkpInstance instance = generateMkp(14, 1 + seed % 4, 0.25 + 0.05 * (seed % 5), seed);
      const auto lp = solveLp(instance);
      ASSERT_TRUE(lp);
      const std::int64_t optimum = testsupport::bruteMkpOptimum(instance);
      EXPECT_GE(upperBound(*lp), optimum) << seed;
      EXPECT_LE(upperBound(*lp), optimum + 500 * 4) << seed;  // a few items' profit at most
      for (double x : lp->x) EXPECT_TRUE(x >= 0 && x <= 1);
      for (double dual : lp->duals) EXPECT_GE(dual, 0);
      // An item the relaxation packs fractionally costs what it earns.
      for (std::size_t j = 0; j < instance.size(); ++j) {
         if (lp->x[j] > 1e-6 && lp->x[j] < 1 - 1e-6) {
            EXPECT_NEAR(lp->reducedCosts[j], 0, 1e-6);
         }
      }
   }
   const MkpInstance small({10, 6, 8}, {{5, 4, 3}, {2, 7, 6}}, {8, 9});
   EXPECT_FALSE(solveLp(small, {1, 1, 1}));  // the three items do not fit
   EXPECT_EQ(upperBound(*solveLp(small, {1, 0, -1})), 18);
}

TEST(MkpRepair, DropsTheLeastEfficientThenFillsWhatFits) {
   const MkpInstance instance = generateMkp(40, 5, 0.25, 3);
   const auto lp = solveLp(instance);
   ASSERT_TRUE(lp);
   const std::vector<double> efficiency = efficiencies(instance, lp->duals);
   // At tightness 0.25 the full selection loads each constraint to about four times its capacity,
   // so the repair has to drop many items before it can fill.
   const std::vector<bool> all(40, true);
   const std::vector<bool> mended = repaired(instance, all, efficiency);
   std::vector<Weight> loads = loadsOf(instance, mended);
   EXPECT_TRUE(fits(instance, loads));
   for (std::size_t j = 0; j < 40; ++j) {  // nothing else fits: the fill is complete
      if (mended[j]) continue;
      std::vector<bool> more = mended;
      // Each left-out item is tried alone on top of the repaired selection and must overload at
      // least one constraint.
      more[j] = true;
      EXPECT_FALSE(fits(instance, loadsOf(instance, more))) << j;
   }
   EXPECT_TRUE(fits(instance, loadsOf(instance, lpRoundedStart(instance, *lp))));
   EXPECT_EQ(coreOf(*lp, 10).size(), 10u);
}

// Every move the neighbourhood draws that says it applies is priced as the change of profit it
// makes and leaves every load within its capacity, on instances whose items often do not fit
// beside each other or alone. An add-drop that passed over the only item whose drop made room
// used to apply over the capacity: on the fixture below the solver answered items 0 and 2,
// loads 6 and 6 of 5 and 5, as proven optimal.
TEST(MkpMove, PricesEveryMoveAsItsChangeAndKeepsEveryLoadWithinItsCapacity) {
   std::vector<MkpInstance> instances = {
       readOrLibrary("3 2 0\n5 4 3\n2 3 4\n4 3 2\n5 5\n", "fixture")[0].instance};
   std::mt19937 gen(5);
   for (int round = 0; round < 30; ++round) {
      const std::size_t n = 2 + gen() % 7, m = 1 + gen() % 3;
      std::vector<Profit> profits(n);
      std::vector<std::vector<Weight>> weights(m, std::vector<Weight>(n));
      std::vector<Weight> capacities(m);
      for (Profit& p : profits) p = gen() % 10;
      for (auto& row : weights) {
         for (Weight& w : row) w = gen() % 10;
      }
      for (Weight& c : capacities) c = gen() % 16;
      instances.emplace_back(std::move(profits), weights, std::move(capacities));
   }
   std::map<std::string, int> applied;  // by kind
   for (const MkpInstance& instance : instances) {
      std::vector<std::size_t> items(instance.size());
      for (std::size_t j = 0; j < items.size(); ++j) items[j] = j;
      kestrel::Xoshiro256 random(7);
      MkpNeighbourhood<kestrel::Xoshiro256> moves(instance, items, items, random, 1.0, 0.5);
      MkpESolution current(
          MkpSolution(instance, std::vector<bool>(instance.size(), false), &moves.ranks()),
          Evaluation(0.0));
      for (int draw = 0; draw < 2000; ++draw) {
         MkpMove& move = *moves.nextMove(current);
         if (!move.canBeApplied(current)) continue;
         const double cost = move.cost(current, false)->evaluation();
         const Profit before = current.first.profit();
         move.apply(current);
         ++applied[move.toString().substr(0, move.toString().find(' '))];
         const MkpSolution& s = current.first;
         ASSERT_EQ(static_cast<double>(s.profit() - before), cost) << move.toString();
         ASSERT_EQ(s.loads(), loadsOf(instance, s.selection()));
         for (std::size_t j = 0; j < instance.size(); ++j) {
            const std::uint32_t r = moves.ranks()[j];
            ASSERT_EQ((s.packedByRank()[r / 64] >> (r % 64)) & 1, s.isPacked(j) ? 1u : 0u);
         }
         ASSERT_TRUE(fits(instance, s.loads())) << move.toString();
      }
   }
   EXPECT_GT(applied["flip"], 100);
   EXPECT_GT(applied["swap"], 100);
   EXPECT_GT(applied["add-drop"], 100);
}

TEST(MkpSolver, FindsTheOptimumOfSmallInstancesAndProvesOnlyAtTheBound) {
   for (std::uint64_t seed = 0; seed <= 10; ++seed) {
      // Seed 0: the fixture of the moves' test, whose add-drops can pass over the only item that
      // makes room.
      const MkpInstance instance =
          seed == 0 ? readOrLibrary("3 2 0\n5 4 3\n2 3 4\n4 3 2\n5 5\n", "fixture")[0].instance
                    : generateMkp(16, 2 + seed % 3, 0.5, seed);
      MkpOptions options;
      options.timeLimit = 0;
      options.iterations = 200000;
      options.seed = static_cast<std::uint32_t>(seed);
      const SolverResult result = solveMkp(instance, options);
      EXPECT_TRUE(fits(instance, loadsOf(instance, result.selection)));
      EXPECT_EQ(result.loads, loadsOf(instance, result.selection));
      EXPECT_EQ(result.profit, testsupport::bruteMkpOptimum(instance)) << seed;
      ASSERT_TRUE(result.bound);
      EXPECT_EQ(result.provenOptimal, result.profit == *result.bound);
      EXPECT_EQ(result.stop, result.provenOptimal ? Stop::Optimum : Stop::Iterations);
   }
}

TEST(MkpBranchAndBound, ProvesTheBruteForceOptimumFromAnEmptyStart) {
   for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      const MkpInstance instance = generateMkp(14, 1 + seed % 4, 0.3 + 0.05 * (seed % 4), seed);
      const BranchAndBoundResult found =
          branchAndBound(instance, std::vector<bool>(14, false), nullptr, {});
      EXPECT_TRUE(found.proved);
      EXPECT_EQ(found.profit, testsupport::bruteMkpOptimum(instance)) << seed;
      EXPECT_TRUE(fits(instance, loadsOf(instance, found.selection)));
   }
   // Stopped at once, it proves nothing and keeps its incumbent.
   const MkpInstance instance = generateMkp(30, 3, 0.5, 1);
   const BranchAndBoundResult stopped =
       branchAndBound(instance, std::vector<bool>(30, false), nullptr, [] { return true; });
   EXPECT_FALSE(stopped.proved);
   EXPECT_EQ(stopped.profit, 0);
}

// Paused before every node and resumed, it settles the same nodes and proves the same optimum.
TEST(MkpBranchAndBound, PausedAtEveryNodeItResumesWhereItStopped) {
   for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      const MkpInstance instance = generateMkp(14, 1 + seed % 3, 0.4, seed);
      const BranchAndBoundResult whole =
          branchAndBound(instance, std::vector<bool>(14, false), nullptr, {});
      MkpBranchAndBound search(instance, std::vector<bool>(14, false), nullptr);
      bool pause = false;
      const auto everyOther = [&] { return pause = !pause; };
      int calls = 1;
      while (!search.run(everyOther)) ++calls;
      EXPECT_TRUE(search.result().proved) << seed;
      EXPECT_EQ(search.result().profit, testsupport::bruteMkpOptimum(instance)) << seed;
      EXPECT_EQ(search.result().nodes, whole.nodes) << seed;
      // Asked before every node and inside its relaxation: a pause may fall in either.
      EXPECT_GE(static_cast<std::uint64_t>(calls), whole.nodes + 1) << seed;
      EXPECT_TRUE(search.run({}));  // done: nothing left to do
   }
}

// Whatever its first core, the search proves the brute-force optimum; paused before every
// node, it settles the same nodes.
TEST(MkpCoreBranchAndBound, ProvesTheOptimumAndPausesChangeNothing) {
   for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      const MkpInstance instance = generateMkp(16, 1 + seed % 3, 0.25 + 0.1 * (seed % 3), seed);
      const std::optional<LpRelaxation> lp = solveLp(instance);
      ASSERT_TRUE(lp);
      for (const std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
         const std::vector<bool> none(16, false);
         MkpCoreBranchAndBound whole(instance, *lp, none, nullptr, first);
         EXPECT_TRUE(whole.run({}));
         EXPECT_TRUE(whole.result().proved);
         EXPECT_EQ(whole.result().profit, testsupport::bruteMkpOptimum(instance))
             << seed << " " << first;
         EXPECT_TRUE(fits(instance, loadsOf(instance, whole.result().selection)));
         EXPECT_EQ(MkpSolution(instance, whole.result().selection).profit(), whole.result().profit);
         MkpCoreBranchAndBound paused(instance, *lp, none, nullptr, first);
         bool pause = false;
         while (!paused.run([&] { return pause = !pause; })) {
         }
         EXPECT_EQ(paused.result().nodes, whole.result().nodes) << seed << " " << first;
         EXPECT_EQ(paused.result().profit, whole.result().profit);
      }
   }
}

// The reduced costs prove the answer before the core holds every item, and what they prove is
// the optimum the search of every item proves.
TEST(MkpCoreBranchAndBound, TheReducedCostsProveTheOptimumOfASmallerCore) {
   bool smaller = false;
   for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      const MkpInstance instance = generateMkp(40, 2 + seed % 2, 0.5, seed);
      const std::optional<LpRelaxation> lp = solveLp(instance);
      ASSERT_TRUE(lp);
      const std::vector<bool> none(40, false);
      const BranchAndBoundResult everyItem = branchAndBound(instance, none, nullptr, {});
      ASSERT_TRUE(everyItem.proved);
      MkpCoreBranchAndBound cores(instance, *lp, none, nullptr, 5);
      EXPECT_TRUE(cores.run({}));
      EXPECT_TRUE(cores.result().proved);
      EXPECT_EQ(cores.result().profit, everyItem.profit) << seed;
      smaller = smaller || cores.coreSize() < 40;
   }
   EXPECT_TRUE(smaller);
}

// A core's search prunes by the best profit posted elsewhere less its held items' profit:
// posted below what it finds, the post loses it nothing; posted at it, it finds none better.
TEST(MkpCoreBranchAndBound, ACorePrunesByThePostedBestLessItsHeldItems) {
   const MkpInstance instance = generateMkp(60, 3, 0.5, 2);
   const std::optional<LpRelaxation> lp = solveLp(instance);
   ASSERT_TRUE(lp);
   const auto firstCoreBest = [&](const std::atomic<std::int64_t>* posted) {
      // Paused when the second core begins.
      MkpCoreBranchAndBound search(instance, *lp, std::vector<bool>(60, false), posted, 8);
      EXPECT_FALSE(search.run([&] { return search.coreSize() > 8; }));
      return search.result().profit;
   };
   const std::int64_t alone = firstCoreBest(nullptr);
   ASSERT_GT(alone, 0);
   const std::atomic<std::int64_t> below{alone - 1};
   EXPECT_EQ(firstCoreBest(&below), alone);
   const std::atomic<std::int64_t> at{alone};
   EXPECT_LT(firstCoreBest(&at), alone);
}

// In a thread of its own or in turns with the annealing in one thread, the branch and bound
// proves a small instance; without it (the annealing alone) nothing is proved there.
TEST(MkpSolver, UnderATimeBudgetTheBranchAndBoundProvesASmallInstance) {
   const MkpInstance instance = generateMkp(20, 3, 0.5, 4);
   for (const bool thread : {true, false}) {
      MkpOptions options;
      options.timeLimit = 30;  // ended by the proof long before
      options.seed = 1;
      options.exactThread = thread;
      const SolverResult result = solveMkp(instance, options);
      EXPECT_TRUE(result.provenOptimal) << thread;
      EXPECT_EQ(result.stop, Stop::Optimum) << thread;
      EXPECT_EQ(result.profit, testsupport::bruteMkpOptimum(instance)) << thread;
      EXPECT_EQ(result.bound, result.profit) << thread;
      EXPECT_LT(result.seconds, 10) << thread;
   }
   MkpOptions alone;
   alone.timeLimit = 0.2;
   alone.exact = false;
   const SolverResult result = solveMkp(instance, alone);
   EXPECT_EQ(result.profit, testsupport::bruteMkpOptimum(instance));
   EXPECT_EQ(result.provenOptimal, result.profit == *result.bound);
}

TEST(MkpSolver, TheSameSeedGivesTheSameRun) {
   const MkpInstance instance = generateMkp(100, 5, 0.25, 1);
   MkpOptions options;
   // Repeatable runs need an iteration budget; a time limit could cut two runs at different
   // points.
   options.timeLimit = 0;
   options.iterations = 100000;
   options.seed = 4;
   const SolverResult a = solveMkp(instance, options), b = solveMkp(instance, options);
   EXPECT_EQ(a.selection, b.selection);
   EXPECT_EQ(a.iterations, b.iterations);
   options.seed = 5;
   // Another seed may reach the same selection or a different one, so only feasibility is asked.
   EXPECT_TRUE(solveMkp(instance, options).feasible);
   options.iterations = 5;  // fewer than the cycles: the last one has them all
   const SolverResult few = solveMkp(instance, options);
   EXPECT_EQ(few.iterations, 5u);
   EXPECT_EQ(few.stop, Stop::Iterations);
}

namespace {

// The most profit of a selection of exactly k items that fits, for every k (-1 where none
// fits), by trying every selection.
std::vector<std::int64_t> bruteOptimaByCount(const MkpInstance& instance) {
   const std::size_t n = instance.size();
   std::vector<std::int64_t> best(n + 1, -1);
   for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << n); ++mask) {
      std::vector<bool> chosen(n);
      std::int64_t profit = 0;
      for (std::size_t j = 0; j < n; ++j) {
         chosen[j] = (mask >> j) & 1;
         if (chosen[j]) profit += instance.profit(j);
      }
      const auto k = static_cast<std::size_t>(__builtin_popcountll(mask));
      if (profit > best[k] && fits(instance, loadsOf(instance, chosen))) best[k] = profit;
   }
   return best;
}

std::int64_t profitOf(const MkpInstance& instance, const std::vector<bool>& selection) {
   std::int64_t profit = 0;
   for (std::size_t j = 0; j < selection.size(); ++j)
      profit += selection[j] ? instance.profit(j) : 0;
   return profit;
}

}  // namespace

// The centres are those of every count of items whose best selection may beat the profit
// given: each relaxation's point sums to its k and bounds that k's best selection, the centres
// come highest first, and a count whose relaxation cannot beat the profit has none.
TEST(MkpTabu, TheCentresAreTheCountsWhoseRelaxationMayBeatTheBest) {
   for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      const MkpInstance instance = generateMkp(14, 2 + seed % 3, 0.5, seed);
      const std::vector<std::int64_t> byCount = bruteOptimaByCount(instance);
      const std::int64_t optimum = *std::max_element(byCount.begin(), byCount.end());
      const std::optional<LpRelaxation> lp = solveLp(instance);
      ASSERT_TRUE(lp);
      const std::vector<CardinalityCentre> centres = cardinalityCentres(instance, *lp, optimum - 1);
      ASSERT_FALSE(centres.empty()) << seed << " " << optimum << " " << lp->value;
      for (std::size_t c = 0; c < centres.size(); ++c) {
         const CardinalityCentre& centre = centres[c];
         double sum = 0;
         for (double x : centre.x) sum += x;
         EXPECT_NEAR(sum, static_cast<double>(centre.k), 1e-6);
         EXPECT_GE(centre.value + 1e-6, static_cast<double>(byCount[centre.k]));
         if (c > 0) {
            EXPECT_GE(centres[c - 1].value, centre.value);
         }
      }
      // Every count that holds an optimum has its centre.
      for (std::size_t k = 0; k < byCount.size(); ++k) {
         if (byCount[k] != optimum) continue;
         EXPECT_TRUE(std::any_of(centres.begin(), centres.end(),
                                 [&](const CardinalityCentre& c) { return c.k == k; }))
             << seed << ", k = " << k;
      }
      // At the optimum no centre is left.
      EXPECT_TRUE(cardinalityCentres(instance, *lp, floorOfBound(lp->value)).empty());
   }
}

// Against brute force, under a budget of moves: the answer fits, its profit is counted right,
// it is never below the start nor above the optimum, and on these small instances it is the
// optimum. The same seed gives the same answer.
TEST(MkpTabu, FindsTheBruteForceOptimumFromAPoorStartAndNeverLosesTheStart) {
   for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      const MkpInstance instance = generateMkp(18, 2 + seed % 4, 0.25 + 0.25 * (seed % 3), seed);
      const std::int64_t optimum = testsupport::bruteMkpOptimum(instance);
      const std::optional<LpRelaxation> lp = solveLp(instance);
      ASSERT_TRUE(lp);
      const std::vector<bool> empty(instance.size(), false);
      MkpTabuOptions options;
      options.iterations = 20000;
      options.seed = seed;
      options.firstRound = 200;
      std::int64_t told = 0;
      options.improved = [&](const std::vector<bool>& s, Profit p) {
         EXPECT_GT(p, told);
         EXPECT_EQ(profitOf(instance, s), p);
         told = p;
      };
      const MkpTabuResult result = tabuSchedule(instance, *lp, empty, options);
      EXPECT_TRUE(fits(instance, loadsOf(instance, result.selection))) << seed;
      EXPECT_EQ(profitOf(instance, result.selection), result.profit);
      EXPECT_EQ(result.profit, optimum) << seed;
      EXPECT_LE(result.moves, options.iterations);
      MkpTabuOptions quiet = options;
      quiet.improved = {};
      EXPECT_EQ(tabuSchedule(instance, *lp, empty, quiet).selection, result.selection);
      // From the optimum itself there is nothing to search, and it is kept.
      const MkpTabuResult kept = tabuSchedule(instance, *lp, result.selection, quiet);
      EXPECT_EQ(kept.profit, optimum);
   }
}

// One search around a centre whose rounded point does not fit: the moves bring it back within
// the capacities, and every best it holds fits.
TEST(MkpTabuSearch, AStartOverTheCapacitiesIsBroughtBackAndEveryBestFits) {
   // Four items of weight 3 in one constraint of capacity 6, the centre taking three.
   const MkpInstance instance({5, 4, 3, 2}, {{3, 3, 3, 3}}, {6});
   CardinalityCentre centre;
   centre.k = 3;
   centre.value = 12;
   centre.x = {1, 1, 1, 0};
   centre.reducedCosts = {1, 1, 1, -1};
   MkpTabuSearch search(instance, centre, 4, 1);
   EXPECT_EQ(search.bestProfit(), -1);  // nothing fitted yet
   search.run(50);
   EXPECT_EQ(search.bestProfit(), 9);
   EXPECT_EQ(search.best(), (std::vector<bool>{true, true, false, false}));
}
