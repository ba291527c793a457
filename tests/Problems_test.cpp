// SPDX-License-Identifier: MIT
// The seam every model goes through: any instance file read into the model its layout says (or
// the one asked for), each problem solved and recorded without the caller knowing its model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Knapsack/AllModels.hpp"
#include "Knapsack/InstanceIo.hpp"
#include "Knapsack/Multidimensional/MkpProblem.hpp"
#include "Knapsack/Problem.hpp"
#include "Knapsack/Unbounded/UnboundedProblem.hpp"
#include "Knapsack/ZeroOne/ZeroOneProblem.hpp"
#include "support/TestSupport.hpp"

using namespace knapsack;

namespace {

struct Layout {
   const char* name;
   const char* text;
   Format requested;
   const char* problem;
   const char* model;  // "" where the file is refused
   Format format;
   std::size_t problems, items;
   const char* shape;
};

std::vector<LoadedProblem> readText(const std::string& text, Format requested,
                                    const std::string& problem, std::string& note) {
   testsupport::TempDir dir;
   const std::string file = (dir.path() / "instance.txt").string();
   dir.write("instance.txt", text);
   Source source = openSource(file, requested == Format::Auto);
   std::vector<std::string> notes;
   return readProblems(allModels(), source, requested, problem, note, notes);
}

TEST(Problems, EveryLayoutIsReadIntoItsModel) {
   const char* mkp = "3 2 0\n10 6 8\n5 4 3\n2 6 4\n8 8\n";
   const char* bounded = "3 10\n5 4 2\n4 3 5\n3 2 1\n";
   const Layout cases[] = {
       {"plain", "3 10\n5 4 3\n6 5 2\n", Format::Auto, "auto", "0-1", Format::Plain, 1, 3,
        "capacity 10"},
       {"pairs", "3 10\n5 6\n4 5\n3 2\n", Format::Auto, "auto", "0-1", Format::Pairs, 1, 3,
        "capacity 10"},
       {"indexed", "3\n0 5 6\n1 4 5\n2 3 2\n10\n", Format::Auto, "auto", "0-1", Format::Indexed, 1,
        3, "capacity 10"},
       {"mkp", mkp, Format::Auto, "auto", "multidimensional", Format::Mkp, 1, 3,
        "2 constraints, capacities 8 8"},
       {"mkp with its count", "2\n3 2 0\n10 6 8\n5 4 3\n2 6 4\n8 8\n2 1 0\n1 1\n1 1\n1\n",
        Format::Auto, "auto", "multidimensional", Format::Mkp, 2, 3,
        "2 constraints, capacities 8 8"},
       {"mkp on one line", "3 2 0 10 6 8 5 4 3 2 6 4 8 8", Format::Auto, "auto", "multidimensional",
        Format::Mkp, 1, 3, "2 constraints, capacities 8 8"},
       {"mkp asked for", mkp, Format::Mkp, "multidimensional", "multidimensional", Format::Mkp, 1,
        3, "2 constraints, capacities 8 8"},
       {"mkp as a 0/1 model", mkp, Format::Auto, "0-1", "", Format::Mkp, 0, 0, ""},
       {"bounded", bounded, Format::Auto, "auto", "bounded", Format::Bounded, 1, 3,
        "capacity 10, copies as given"},
       {"bounded asked for", bounded, Format::Bounded, "bounded", "bounded", Format::Bounded, 1, 3,
        "capacity 10, copies as given"},
       {"bounded as a 0/1 model", bounded, Format::Auto, "0-1", "", Format::Bounded, 0, 0, ""},
       // 2 + 3n numbers whose last n are 0 or 1: a 0/1 instance with its vector, or a bounded
       // one of single copies; read as the 0/1 layout it shows, as before.
       // n = 0 fits every count, and no line of three shows the bounded layout.
       {"plain of no items", "0 10\n", Format::Auto, "auto", "0-1", Format::Plain, 1, 0,
        "capacity 10"},
       {"pairs with its 0/1 vector", "3 10\n5 6\n4 5\n3 2\n1 0 1\n", Format::Auto, "auto", "0-1",
        Format::Pairs, 1, 3, "capacity 10"},
       // n = 3: a plain file with its vector has three lines of three as well.
       {"bounded of single copies", "3 10\n5 4 3\n6 5 2\n1 0 1\n", Format::Auto, "auto", "0-1",
        Format::Plain, 1, 3, "capacity 10"},
       // Both fit, but n lines of three are the bounded layout's shape (where n is not 3).
       {"bounded of n lines of three, fit by both", "2 10\n5 4 3\n6 1 0\n", Format::Auto, "auto",
        "bounded", Format::Bounded, 1, 2, "capacity 10, copies as given"},
       {"named bounded, fit by both", "3 10\n5 4 3\n6 5 2\n1 0 1\n", Format::Auto, "bounded",
        "bounded", Format::Bounded, 1, 3, "capacity 10, copies as given"},
       {"multiple-choice", "2 10\n2\n6 2\n5 3\n3\n8 6\n9 7\n1 1\n", Format::Auto, "auto",
        "multiple-choice", Format::MultipleChoice, 1, 5, "2 classes, capacity 10"},
       {"multiple", "4 2\n10 8\n10 9\n6 4\n8 5\n5 3\n", Format::Auto, "auto", "multiple",
        Format::Multiple, 1, 4, "2 knapsacks, capacities 10 8"},
       // Three items in three knapsacks hold 2 + 3n integers, as a bounded file: its lines of
       // two say which (it was read as bounded).
       {"multiple of three items in three knapsacks", "3 3\n5 6 7\n4 5\n3 2\n6 4\n", Format::Auto,
        "auto", "multiple", Format::Multiple, 1, 3, "3 knapsacks, capacities 5 6 7"},
       {"plain as unbounded", "3 10\n5 4 3\n6 5 2\n", Format::Auto, "unbounded", "unbounded",
        Format::Plain, 1, 3, "capacity 10, copies unbounded"},
       {"plain as multidimensional", "3 10\n5 4 3\n6 5 2\n", Format::Auto, "multidimensional", "",
        Format::Plain, 0, 0, ""},
   };
   for (const Layout& c : cases) {
      SCOPED_TRACE(c.name);
      std::string note;
      if (*c.model == '\0') {
         EXPECT_THROW(readText(c.text, c.requested, c.problem, note), FormatError);
         continue;
      }
      const std::vector<LoadedProblem> read = readText(c.text, c.requested, c.problem, note);
      ASSERT_EQ(read.size(), c.problems);
      EXPECT_EQ(read[0].format, c.format);
      EXPECT_EQ(read[0].problem->model(), c.model);
      EXPECT_EQ(read[0].problem->size(), c.items);
      EXPECT_EQ(read[0].problem->shape(), c.shape);
      // A text two layouts fit is read as one with a note saying so.
      if (std::string(c.name) == "bounded of single copies") {
         EXPECT_NE(note.find("not as bounded"), std::string::npos) << note;
      }
   }
}

// Solved and recorded through the seam: the optimum of each model's small instance, proved, and
// the record of its bounds after the runs.
TEST(Problems, EachModelSolvesAndRecordsThroughTheSeam) {
   struct Case {
      const char* text;
      const char* problem;
      std::int64_t optimum;
      bool exactAlone;
   };
   const Case cases[] = {
       {"3 10\n5 4 3\n6 5 2\n", "auto", 8, true},  // items 0 and 2 (weights 6 + 2)
       {"3 2 0\n10 6 8\n5 4 3\n2 6 4\n8 8\n", "auto", 18, false},
       {"3 10\n5 4 3\n6 5 2\n", "unbounded", 15, true},    // five copies of item 2
       {"3 10\n5 4 2\n4 3 5\n3 2 1\n", "auto", 13, true},  // one copy of item 0, two of 1
   };
   for (const Case& c : cases) {
      std::string note;
      const std::vector<LoadedProblem> read = readText(c.text, Format::Auto, c.problem, note);
      ASSERT_EQ(read.size(), 1u);
      const Problem& problem = *read[0].problem;
      SCOPED_TRACE(problem.model());
      EXPECT_EQ(problem.solves(Method::Exact), c.exactAlone);
      SolverOptions options;
      options.timeLimit = 10;
      std::vector<std::string> phases;
      const SolverResult r =
          problem.solve(options, [&](const std::string& p) { phases.push_back(p); });
      EXPECT_TRUE(r.provenOptimal);
      EXPECT_EQ(r.profit, c.optimum);
      EXPECT_EQ(r.counts.empty(),
                problem.model() == "0-1" || problem.model() == "multidimensional");
      EXPECT_EQ(r.bound, c.optimum);
      ASSERT_TRUE(problem.relaxationBound());
      EXPECT_GE(*problem.relaxationBound(), static_cast<double>(c.optimum));
      const BatchRecord record = problem.record("solver");
      EXPECT_EQ(record.n, problem.size());
      ASSERT_TRUE(record.dantzigBound);
      EXPECT_GE(*record.dantzigBound, static_cast<double>(c.optimum));
      EXPECT_FALSE(problem.solverText(options).empty());
   }
}

// A multidimensional problem's runs share its relaxation: solved by the first, within its
// budget, and told as a phase; a record made before any run has no relaxation's bound.
TEST(Problems, AMultidimensionalProblemsRunsShareItsRelaxation) {
   std::string note;
   const std::vector<LoadedProblem> read =
       readText("3 2 0\n10 6 8\n5 4 3\n2 6 4\n8 8\n", Format::Auto, "auto", note);
   const Problem& problem = *read[0].problem;
   EXPECT_FALSE(problem.relaxationBound());
   EXPECT_FALSE(problem.record("solver").dantzigBound);
   SolverOptions options;
   options.timeLimit = 0;
   options.iterations = 1000;
   std::vector<std::string> phases;
   const auto hear = [&](const std::string& p) { phases.push_back(p); };
   const SolverResult first = problem.solve(options, hear);
   const SolverResult second = problem.solve(options, hear);
   EXPECT_EQ(first.profit, second.profit);
   ASSERT_EQ(phases.size(), 4u);
   EXPECT_EQ(phases[0], "solving the linear relaxation");
   EXPECT_EQ(phases[1].rfind("searching, bound ", 0), 0u);
   EXPECT_TRUE(problem.record("solver").dantzigBound);
}

// A CSV instance the model refuses (an unbounded item of weight 0) is left out with its fault,
// and the file's others are read, as the 0/1 model does.
TEST(Problems, AnInstanceTheModelRefusesIsSkippedNotTheFile) {
   testsupport::TempDir dir;
   dir.write("two.csv",
             "good\nn 2\nc 5\nz 0\ntime 0\n1,5,3,0\n2,6,4,0\n-----\n\n"
             "bad\nn 2\nc 5\nz 0\ntime 0\n1,5,0,0\n2,6,4,0\n-----\n");
   Source source = openSource((dir.path() / "two.csv").string());
   std::string note;
   std::vector<std::string> notes, skipped;
   const std::vector<LoadedProblem> read =
       readProblems(allModels(), source, Format::Auto, "unbounded", note, notes, &skipped);
   ASSERT_EQ(read.size(), 1u);
   EXPECT_EQ(read[0].name, "good");
   ASSERT_EQ(skipped.size(), 1u);
   EXPECT_EQ(skipped[0].rfind("bad: ", 0), 0u) << skipped[0];
   EXPECT_EQ(readProblems(allModels(), source, Format::Auto, "0-1", note, notes, &skipped).size(),
             2u);
}

// A run of a model whose exact solver has no thread of its own takes one thread: four runs on
// four threads, where the 0/1 ones take two each (the bounded runs took two and ran as one).
TEST(Problems, RunsTakeTheThreadsTheirModelUses) {
   SolverOptions paired, single;
   EXPECT_EQ(runThreads(paired, 4, 4), 2u);
   EXPECT_TRUE(paired.exactThread);
   EXPECT_EQ(runThreads(single, 4, 4, false), 4u);
   EXPECT_FALSE(single.exactThread);
   std::string note;
   EXPECT_TRUE(
       readText("3 10\n5 4 3\n6 5 2\n", Format::Auto, "auto", note)[0].problem->pairsThreads());
   EXPECT_FALSE(readText("3 10\n5 4 2\n4 3 5\n3 2 1\n", Format::Auto, "auto", note)[0]
                    .problem->pairsThreads());
}

// A record proves its optimum by a run that proved it, and by a run whose selection reaches the
// record's bound (the set-up's, tighter than the run's own: the annealing alone's record showed
// "upper bound: 11", "best value: 11" and "optimum: not proved").
TEST(Problems, ARecordProvesWhatItsBoundAndARunReach) {
   BatchRecord record;
   record.upperBound = 11;
   record.runs.emplace_back();
   SolverResult& run = record.runs.back().result;
   run.feasible = true;
   run.profit = 10;
   run.bound = 13;
   settle(record);
   EXPECT_FALSE(record.optimum);
   run.profit = 11;
   settle(record);
   EXPECT_EQ(record.optimum, 11);
   EXPECT_EQ(record.optimumSource, "proved");
}

}  // namespace
