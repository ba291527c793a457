// SPDX-License-Identifier: MIT
// The multiple-choice knapsack: the instance's contract, its layout (reader, writer, the table of
// layouts told apart, hostile files), the dominance and hull steps against brute force, the exact
// solver and the whole solve against enumeration on small seeded instances of every family (and
// infeasible, one-class and one-item-class ones), the stop rule and the memory limit, the move's
// price, the generator, and kp-solve end to end.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/Bounded/BoundedProblem.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceExact.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceFiles.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceGenerator.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceInstance.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceProblem.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceSearch.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceSolver.hpp"
#include "Knapsack/ZeroOne/ZeroOneProblem.hpp"
#include "support/TestSupport.hpp"

namespace {

using namespace knapsack::multiplechoice;
using knapsack::Format;
using knapsack::FormatError;
using knapsack::InvalidInstance;
using knapsack::Method;
using knapsack::SolverOptions;
using knapsack::Stop;
using testsupport::runProgram;
using testsupport::TempDir;

// Starts the minimum in randomInstance, and negated its maximum, as -INT64_MAX still fits in 64
// bits; the generator's test also passes it as a range that must be refused.
constexpr std::int64_t top = INT64_MAX;

// The best choice that fits over every choice; none when nothing fits.
std::optional<std::int64_t> enumeratedOptimum(const MultipleChoiceInstance& in) {
   // Stays empty until a choice fits, so an infeasible instance is told apart from one whose
   // optimum is 0 or negative.
   std::optional<std::int64_t> best;
   // Holds one index per class, used as the digits of a counter. The loop runs once per
   // combination, the product of the class sizes, so this suits only small instances. With no
   // classes the vector is empty: the empty choice is weighed once and the function returns.
   Choice choice(in.classCount(), 0);
   while (true) {
      const knapsack::Totals t = totalsOf(in, choice);
      if (t.weight <= in.capacity() && (!best || t.profit > *best)) best = t.profit;
      // Steps to the next choice with class 0 as the fastest digit. For classes of 2 and 3 items,
      // (0,0) goes to (1,0), then the full digit resets and carries to (0,1). A carry past the
      // last class means that all combinations have been weighed.
      std::size_t k = 0;
      while (k < choice.size() && choice[k] + 1 == in.members(k).size()) choice[k++] = 0;
      if (k == choice.size()) return best;
      ++choice[k];
   }
}

// A small instance of random classes of 1 to `size` items, coefficients in [lo, hi], the items
// shuffled across the classes, and a capacity from below the lightest choice to the heaviest.
MultipleChoiceInstance randomInstance(std::mt19937& gen, std::size_t classes, std::size_t size,
                                      std::int64_t lo, std::int64_t hi) {
   // The distributions and std::shuffle are left to the standard library's implementation, so the
   // same seed can give other instances on another platform. Tests using this helper must
   // therefore not pin its output.
   std::uniform_int_distribution<std::int64_t> value(lo, hi);
   std::vector<std::int64_t> p, w, c;
   std::int64_t light = 0, heavy = 0;
   for (std::size_t k = 0; k < classes; ++k) {
      const std::size_t m = std::uniform_int_distribution<std::size_t>(1, size)(gen);
      // Each class gets at least one item, so both starting values are replaced before they are
      // added to the sums below.
      std::int64_t low = top, high = -top;
      for (std::size_t j = 0; j < m; ++j) {
         p.push_back(value(gen));
         w.push_back(value(gen));
         c.push_back(static_cast<std::int64_t>(k));
         low = std::min(low, w.back());
         high = std::max(high, w.back());
      }
      // The sums of the lightest and of the heaviest items bound the weight of a choice, since one
      // item must be taken from each class.
      light += low;
      heavy += high;
   }
   // One permutation is applied to all three arrays, so that an item keeps its own profit, weight
   // and class while the items of a class end up scattered.
   std::vector<std::size_t> order(p.size());
   for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
   std::shuffle(order.begin(), order.end(), gen);
   std::vector<std::int64_t> sp, sw, sc;
   for (std::size_t i : order) {
      sp.push_back(p[i]);
      sw.push_back(w[i]);
      sc.push_back(c[i]);
   }
   // Starts two below the lightest choice, so that some instances are infeasible. Both bounds are
   // inclusive, and light is at most heavy, so the range is not empty.
   const std::int64_t capacity = std::uniform_int_distribution<std::int64_t>(light - 2, heavy)(gen);
   return MultipleChoiceInstance(sp, sw, sc, capacity);
}

// --- the instance -------------------------------------------------------------------------

struct BadInstance {
   const char* what;
   std::vector<std::int64_t> profits, weights, classes;
   std::int64_t capacity;
   const char* message;
};

TEST(MultipleChoiceInstance, RefusesWhatTheModelCannotHold) {
   // 2^60, so that half and half + 1 add up to 2^61 + 1, just past the limit. In the weights case
   // one of the two is negative and the plain sum is only 1, so the refusal has to come from the
   // magnitudes. INT64_MIN is tried on its own because its magnitude has no 64-bit value.
   const std::int64_t half = std::int64_t{1} << 60;
   const BadInstance cases[] = {
       {"lengths", {1, 2}, {1}, {0, 0}, 5, "differ in length"},
       {"negative class", {1}, {1}, {-1}, 5, "class is negative"},
       {"class past n", {1, 2}, {1, 2}, {0, 2}, 5, "past the 2 items"},
       {"empty class", {1, 2, 3}, {1, 2, 3}, {0, 2, 2}, 5, "class 1 has no item"},
       {"profits past 2^61", {half, half + 1}, {1, 1}, {0, 1}, 5, "profits"},
       {"weights past 2^61", {1, 1}, {-half, half + 1}, {0, 1}, 5, "weights"},
       {"INT64_MIN weight", {1}, {INT64_MIN}, {0}, 5, "weights"},
       {"capacity past 2^62", {1}, {1}, {0}, INT64_MIN, "capacity"},
   };
   for (const BadInstance& c : cases) {
      try {
         // The object is thrown away, as only the constructor's refusal matters. An exception of
         // another type is not caught here and fails the test.
         MultipleChoiceInstance(c.profits, c.weights, c.classes, c.capacity);
         ADD_FAILURE() << c.what << ": accepted";
      } catch (const InvalidInstance& e) {
         // Looks for a part of the message only, so its wording may change around the words that
         // name the cause.
         EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
             << c.what << ": " << e.what();
      }
   }
}

TEST(MultipleChoiceInstance, ClassesNeedNotBeContiguous) {
   const MultipleChoiceInstance in({5, 6, 7, 8}, {1, 2, 3, 4}, {1, 0, 1, 0}, 10);
   ASSERT_EQ(in.classCount(), 2u);
   // Members are global item numbers in ascending order, whatever order the classes appear in.
   EXPECT_EQ(in.members(0), (std::vector<std::size_t>{1, 3}));
   EXPECT_EQ(in.members(1), (std::vector<std::size_t>{0, 2}));
   EXPECT_EQ(in.indexInClass(2), 1u);
   EXPECT_EQ(in.classes(), (std::vector<std::int64_t>{1, 0, 1, 0}));
   // A choice holds positions within classes: position 1 of class 0 is item 3 with profit 8,
   // position 0 of class 1 is item 0 with profit 5.
   EXPECT_EQ(totalsOf(in, {1, 0}).profit, 8 + 5);
   // Class 0 has only positions 0 and 1; the next choice has one entry for two classes.
   EXPECT_FALSE(isChoice(in, {2, 0}));
   EXPECT_FALSE(isChoice(in, {0}));
}

// --- the layout ---------------------------------------------------------------------------

TEST(MultipleChoiceFiles, WriterAndReaderAgree) {
   std::mt19937 gen(7);
   for (int trial = 0; trial < 20; ++trial) {
      const MultipleChoiceInstance in = randomInstance(gen, 4, 4, -50, 50);
      std::ostringstream out;
      writeMultipleChoiceInstance(out, in);
      const MultipleChoiceInstance back = readMultipleChoiceInstance(out.str());
      // Fatal on a mismatch, because the loops below index the instance read back by the counts of
      // the one written.
      ASSERT_EQ(back.classCount(), in.classCount());
      EXPECT_EQ(back.capacity(), in.capacity());
      for (std::size_t k = 0; k < in.classCount(); ++k) {
         ASSERT_EQ(back.members(k).size(), in.members(k).size());
         for (std::size_t j = 0; j < in.members(k).size(); ++j) {
            // Compared by class and position, not by global number: the layout lists the items
            // class by class, so scattered items may be numbered anew when read.
            EXPECT_EQ(back.profit(back.item(k, j)), in.profit(in.item(k, j)));
            EXPECT_EQ(back.weight(back.item(k, j)), in.weight(in.item(k, j)));
         }
      }
   }
}

struct BadFile {
   const char* what;
   // A std::string rather than a C string because one case holds a NUL byte; its length of 12 is
   // given explicitly so that the text does not end at that byte.
   std::string text;
   const char* message;
};

TEST(MultipleChoiceFiles, HostileFilesGetAClearError) {
   const BadFile cases[] = {
       {"empty", "", "ends at line 1 where the number of classes"},
       {"negative classes", "-1 10\n", "line 1: the number of classes is -1"},
       {"huge K", "4000000000000000000 10\n1\n1 1\n", "larger than the file can hold"},
       {"class of no item", "1 10\n0\n", "line 2: class 0's item count is 0, below 1"},
       {"negative count", "1 10\n-3\n1 1\n", "line 2: class 0's item count is -3"},
       {"count past the file", "1 10\n1000000\n1 1\n", "larger than the file can hold"},
       {"ends short", "2 10\n1\n1 1\n2\n3 3\n", "ends at line 6 where class 1's item 1"},
       {"past 64 bits", "1 10\n1\n99999999999999999999 1\n", "line 3: class 0's item 0"},
       {"NUL byte", std::string("1 10\n1\n1\0 1\n", 12), "not an integer"},
       {"a word", "1 10\n1\nfive 1\n", "line 3"},
       {"words after", "1 10\n1\n1 1\n7\n", "line 4: words follow the 1 classes"},
       {"two signs", "1 10\n1\n+-1 1\n", "not an integer"},
   };
   for (const BadFile& c : cases) {
      try {
         readMultipleChoiceInstance(c.text);
         ADD_FAILURE() << c.what << ": accepted";
      } catch (const FormatError& e) {
         EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
             << c.what << ": " << e.what();
      }
   }
}

struct Layout {
   const char* what;
   const char* text;
   std::optional<Format> told;  // none: the file is refused
   bool noted;                  // a note says which layout was chosen
};

TEST(MultipleChoiceFiles, TellsItsLayoutFromTheOthers) {
   const std::vector<knapsack::Model> models{
       knapsack::zeroOneModel(), knapsack::bounded::boundedModel(), multipleChoiceModel()};
   // The layouts are told apart by how many integers follow the first two and by their values. The
   // first case has 8 after "2 10", neither 2n = 4 nor 3n = 6, so it is no 0/1 file. The bounded
   // case has 3n = 6, but its last two, 5 and 3, cannot be a 0/1 vector. The two refused files
   // break the class structure: one class lacks its second item, the other has a count of 0.
   const Layout cases[] = {
       {"multiple-choice", "2 10\n2\n5 4\n7 6\n1\n3 2\n", Format::MultipleChoice, false},
       {"header on two lines", "2\n10\n2\n5 4\n7 6\n1\n3 2\n", Format::MultipleChoice, false},
       {"plain", "3 10\n5 6 7\n4 5 6\n", Format::Plain, false},
       {"pairs", "3 10\n5 4\n6 5\n7 6\n", Format::Pairs, false},
       {"plain of one item", "1 10\n5\n4\n", Format::Plain, false},
       {"bounded", "2 10\n5 4 2\n6 5 3\n", Format::Bounded, false},
       // Classes of one item whose last numbers are 0 or 1 fit a 0/1 file with its vector.
       {"fits both", "1 10\n1\n5 1\n", Format::Plain, true},
       {"looks so, is not", "2 10\n2\n5 4\n7 6\n2\n3 2\n", std::nullopt, false},
       {"a class of none", "2 10\n1\n5 4\n0\n7\n", std::nullopt, false},
   };
   TempDir dir;
   for (const Layout& c : cases) {
      knapsack::Source source = knapsack::openSource(dir.write("f.txt", c.text).string());
      std::string note;
      try {
         const Format told = knapsack::tellLayout(models, source, Format::Auto, note);
         // Fatal, so that the optional is not dereferenced on the next line when a refusal was
         // expected.
         ASSERT_TRUE(c.told) << c.what << ": told as " << knapsack::formatName(told);
         EXPECT_EQ(told, *c.told) << c.what << ": " << knapsack::formatName(told);
         EXPECT_EQ(!note.empty(), c.noted) << c.what << ": " << note;
      } catch (const FormatError& e) {
         // A refusal is right only where no layout is expected, and its message must then mention
         // the multiple-choice layout among what was tried.
         EXPECT_FALSE(c.told) << c.what << ": " << e.what();
         if (!c.told) {
            EXPECT_NE(std::string(e.what()).find("multiple-choice"), std::string::npos)
                << c.what << ": " << e.what();
         }
      }
   }
}

TEST(MultipleChoiceFiles, CountsOfTheZeroOneLayoutsDoNotWrap) {
   // With n = 2 the four integers after the header are 2n. With n = 1 the next text has 3n = 3,
   // and its last one, 1, can be a 0/1 vector; the one after differs only in ending with 2, which
   // cannot.
   EXPECT_TRUE(fitsZeroOneCount("2 10\n1 2\n3 4\n"));
   EXPECT_TRUE(fitsZeroOneCount("1 10\n1\n5 1\n"));
   EXPECT_FALSE(fitsZeroOneCount("1 10\n1\n5 2\n"));
   // 3n wraps in 64 bits to the 5 integers after n and c: n = (2^64 + 5) / 3.
   EXPECT_FALSE(fitsZeroOneCount("6148914691236517207 10\n1\n5 4\n1\n3\n"));
   // The source is filled in by hand, without a file, and its prefix is the entire text, so the
   // text must be set first. The model itself must refuse the same wrapping count with an error.
   knapsack::Source source;
   source.file = "wrap.txt";
   source.text = "6148914691236517207 10\n1\n5 4\n1\n3\n";
   source.prefix = *source.text;
   std::string note;
   EXPECT_THROW(multipleChoiceModel().tell(source, note), FormatError);
}

TEST(MultipleChoiceFiles, AFileThatFitsBothReadsAsThisModelWhenNamed) {
   const std::vector<knapsack::Model> models{knapsack::zeroOneModel(), multipleChoiceModel()};
   TempDir dir;
   knapsack::Source source = knapsack::openSource(dir.write("f.txt", "1 10\n1\n5 1\n").string());
   std::string note;
   std::vector<std::string> notes;
   // The same text is told as a plain 0/1 file when only the layouts are compared. The format is
   // still automatic here, so it is the model's name that settles the tie.
   const auto problems =
       knapsack::readProblems(models, source, Format::Auto, "multiple-choice", note, notes);
   ASSERT_EQ(problems.size(), 1u);
   EXPECT_EQ(problems[0].problem->model(), "multiple-choice");
   EXPECT_EQ(problems[0].problem->size(), 1u);
}

// --- dominance, hull, relaxation ------------------------------------------------------------

TEST(MultipleChoiceForm, DominanceAndHullAgreeWithBruteForce) {
   std::mt19937 gen(11);
   for (int trial = 0; trial < 300; ++trial) {
      // Up to 8 items with coefficients from -20 to 20 make equal weights, equal profits and
      // negative values likely, which is where dominance rules tend to go wrong.
      const MultipleChoiceInstance in = randomInstance(gen, 3, 8, -20, 20);
      const ReducedForm form(in);
      const auto hulls = upperHulls(form);
      for (std::size_t k = 0; k < in.classCount(); ++k) {
         // Undominated: no other item weighs no more and profits no less (the first of equals).
         std::vector<std::size_t> expected;
         for (std::size_t a = 0; a < in.members(k).size(); ++a) {
            const std::size_t i = in.item(k, a);
            bool dominated = false;
            for (std::size_t b = 0; b < in.members(k).size() && !dominated; ++b) {
               const std::size_t j = in.item(k, b);
               const bool better = in.weight(j) <= in.weight(i) && in.profit(j) >= in.profit(i);
               const bool strictly = in.weight(j) < in.weight(i) || in.profit(j) > in.profit(i);
               // Without the index rule two equal items would dominate each other and both vanish.
               // With items 0 and 1 both (5, 4), item 1 is dominated by item 0 and item 0 stays.
               dominated = b != a && better && (strictly || b < a);
            }
            if (!dominated) expected.push_back(a);
         }
         // The form keeps its items in an order of its own, so their indices within the class are
         // sorted before being compared with the ascending expected list.
         std::vector<std::size_t> kept;
         for (const auto& item : form.classes[k]) kept.push_back(item.index);
         std::sort(kept.begin(), kept.end());
         EXPECT_EQ(kept, expected) << "trial " << trial << " class " << k;
         // The hull: every item on or below each of its lines, its slopes decreasing.
         const auto& items = form.classes[k];
         const auto& hull = hulls[k];
         ASSERT_FALSE(hull.empty());
         // Hull entries are positions in the class's reduced list, not item indices. The hull runs
         // from the first position to the last, so it spans all undominated items.
         EXPECT_EQ(hull.front(), 0u);
         EXPECT_EQ(hull.back(), items.size() - 1);
         for (std::size_t h = 1; h < hull.size(); ++h) {
            const auto& a = items[hull[h - 1]];
            const auto& b = items[hull[h]];
            for (const auto& c : items) {
               // Slopes are compared by cross-multiplying, which avoids division and stays exact.
               // It relies on weights rising along the hull, so that b.weight - a.weight is
               // positive. For (profit, weight) a = (1, 1), b = (9, 3) and c = (4, 2): 3 * 2 = 6
               // is at most 8 * 1 = 8, so c lies below the line.
               EXPECT_LE((c.profit - a.profit) * (b.weight - a.weight),
                         (b.profit - a.profit) * (c.weight - a.weight))
                   << "an item above the hull, trial " << trial;
            }
            if (h + 1 < hull.size()) {
               const auto& d = items[hull[h + 1]];
               // Strict, so an item in the middle of a straight line may not be a hull point of
               // its own.
               EXPECT_GT((b.profit - a.profit) * (d.weight - b.weight),
                         (d.profit - b.profit) * (b.weight - a.weight));
            }
         }
      }
   }
}

// --- solving against enumeration ---------------------------------------------------------

// What is wrong with `r`, a run of `in` whose optimum is `optimum`; empty when nothing is.
std::string faultOf(const MultipleChoiceInstance& in, const std::optional<std::int64_t>& optimum,
                    const ChoiceResult& r, bool mustProve) {
   // Without an optimum the run must report no bound and no feasibility, yet still hand back a
   // valid choice whose weight matches the one reported.
   if (!optimum) {
      if (r.stop != Stop::Infeasible || r.bound || r.feasible) return "not said infeasible";
      if (!isChoice(in, r.choice) || totalsOf(in, r.choice).weight != r.weight)
         return "not the lightest choice";
      return "";
   }
   // The checks run from the most basic to the most demanding and the first that fails is
   // returned. Validity comes first because totalsOf needs a proper choice, and the totals are
   // recomputed before the later checks rely on r.profit.
   if (!isChoice(in, r.choice)) return "not one item of each class";
   const knapsack::Totals t = totalsOf(in, r.choice);
   if (t.profit != r.profit || t.weight != r.weight) return "totals differ";
   if (!r.feasible || t.weight > in.capacity()) return "does not fit";
   if (r.profit > *optimum) return "past the optimum";
   if (!r.bound || *r.bound < *optimum) return "bound below the optimum";
   // The claim has to hold both ways: a proof exactly when the profit meets the bound, and
   // Stop::Optimum exactly when there is a proof. This also binds the annealer, which need not
   // prove anything but may not claim it wrongly.
   if (r.provenOptimal != (r.profit == *r.bound)) return "proof claimed wrongly";
   if (r.provenOptimal != (r.stop == Stop::Optimum)) return "stop and proof disagree";
   if (mustProve && (!r.provenOptimal || r.profit != *optimum)) return "not proved";
   return "";
}

struct FamilyCase {
   const char* name;
   std::optional<ChoiceFamily> family;  // none: random classes of mixed signs
   // Passed to the generator for a family; for the random classes it gives coefficients from
   // -range to range.
   std::int64_t range;
};

class Differential : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(Differential, ExactSolverAndSolveMeetTheOptimum) {
   const FamilyCase& c = GetParam();
   // Seeded once for the entire loop, so in the mixed case an instance depends on all draws before
   // it. To replay a failing seed there, the loop must run from seed 1.
   std::mt19937 gen(3);
   for (std::uint32_t seed = 1; seed <= 150; ++seed) {
      const std::size_t classes = 1 + seed % 5;
      const std::size_t size = 1 + seed % 4;
      const MultipleChoiceInstance in =
          c.family ? generateMultipleChoice(*c.family, classes, size, c.range, seed)
                   : randomInstance(gen, classes, size, -c.range, c.range);
      const auto optimum = enumeratedOptimum(in);
      ExactOptions compacting;  // the history rid of dead entries after every stage
      compacting.compactAfter = 0;
      // Odd seeds compact after every stage and even seeds keep the default, so both ways are held
      // to the same optimum.
      const ExactOutcome exact = solveExactly(in, seed % 2 ? compacting : ExactOptions{});
      if (optimum) {
         EXPECT_EQ(exact.end, ExactEnd::Proved) << c.name << " seed " << seed;
         EXPECT_EQ(exact.profit, *optimum) << c.name << " seed " << seed;
         EXPECT_EQ(exact.bound, optimum) << c.name << " seed " << seed;
         EXPECT_LE(exact.weight, in.capacity());
      } else {
         EXPECT_FALSE(exact.bound);
      }
      SolverOptions options;
      // The proving methods must still reach their proof with this limit at 0; only the iteration
      // count is given as a budget.
      options.timeLimit = 0;
      options.iterations = 2000;
      options.seed = seed;
      for (Method method : {Method::Prove, Method::Exact, Method::Anneal}) {
         options.method = method;
         const ChoiceResult r = solveMultipleChoice(in, options);
         // The annealer is excused from proving the optimum, but its totals, capacity, bound and
         // claims are checked like the others'.
         EXPECT_EQ(faultOf(in, optimum, r, method != Method::Anneal), "")
             << c.name << " seed " << seed << " method " << static_cast<int>(method);
      }
   }
}

// The name function makes each case's name part of the test's name. GoogleTest wants these unique
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Families, Differential,
    ::testing::Values(FamilyCase{"uncorrelated", ChoiceFamily::Uncorrelated, 100},
                      FamilyCase{"weakly", ChoiceFamily::WeaklyCorrelated, 100},
                      FamilyCase{"strongly", ChoiceFamily::StronglyCorrelated, 100},
                      FamilyCase{"subset", ChoiceFamily::SubsetSum, 100},
                      FamilyCase{"sinha", ChoiceFamily::SinhaZoltners, 100},
                      FamilyCase{"mixed", std::nullopt, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MultipleChoiceSolve, LargerInstancesAgreeWithAFullDynamicProgram) {
   // Small weights, many classes: the optimum by a dynamic program over every weight.
   int proved = 0;  // of the runs on little memory
   for (std::uint32_t seed = 1; seed <= 30; ++seed) {
      // Indexing by seed % 5 goes through the first five families in turn, six seeds each, and
      // needs the list to hold at least five.
      const ChoiceFamily family = allChoiceFamilies()[seed % 5];
      const MultipleChoiceInstance in = generateMultipleChoice(family, 40, 6, 30, seed);
      const std::int64_t c = in.capacity();
      // best[w] is the highest profit of a choice from the classes so far that weighs exactly w;
      // INT64_MIN marks a weight that none reaches. Such entries are skipped below, because adding
      // a profit would make them look reachable.
      std::vector<std::int64_t> best(static_cast<std::size_t>(c) + 1, INT64_MIN);
      best[0] = 0;
      for (std::size_t k = 0; k < in.classCount(); ++k) {
         // A fresh row per class forces exactly one item from it. Updating in place could take two
         // items of a class, and copying the old row could take none. From best[0] alone, items of
         // weight 2 and 3 fill next[2] and next[3] while next[0] stays unreachable.
         std::vector<std::int64_t> next(best.size(), INT64_MIN);
         for (std::size_t w = 0; w < best.size(); ++w) {
            if (best[w] == INT64_MIN) continue;
            for (std::size_t i : in.members(k)) {
               const auto to = w + static_cast<std::size_t>(in.weight(i));
               // Dropping a partial choice past the capacity relies on weights that are not
               // negative: no later class could make it lighter again.
               if (to < next.size()) next[to] = std::max(next[to], best[w] + in.profit(i));
            }
         }
         best = std::move(next);
      }
      // The row holds exact weights up to the capacity, so the optimum is its maximum and not its
      // last entry.
      const std::int64_t optimum = *std::max_element(best.begin(), best.end());
      ExactOptions compacting;
      compacting.compactAfter = seed % 2 ? 0 : ExactOptions{}.compactAfter;
      const ExactOutcome exact = solveExactly(in, compacting);
      EXPECT_EQ(exact.end, ExactEnd::Proved) << seed;
      EXPECT_EQ(exact.profit, optimum) << seed;
      EXPECT_EQ(exact.bound, optimum) << seed;
      // Little memory: the history is let go, the best choice read back by a second run, or
      // the run stops with its bound.
      for (const std::size_t kib : {6, 12, 24, 48}) {
         ExactOptions tight;
         // The shift turns KiB into bytes: 6 becomes 6144.
         tight.maxBytes = kib << 10;
         const ExactOutcome lean = solveExactly(in, tight);
         const knapsack::Totals totals = totalsOf(in, lean.choice);
         EXPECT_EQ(totals.profit, lean.profit) << seed;
         EXPECT_LE(totals.weight, in.capacity()) << seed;
         // Fatal, as the bound is dereferenced next. Even a run cut short by memory must give a
         // bound no lower than the optimum.
         ASSERT_TRUE(lean.bound) << seed;
         EXPECT_GE(*lean.bound, optimum) << seed;
         if (lean.end == ExactEnd::Proved) {
            EXPECT_EQ(lean.profit, optimum) << seed << " " << kib;
         }
         proved += lean.end == ExactEnd::Proved ? 1 : 0;
      }
   }
   // At least one of the 120 runs on little memory must have proved its optimum; otherwise the
   // check inside the branch above would have tested nothing.
   EXPECT_GT(proved, 0);
   // On this one the history is let go before the best choice of the run (3611, the optimum
   // 3612) is found: it is read back by a second run, then the memory ends the first.
   const MultipleChoiceInstance in =
       generateMultipleChoice(ChoiceFamily::StronglyCorrelated, 40, 6, 30, 22);
   ExactOptions tight;
   // The outcome expected below belongs to this budget of 20480 bytes. A change in how much memory
   // the solver uses or counts can move it, and the instance or the budget then has to be picked
   // again.
   tight.maxBytes = std::size_t{20} << 10;
   const ExactOutcome lean = solveExactly(in, tight);
   EXPECT_EQ(lean.end, ExactEnd::Memory);
   EXPECT_EQ(lean.profit, 3611);
   // The profit is recomputed from the choice itself, which shows that the choice read back
   // belongs to the profit reported.
   EXPECT_EQ(totalsOf(in, lean.choice).profit, 3611);
}

TEST(MultipleChoiceSolve, EdgeCases) {
   SolverOptions options;
   options.timeLimit = 0;
   options.iterations = 1000;
   struct Case {
      const char* what;
      MultipleChoiceInstance in;
      std::optional<std::int64_t> optimum;
   };
   // In the infeasible case the lightest items weigh 4 + 3 = 7, over 6. In the negative one the
   // capacity is -2: the choice of weight -4 - 3 = -7 fits with profit -5 + 3 = -2, while 2 - 3 =
   // -1 is too heavy although it profits more. With no class the empty choice weighs 0, fits and
   // profits 0.
   const Case cases[] = {
       {"nothing fits", MultipleChoiceInstance({5, 6, 1}, {4, 5, 3}, {0, 0, 1}, 6), std::nullopt},
       {"one class", MultipleChoiceInstance({5, 9, 7}, {4, 8, 6}, {0, 0, 0}, 7), 7},
       {"classes of one item", MultipleChoiceInstance({5, 9}, {4, 3}, {0, 1}, 7), 14},
       {"negative values", MultipleChoiceInstance({-5, -1, 3}, {-4, 2, -3}, {0, 0, 1}, -2), -2},
       {"all at their top", MultipleChoiceInstance({1, 9, 2, 8}, {1, 2, 1, 2}, {0, 0, 1, 1}, 9),
        17},
       {"no class", MultipleChoiceInstance({}, {}, {}, 0), 0},
   };
   for (const Case& c : cases) {
      // Checks the optimum written by hand against enumeration first, so an error in the table is
      // not blamed on the solver.
      EXPECT_EQ(enumeratedOptimum(c.in), c.optimum) << c.what;
      for (Method method : {Method::Prove, Method::Exact, Method::Anneal}) {
         options.method = method;
         EXPECT_EQ(
             faultOf(c.in, c.optimum, solveMultipleChoice(c.in, options), method != Method::Anneal),
             "")
             << c.what;
      }
   }
}

TEST(MultipleChoiceProblem, InfeasibleRunSaysSoAtOnce) {
   const MultipleChoiceProblem problem(MultipleChoiceInstance({5, 6, 1}, {4, 5, 3}, {0, 0, 1}, 6));
   SolverOptions options;
   options.timeLimit = 10;
   const knapsack::SolverResult r = problem.solve(options);
   EXPECT_EQ(r.stop, Stop::Infeasible);
   EXPECT_FALSE(r.bound);
   EXPECT_FALSE(r.feasible);
   // Well under the limit of 10 seconds, so the run must have noticed the infeasibility rather
   // than used up its time.
   EXPECT_LT(r.seconds, 5.0);
   EXPECT_EQ(r.choices, (std::vector<std::int64_t>{0, 0}));  // the lightest items
   // 4 + 3, reported although it is over the capacity of 6.
   EXPECT_EQ(r.weight, 7);
   EXPECT_EQ(problem.greedy().stop, Stop::Infeasible);
   EXPECT_FALSE(problem.record("solver").upperBound);
}

TEST(MultipleChoiceProblem, ResultsCarryChoicesWithinClassesAndGlobalItems) {
   // Class 0 holds items 1 and 3, class 1 items 0 and 2.
   const MultipleChoiceProblem problem(
       MultipleChoiceInstance({5, 6, 9, 8}, {1, 2, 3, 4}, {1, 0, 1, 0}, 7));
   SolverOptions options;
   options.method = Method::Exact;
   const knapsack::SolverResult r = problem.solve(options);
   ASSERT_TRUE(r.provenOptimal);
   EXPECT_EQ(r.profit, 17);  // items 3 (8, 4) and 2 (9, 3)
   // Positions within the classes, whereas the selection on the next line is indexed by global
   // item. Items 3 and 2 are both second in their class, and their weights 4 + 3 just fill the
   // capacity of 7.
   EXPECT_EQ(r.choices, (std::vector<std::int64_t>{1, 1}));
   EXPECT_EQ(r.selection, (std::vector<bool>{false, false, true, true}));
   EXPECT_TRUE(problem.solves(Method::Prove));
   EXPECT_TRUE(problem.solves(Method::Anneal));
   EXPECT_TRUE(problem.solves(Method::Exact));
}

// --- budgets --------------------------------------------------------------------------------

TEST(MultipleChoiceExact, StopsAndMemoryLeaveABoundThatStands) {
   const MultipleChoiceInstance in =
       generateMultipleChoice(ChoiceFamily::StronglyCorrelated, 200, 10, 1000, 5);
   // A run without limits gives the true optimum against which the cut runs are measured.
   const ExactOutcome full = solveExactly(in, {});
   ASSERT_EQ(full.end, ExactEnd::Proved);
   ExactOptions stopped;
   int asked = 0;
   // Lets the first two questions pass and stops at the third. The counter is captured by
   // reference, so copies of these options share it.
   stopped.stopRequested = [&] { return ++asked > 2; };
   ExactOptions memory;
   memory.maxBytes = 1;
   ExactOptions work;
   work.maxWork = 10;
   // Each pair holds a copy of the options and the end expected. Running out of work is reported
   // as Stopped, the same as a requested stop; only memory has an end of its own.
   for (const auto& [options, end] :
        {std::pair{stopped, ExactEnd::Stopped}, std::pair{memory, ExactEnd::Memory},
         std::pair{work, ExactEnd::Stopped}}) {
      const ExactOutcome cut = solveExactly(in, options);
      EXPECT_EQ(cut.end, end);
      ASSERT_TRUE(cut.bound);
      // A cut run must still bracket the optimum: its bound no lower, its profit no higher, and
      // its choice within the capacity.
      EXPECT_GE(*cut.bound, full.profit);
      EXPECT_LE(cut.profit, full.profit);
      EXPECT_LE(cut.weight, in.capacity());
   }
   SolverOptions options;
   options.method = Method::Exact;
   options.exactMemory = 1;
   const ChoiceResult r = solveMultipleChoice(in, options);
   EXPECT_EQ(r.stop, Stop::Memory);
   EXPECT_GE(*r.bound, full.profit);
   // The options are reused, so the tiny memory limit is reset first; the run should end by the
   // interruption, not as Stop::Memory.
   options.exactMemory = 0;
   options.stopRequested = [] { return true; };
   options.method = Method::Prove;
   EXPECT_EQ(solveMultipleChoice(in, options).stop, Stop::Interrupted);
}

// --- the move -------------------------------------------------------------------------------

TEST(MultipleChoiceSearch, AMoveIsPricedAndKeptWithinTheCapacity) {
   // No item here is dominated, so positions in the reduced form match those in the instance. The
   // start takes the first item of both classes and weighs 1 + 1 = 2.
   const MultipleChoiceInstance in({1, 4, 9, 2, 5}, {1, 3, 8, 1, 2}, {0, 0, 0, 1, 1}, 9);
   const ReducedForm form(in);
   FormChoice start(form, {0, 0});
   ChoiceESolution se(start, ChoiceEvaluator().evaluate(start));
   ClassMove move(form);
   // 8 + 1 = 9 just reaches the capacity, so a full knapsack must be accepted.
   move.set(0, 2);  // weight 8 with class 1's lightest: fits
   ASSERT_TRUE(move.canBeApplied(se));
   // The price is the change in profit, here 9 - 1 = 8, not the new total.
   EXPECT_EQ(move.cost(se, false)->evaluation(),
             double(form.classes[0][2].profit - form.classes[0][0].profit));
   move.apply(se);
   EXPECT_EQ(se.first.profit(), FormChoice(form, {2, 0}).profit());
   // With the item of weight 8 now held, 8 + 2 = 10 is over 9. The same move would have fitted at
   // the start, so this also shows that apply updated the weight.
   move.set(1, 1);  // then class 1's heavier item passes the capacity
   EXPECT_FALSE(move.canBeApplied(se));
   // A move to the item already held changes nothing and is refused even though it fits.
   move.set(0, 2);  // the item it holds
   EXPECT_FALSE(move.canBeApplied(se));
}

// --- the generator --------------------------------------------------------------------------

TEST(MultipleChoiceGenerator, IsReproducibleAndKeepsItsFamilies) {
   for (ChoiceFamily family : allChoiceFamilies()) {
      // The name and its parser must round-trip for each family, so a new family has to be added
      // to both.
      EXPECT_EQ(choiceFamilyFromName(choiceFamilyName(family)), family);
      const MultipleChoiceInstance a = generateMultipleChoice(family, 50, 10, 1000, 9);
      const MultipleChoiceInstance b = generateMultipleChoice(family, 50, 10, 1000, 9);
      EXPECT_EQ(a.profits(), b.profits());
      EXPECT_EQ(a.weights(), b.weights());
      EXPECT_EQ(a.capacity(), b.capacity());
      EXPECT_EQ(a.classCount(), 50u);
      if (family == ChoiceFamily::StronglyCorrelated) {
         // None dominated, and every item on its class's hull (those of equal draws on one of
         // its lines).
         const ReducedForm form(a);
         const auto hulls = upperHulls(form);
         for (std::size_t k = 0; k < a.classCount(); ++k) {
            const auto& items = form.classes[k];
            // All ten items drawn survive the reduction, equal draws included, which is what no
            // dominated item means.
            EXPECT_EQ(items.size(), 10u);
            for (std::size_t h = 1; h < hulls[k].size(); ++h) {
               const auto& from = items[hulls[k][h - 1]];
               const auto& to = items[hulls[k][h]];
               for (std::size_t j = hulls[k][h - 1]; j < hulls[k][h]; ++j) {
                  // Equality of the cross products puts an item exactly on the line between its
                  // two hull neighbours. Items between hull points are allowed, but only on the
                  // line.
                  EXPECT_EQ((items[j].profit - from.profit) * (to.weight - from.weight),
                            (to.profit - from.profit) * (items[j].weight - from.weight));
               }
            }
         }
      }
   }
   // Pinned: the same draws on every platform.
   const MultipleChoiceInstance pinned =
       generateMultipleChoice(ChoiceFamily::Uncorrelated, 2, 2, 100, 1);
   std::ostringstream out;
   writeMultipleChoiceInstance(out, pinned);
   // The header gives the class count and the capacity, then each class its item count and its
   // items as profit and weight. The capacity, 113, lies between the lightest choice, 25 + 64 =
   // 89, and the heaviest, 46 + 92 = 138. A change in the order or number of draws breaks this
   // text.
   EXPECT_EQ(out.str(), "2 113\n2\n40 46\n69 25\n2\n14 64\n42 92\n");
   // No classes, no items per class, a range of 0 and a range of INT64_MAX must each be refused by
   // an exception.
   EXPECT_THROW(generateMultipleChoice(ChoiceFamily::SubsetSum, 0, 10, 100, 1),
                std::invalid_argument);
   EXPECT_THROW(generateMultipleChoice(ChoiceFamily::SubsetSum, 10, 0, 100, 1),
                std::invalid_argument);
   EXPECT_THROW(generateMultipleChoice(ChoiceFamily::SubsetSum, 10, 10, 0, 1),
                std::invalid_argument);
   EXPECT_THROW(generateMultipleChoice(ChoiceFamily::SubsetSum, 10, 10, top, 1),
                std::invalid_argument);
}

// --- kp-solve end to end --------------------------------------------------------------------

TEST(MultipleChoiceTools, KpSolveReadsTellsAndReportsChoices) {
   TempDir dir;
   // Class 0: items 0 and 1; class 1: items 2 to 4. The optimum takes 1 and 3: 7 + 9, weight 9.
   dir.write("a.txt", "2 10\n2\n5 4\n7 6\n3\n3 2\n9 3\n4 5\n");
   const auto json = runProgram(KP_SOLVE, dir.path(), {"a.txt", "-o", "json", "-s", "1"});
   ASSERT_TRUE(json.exited && json.status == 0) << json.err;
   EXPECT_NE(json.out.find("\"problem\": \"multiple-choice\""), std::string::npos) << json.out;
   EXPECT_NE(json.out.find("\"format\": \"multiple-choice\""), std::string::npos);
   // Positions within the classes: item 3 is the second of class 1, hence 1 and not 3. The string
   // includes line breaks and indentation, so a change to the JSON layout breaks this check too.
   EXPECT_NE(json.out.find("\"choices\": [\n        1,\n        1\n      ]"), std::string::npos)
       << json.out;
   EXPECT_NE(json.out.find("\"optimum\": 16"), std::string::npos);
   const auto text =
       runProgram(KP_SOLVE, dir.path(), {"a.txt", "--problem", "multiple-choice", "--exact"});
   ASSERT_TRUE(text.exited && text.status == 0) << text.err;
   EXPECT_NE(text.out.find("2 classes, capacity 10"), std::string::npos) << text.out;
   EXPECT_NE(text.out.find("proven optimal: yes"), std::string::npos) << text.out;
   // The only choice weighs 4 + 2 = 6 against a capacity of 3, so the report must say that nothing
   // fits and still show the lightest weight.
   dir.write("none.txt", "2 3\n1\n5 4\n1\n3 2\n");
   const auto none = runProgram(KP_SOLVE, dir.path(), {"none.txt", "-t", "30"});
   EXPECT_NE(none.out.find("no selection fitting"), std::string::npos) << none.out << none.err;
   EXPECT_NE(none.out.find("weight 6 of 3"), std::string::npos) << none.out;
   // Class 1 announces two items and holds one, so no layout fits. The program must fail with a
   // message that points to a line.
   dir.write("bad.txt", "2 10\n2\n5 4\n7 6\n2\n3 2\n");
   const auto bad = runProgram(KP_SOLVE, dir.path(), {"bad.txt"});
   EXPECT_NE(bad.status, 0);
   EXPECT_NE(bad.err.find("line"), std::string::npos) << bad.err;
}

}  // namespace
