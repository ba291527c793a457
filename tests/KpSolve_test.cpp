// SPDX-License-Identifier: MIT
// End-to-end tests of kp-solve's solver methods: known optima proved by the default and by the
// exact solver alone, replay across --jobs under an iteration budget, every output format, a
// file's z taken as a claim, and the errors.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Knapsack/Bounded/BoundedDynamicProgramming.hpp"
#include "Knapsack/Bounded/BoundedFiles.hpp"
#include "support/TestSupport.hpp"

namespace {

using namespace testsupport;

const std::string instances = std::string(KP_DATA) + "/instances/";

RunResult solve(const std::vector<std::string>& args) {
   TempDir dir;
   return runProgram(KP_SOLVE, dir.path(), args, 120);
}

// Writes `file` in `dir` with kp-generate `arguments`; whether it succeeded.
bool generateInto(const TempDir& dir, const std::string& arguments, const std::string& file) {
   const std::string command =
       "exec \"" + std::string(KP_GENERATE) + "\" " + arguments + " > " + file;
   return runProgram("/bin/sh", dir.path(), {"-c", command}).status == 0;
}

TEST(KpSolveSolver, ReachesAndProvesTheKnownOptima) {
   struct Case {
      const char* file;
      const char* optimum;
   };
   for (const char* method : {"--method=solver", "--exact", "--jobs=1"}) {
      for (const Case& c :
           {Case{"knapPI_1_100_1000_1.txt", "9147"}, Case{"knapPI_3_200_1000_1.txt", "2697"},
            Case{"f8_l-d_kp_23_10000.txt", "9767"}}) {
         const RunResult run =
             solve({"--seed", "1", method, "--time-limit", "60", instances + c.file});
         ASSERT_EQ(run.status, 0) << run.err;
         EXPECT_NE(run.out.find(std::string("best value: ") + c.optimum + " "), std::string::npos)
             << run.out;
         EXPECT_NE(run.out.find("stopped by a proven optimum"), std::string::npos) << run.out;
         EXPECT_NE(run.out.find("proven optimal: yes"), std::string::npos);
         EXPECT_NE(run.out.find(std::string("optimum: ") + c.optimum + " (proved)"),
                   std::string::npos);
      }
   }
}

TEST(KpSolveSolver, IterationBudgetReplaysTheSameOutputWhateverTheJobs) {
   const std::vector<std::string> args = {
       "--seed",   "21",           "--runs",
       "4",        "--iterations", "200000",
       "--method", "anneal",       instances + "knapPI_2_500_1000_1.txt"};
   std::vector<std::string> one = args;
   one.insert(one.begin(), {"--jobs", "1"});
   std::vector<std::string> four = args;
   four.insert(four.begin(), {"--jobs", "4"});
   const RunResult a = solve(one);
   const RunResult b = solve(four);
   ASSERT_EQ(a.status, 0) << a.err;
   EXPECT_EQ(a.out, b.out);
   EXPECT_NE(a.out.find("200000 iterations, stopped by the iteration budget"), std::string::npos)
       << a.out;
}

TEST(KpSolveSolver, CsvAndJsonCarryTheIterationsAndParse) {
   const RunResult csv =
       solve({"--seed", "3", "--runs", "2", "--iterations", "50000", "--output", "csv", "--method",
              "anneal", instances + "knapPI_1_200_1000_1.txt"});
   ASSERT_EQ(csv.status, 0) << csv.err;
   TempDir scratch;
   const RunResult check =
       runProgram("/usr/bin/python3", scratch.path(),
                  {"-c",
                   "import csv,io,sys\n"
                   "rows = list(csv.DictReader(io.StringIO(sys.argv[1])))\n"
                   "print(len(rows), rows[0]['iterations'], rows[0]['feasible'], rows[1]['seed'])",
                   csv.out});
   EXPECT_EQ(check.out, "2 50000 true 4\n") << csv.out;
   const RunResult json = solve({"--seed", "3", "--iterations", "50000", "--output", "json",
                                 "--method", "anneal", instances + "knapPI_1_200_1000_1.txt"});
   ASSERT_EQ(json.status, 0) << json.err;
   const RunResult parsed =
       runProgram("/usr/bin/python3", scratch.path(),
                  {"-c",
                   "import json,sys\n"
                   "d = json.loads(sys.argv[1])\n"
                   "r = d['runs'][0]\n"
                   "print(d['method'], r['iterations'], r['feasible'], len(r['items']) > 0)",
                   json.out});
   EXPECT_EQ(parsed.out, "anneal 50000 True True\n") << json.out;
}

TEST(KpSolveSolver, InstanceWithoutItemsAndWithoutAFittingItem) {
   TempDir dir;
   dir.write("zero.txt", "0 10");
   dir.write("heavy.txt", "2 3 5 6 4 9");
   const RunResult zero = runProgram(KP_SOLVE, dir.path(), {"--seed", "1", "zero.txt"});
   EXPECT_EQ(zero.status, 0) << zero.err;
   EXPECT_NE(zero.out.find("best solution: 0 items:"), std::string::npos) << zero.out;
   const RunResult heavy = runProgram(KP_SOLVE, dir.path(), {"--seed", "1", "heavy.txt"});
   EXPECT_EQ(heavy.status, 0) << heavy.err;
   EXPECT_NE(heavy.out.find("best value: 0 (weight 0 of 3"), std::string::npos) << heavy.out;
   EXPECT_NE(heavy.out.find("proven optimal: yes"), std::string::npos) << heavy.out;
}

// Short budgets pause the exact solver inside its merges: on this instance 108 of 200 such runs
// once reported a selection over the capacity, "stopped by Ctrl-C" though none came.
TEST(KpSolveSolver, ShortBudgetsInSeveralJobsReportSelectionsThatFit) {
   const RunResult run =
       solve({"--seed", "1", "-t", "0.02", "--runs", "200", "--jobs", "2", "--output", "csv",
              std::string(KP_FIXTURES) + "/exact/resume24.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   const std::vector<std::string> rows = lines(run.out);
   ASSERT_EQ(rows.size(), 201u);
   for (std::size_t k = 1; k < rows.size(); ++k) {
      EXPECT_NE(rows[k].find(",true,"), std::string::npos) << rows[k];  // it fits
      EXPECT_EQ(rows[k].find("interrupted"), std::string::npos) << rows[k];
   }
}

// Where nothing fits, no search can change that: the run ends at once, whatever its budget (it
// once spent all of it, 160 million iterations in 3 s).
TEST(KpSolveSolver, WhereNothingFitsTheRunEndsAtOnce) {
   const std::string file = std::string(KP_FIXTURES) + "/formats/infeas30.txt";
   for (const char* method : {"solver", "anneal"}) {
      const RunResult run =
          solve({"--seed", "1", "--method", method, "-t", "3", "--output", "csv", file});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<std::string> rows = lines(run.out);
      ASSERT_EQ(rows.size(), 2u) << run.out;
      EXPECT_NE(rows[1].find(",false,"), std::string::npos) << rows[1];  // nothing fits
      EXPECT_NE(rows[1].find(",0,infeasible,false,"), std::string::npos) << rows[1];
   }
}

// Past 2^53 a double rounds 2^53 + 1 down: the Dantzig bound printed below the optimum and the
// summary's best value was off by one.
TEST(KpSolveSolver, BoundsPastTwoToTheFiftyThreeRoundUpAndProfitsStayExact) {
   const std::string file = std::string(KP_FIXTURES) + "/formats/big53.txt";
   const RunResult text = solve({"--seed", "1", "--iterations", "1000", "--runs", "3", file});
   ASSERT_EQ(text.status, 0) << text.err;
   const std::string label = "Dantzig upper bound: ";
   const std::size_t at = text.out.find(label);
   ASSERT_NE(at, std::string::npos) << text.out;
   EXPECT_GE(std::strtold(text.out.c_str() + at + label.size(), nullptr), 9007199254740993.0L);
   EXPECT_NE(text.out.find("summary of 3 runs: best 9007199254740993, median 9007199254740993, "),
             std::string::npos)
       << text.out;
   const RunResult json =
       solve({"--seed", "1", "--iterations", "1000", "--runs", "3", "--output", "json", file});
   EXPECT_NE(json.out.find("\"best\": 9007199254740993,"), std::string::npos) << json.out;
   EXPECT_NE(json.out.find("\"worst\": 9007199254740993,"), std::string::npos) << json.out;
}

// A gap below 0.01 % once printed as "at most 0.00 %".
TEST(KpSolveSolver, ASmallGapKeepsItsSignificantDigits) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "circle 20000 -r 100000 -s 1", "c.txt"));
   const RunResult run = runProgram(KP_SOLVE, dir.path(),
                                    {"--seed", "1", "--method", "anneal", "-i", "100000", "c.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_NE(run.out.find("gap: at most 0.00"), std::string::npos) << run.out;
   EXPECT_EQ(run.out.find("gap: at most 0.00 %"), std::string::npos) << run.out;
}

// The exact solver alone has no time limit unless one is given: its record says so, and a
// replay from it runs the same run.
TEST(KpSolveSolver, TheExactSolverAloneRecordsNoTimeLimitWithoutOne) {
   const std::string file = instances + "knapPI_1_100_1000_1.txt";
   const RunResult none = solve({"--exact", "--output", "json", file});
   EXPECT_NE(none.out.find("\"time_limit\": null"), std::string::npos) << none.out;
   const RunResult given = solve({"--exact", "-t", "5", "--output", "json", file});
   EXPECT_NE(given.out.find("\"time_limit\": 5.0"), std::string::npos) << given.out;
}

TEST(KpSolveSolver, ProgramOptionsAreRefusedWithoutTheProgramMethod) {
   for (const std::vector<std::string>& args :
        {std::vector<std::string>{"--alpha", "0.9", "x.txt"},
         std::vector<std::string>{"--seed", "1:2", "x.txt"},
         std::vector<std::string>{"--method", "program", "--iterations", "5", "x.txt"}}) {
      const RunResult run = solve(args);
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find("applies only to "), std::string::npos) << run.err;
   }
   // Seeds that wrapped past 2^32 - 1 onto others, and an empty one taken as random.
   struct Bad {
      std::vector<std::string> args;
      const char* message;
   };
   for (const Bad& bad : {Bad{{"--seed", "4294967295", "-r", "3", "x.txt"}, "N + R - 1"},
                          Bad{{"--seed", "", "x.txt"}, "--seed takes N"}}) {
      const RunResult run = solve(bad.args);
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
   }
}

// Threads that cannot be created (a small address space: their stacks) once ended the process
// in std::terminate; the runs now share the threads there are.
TEST(KpSolveSolver, RunsGoOnWhenThreadsCannotBeCreated) {
   if (sanitized)
      GTEST_SKIP() << "a sanitizer's shadow memory does not fit in the address space limit";
   TempDir dir;
   dir.write("six.txt", "6 20 10 6 8 3 7 4 9 11 5 2 8 3");
   const std::string script = "ulimit -v 4000000; exec \"" + std::string(KP_SOLVE) +
                              "\" -r 1000 -j 1000 -s 1 -t 0.01 -o csv six.txt";
   const RunResult run = runProgram("/bin/bash", dir.path(), {"-c", script});
   EXPECT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(lines(run.out).size(), 1001u);
}

// --trace X X once truncated the instance X, with either method, also under another name.
TEST(KpSolveSolver, ATraceThatIsAnInstanceFileIsRefusedBeforeAnythingIsWritten) {
   for (const char* method : {"solver", "program"}) {
      TempDir dir;
      const std::string text = "3 10 5 4 3 6 5 4";
      dir.write("x.txt", text);
      fs::create_hard_link(dir.path() / "x.txt", dir.path() / "same.txt");
      for (const char* trace : {"x.txt", "same.txt"}) {
         const RunResult run = runProgram(
             KP_SOLVE, dir.path(),
             {"--method", method, "--seed", "1", "--time-limit", "0.1", "--trace", trace, "x.txt"});
         EXPECT_EQ(run.status, 2) << method << " " << trace;
         EXPECT_NE(run.err.find("it would be overwritten"), std::string::npos) << run.err;
         std::ifstream kept(dir.path() / "x.txt");
         EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
      }
   }
}

TEST(KpGenerate, WritesEveryFamilyInSixtyFourBits) {
   TempDir dir;
   const RunResult circle = runProgram(KP_GENERATE, dir.path(), {"circle", "200", "--seed", "4"});
   ASSERT_EQ(circle.status, 0) << circle.err;
   dir.write("circle.txt", circle.out);
   const RunResult solved = runProgram(KP_SOLVE, dir.path(),
                                       {"--seed", "1", "--exact", "--output", "csv", "circle.txt"});
   EXPECT_EQ(solved.status, 0) << solved.err;
   EXPECT_NE(solved.out.find(",200,"), std::string::npos) << solved.out;

   // A thousand items up to 10^7 weigh about 5 * 10^9: their capacity is past the int range,
   // and the solver reads it as it was written.
   const RunResult wide =
       runProgram(KP_GENERATE, dir.path(), {"strongly-correlated", "1000", "-r", "10000000"});
   ASSERT_EQ(wide.status, 0) << wide.err;
   dir.write("wide.txt", wide.out);
   const std::string capacity = wide.out.substr(5, wide.out.find('\n', 5) - 5);
   EXPECT_GT(std::stoll(capacity), std::int64_t{INT32_MAX});
   const RunResult read = runProgram(KP_SOLVE, dir.path(), {"-s", "1", "-i", "1000", "wide.txt"});
   EXPECT_EQ(read.status, 0) << read.err;
   EXPECT_NE(read.out.find("capacity " + capacity), std::string::npos) << read.out;
   const RunResult help = runProgram(KP_GENERATE, dir.path(), {"-h"});
   EXPECT_EQ(help.status, 0);
   EXPECT_NE(help.out.find("spanner-strongly-correlated"), std::string::npos) << help.out;
   EXPECT_NE(help.out.find("=1000"), std::string::npos) << help.out;  // the range's default
   // Its coefficients are fixed: a range was once taken and ignored.
   const RunResult similar =
       runProgram(KP_GENERATE, dir.path(), {"uncorrelated-similar-weights", "10", "-r", "50"});
   EXPECT_EQ(similar.status, 2);
   EXPECT_NE(similar.err.find("it takes no --range"), std::string::npos) << similar.err;
   const RunResult unknown = runProgram(KP_GENERATE, dir.path(), {"correlated", "10"});
   EXPECT_EQ(unknown.status, 2);
   EXPECT_NE(unknown.err.find("spanner-strongly-correlated"), std::string::npos) << unknown.err;
}

// Runs /usr/bin/python3 on `script` with `args`; its standard output.
std::string python(const std::string& script, const std::vector<std::string>& args = {}) {
   std::vector<std::string> all = {"-c", script};
   all.insert(all.end(), args.begin(), args.end());
   TempDir dir;  // runProgram keeps the output in the folder: one of its own per call
   const RunResult run = runProgram("/usr/bin/python3", dir.path(), all, 120);
   EXPECT_EQ(run.status, 0) << run.err;
   return run.out;
}

// kp-generate --copies writes a bounded instance, which kp-solve tells by its layout and proves
// at the optimum of the dynamic program; --problem names the model a file's layout must hold.
TEST(KpSolveBounded, AGeneratedBoundedFileIsToldAndProved) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "strongly-correlated 12 -r 30 --copies 4 -s 5", "b.txt"));
   const knapsack::bounded::BoundedInstance instance =
       knapsack::bounded::readBoundedInstance(readFile(dir.path() / "b.txt"));
   const auto table = knapsack::bounded::solveByDynamicProgramming(instance);
   ASSERT_TRUE(table);
   const RunResult csv = runProgram(KP_SOLVE, dir.path(), {"-s", "1", "-o", "csv", "b.txt"});
   ASSERT_EQ(csv.status, 0) << csv.err;
   const std::string row = "b.txt,b.txt,bounded,12,";
   ASSERT_NE(csv.out.find(row), std::string::npos) << csv.out;
   const std::string value =
       "," + std::to_string(table->profit) + "," + std::to_string(table->profit) + ",";
   EXPECT_NE(csv.out.find(value), std::string::npos) << csv.out;
   EXPECT_NE(csv.out.find(",optimum,true,"), std::string::npos) << csv.out;
   const RunResult asZeroOne =
       runProgram(KP_SOLVE, dir.path(), {"-s", "1", "--problem", "0-1", "b.txt"});
   EXPECT_EQ(asZeroOne.status, 1);
   EXPECT_NE(asZeroOne.err.find("holds no 0-1 instance"), std::string::npos) << asZeroOne.err;
   EXPECT_EQ(runProgram(KP_GENERATE, dir.path(), {"mkp", "5", "--copies", "2"}).status, 2);
}

// Two counts of 2^62 each: their total, 2^63, once overflowed the 64-bit sum of the text's line.
TEST(KpSolveBounded, TheCopiesTakenInAllAreSummedExactly) {
   TempDir dir;
   dir.write("b.txt", "2 0\n1 0 4611686018427387904\n0 -1 4611686018427387904\n");
   const RunResult text = runProgram(KP_SOLVE, dir.path(), {"-f", "bounded", "-i", "10", "b.txt"});
   ASSERT_EQ(text.status, 0) << text.err;
   EXPECT_NE(text.out.find("copies taken: 9223372036854775808 in all"), std::string::npos)
       << text.out;
}

// The OR-Library layout of the multidimensional knapsack, recognised in both its forms (with the
// number of problems first, and one problem alone) and solved: capacities and loads in every
// output, the relaxation's bound reached and so proved.
TEST(KpSolveMkp, BothLayoutsAreRecognisedAndTheRecordsCarryCapacitiesAndLoads) {
   TempDir dir;
   const std::string problem = "3 2 18\n10 6 8\n5 4 3\n2 7 6\n8 9\n";
   dir.write("two.txt", "2\n" + problem + problem);
   dir.write("one.txt", problem);
   const RunResult json = runProgram(KP_SOLVE, dir.path(),
                                     {"-s", "1", "--iterations", "20000", "-o", "json", "two.txt"});
   ASSERT_EQ(json.status, 0) << json.err;
   EXPECT_EQ(python("import json,sys\n"
                    "for r in json.loads(sys.argv[1]):\n"
                    "  run = r['runs'][0]\n"
                    "  print(r['instance'], r['format'], r['m'], r['capacities'], r['capacity'],\n"
                    "        r['file_z'], run['profit'], run['loads'], run['items'],\n"
                    "        run['proven_optimal'])",
                    {json.out}),
             "two.txt #1 mkp 2 [8, 9] None 18 18 [8, 8] [0, 2] True\n"
             "two.txt #2 mkp 2 [8, 9] None 18 18 [8, 8] [0, 2] True\n");
   const RunResult text = runProgram(KP_SOLVE, dir.path(), {"-s", "1", "one.txt"});
   ASSERT_EQ(text.status, 0) << text.err;
   EXPECT_NE(text.out.find("(mkp), 3 items, 2 constraints, capacities 8 9"), std::string::npos);
   EXPECT_NE(text.out.find("best value: 18 (loads 8 8 of 8 9, seed 1)"), std::string::npos);
   EXPECT_NE(text.out.find("proven optimal: yes"), std::string::npos) << text.out;
   EXPECT_NE(text.out.find("solver: tabu search over the cardinality hyperplanes, then annealing "
                           "and a branch and bound with the linear"),
             std::string::npos);
   const RunResult alone =
       runProgram(KP_SOLVE, dir.path(), {"-s", "1", "--method", "anneal", "one.txt"});
   EXPECT_NE(alone.out.find("solver: annealing with the linear"), std::string::npos) << alone.out;
   const RunResult csv = runProgram(KP_SOLVE, dir.path(), {"-s", "1", "-o", "csv", "one.txt"});
   ASSERT_EQ(csv.status, 0) << csv.err;
   EXPECT_NE(csv.out.find("one.txt,one.txt,mkp,3,,solver,1,1,,18,18,16,true,"), std::string::npos)
       << csv.out;
   // m, the capacities, the loads and the items at the end of the row (once absent), then the
   // copies (none: one of each at most), the model, no choices and no assignment.
   EXPECT_NE(csv.out.find(",proved,18,3,2,8 9,8 8,0 2,,multidimensional,,\n"), std::string::npos)
       << csv.out;
}

// --trace once wrote only its header for a multidimensional instance.
TEST(KpSolveMkp, TheTraceHasARowPerStage) {
   TempDir dir;
   const RunResult run =
       runProgram(KP_SOLVE, dir.path(),
                  {"-s", "1", "--method", "anneal", "-i", "200000", "--trace", "trace.csv", "-o",
                   "csv", std::string(KP_FIXTURES) + "/tool/mkp-30x5.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   const std::vector<std::string> rows = lines(readFile(dir.path() / "trace.csv"));
   ASSERT_GT(rows.size(), 10u);
   EXPECT_EQ(rows[0], "run,stage,seconds,temperature,best,instance");
   EXPECT_EQ(rows[1].substr(0, 2), "1,") << rows[1];
   EXPECT_EQ(rows.back().substr(rows.back().size() - 2), ",1") << rows.back();
}

// A multidimensional run once showed no status line at all, even with --progress. Each problem
// of a batch has its relaxation solved by its own first run (the batch once solved them all
// before any run), which the status line shows.
TEST(KpSolveMkp, TheStatusLineShowsEachProblemsRelaxationInItsFirstRun) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "mkp 300 -m 10 -t 0.5 -s 1", "a.txt"));
   ASSERT_TRUE(generateInto(dir, "mkp 300 -m 10 -t 0.5 -s 2", "b.txt"));
   dir.write("two.txt", "2\n" + readFile(dir.path() / "a.txt") + readFile(dir.path() / "b.txt"));
   const std::string script =
       "import subprocess,sys\n"
       "p = subprocess.run(sys.argv[1:], capture_output=True)\n"
       "first = p.stderr.startswith(b'\\r[1/2] run 1  0.0/0.4 s  solving the linear relaxation')\n"
       "second = p.stderr.find(b'[2/2] run 1  ') > p.stderr.find(b'[1/2] run 1  0.')\n"
       "shown = b'searching, bound ' in p.stderr or b'M it/s' in p.stderr\n"
       "print(p.returncode, first and second, shown, p.stderr.endswith(b'\\r\\x1b[K'),\n"
       "      b'solving' in p.stdout)\n";
   EXPECT_EQ(python(script, {KP_SOLVE, "--progress", "-s", "1", "--method", "anneal", "-t", "0.4",
                             "-j", "1", "-o", "csv", (dir.path() / "two.txt").string()}),
             "0 True True True False\n");
}

// The relaxation is solved within its run's budget (it once took what it took, 37 s at 2 * 10^4
// items and 100 constraints, before any run started): cut short, its bound is not known, which
// the report says rather than that no selection fits.
TEST(KpSolveMkp, ARelaxationCutShortByTheBudgetLeavesItsBoundUnknown) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "mkp 2000 -m 30 -s 1", "large.txt"));  // some 60 ms to solve
   const RunResult run = runProgram(KP_SOLVE, dir.path(), {"-s", "1", "-t", "0.001", "large.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_NE(run.out.find("linear relaxation's bound: not known (the linear relaxation was cut "
                          "short, or CLP could not solve it)\n"),
             std::string::npos)
       << run.out;
   EXPECT_NE(run.out.find("\noptimum: not proved\n"), std::string::npos) << run.out;
   EXPECT_EQ(run.out.find("no selection fits"), std::string::npos) << run.out;
   EXPECT_EQ(run.out.find("proven optimal: yes"), std::string::npos) << run.out;
}

// Ctrl-C while a large file was read (to its end: a regular file) once ended with status 130
// and not a word.
TEST(KpSolveBatch, CtrlCWhileReadingALargeFileSaysSo) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "mkp 100000 -m 30 -s 1", "large.txt"));
   // The signal once the file is being read: past the first megabyte of reads.
   const std::string script =
       "import os, signal, subprocess, sys, time\n"
       "p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE)\n"
       "def read():\n"
       "    with open(f'/proc/{p.pid}/io') as io:\n"
       "        return int(next(l for l in io if l.startswith('rchar')).split()[1])\n"
       "while p.poll() is None and read() < 1 << 20: time.sleep(0.001)\n"
       "p.send_signal(signal.SIGINT)\n"
       "out, err = p.communicate(timeout=60)\n"
       "print(p.returncode, err.decode().strip(), len(out))\n";
   EXPECT_EQ(python(script, {KP_SOLVE, "-s", "1", (dir.path() / "large.txt").string()}),
             "130 kp-solve: interrupted while reading " + (dir.path() / "large.txt").string() +
                 "; nothing was solved 0\n");
}

// The text's item list is bounded by default (10^5 items once made a line of 416,618
// characters), complete or left out on request; CSV lists the items too, JSON as before.
TEST(KpSolveReport, TheItemListIsBoundedCompleteOrLeftOutAsAsked) {
   TempDir dir;
   dir.write("five.txt", "5 8\n1 1 1 1 1\n2 2 2 9 2\n");  // items 0-2 and 4 fit, and only they
   struct Case {
      std::vector<std::string> options;
      const char* line;
   };
   for (const Case& c : {Case{{}, "best solution: 4 items: 0-2, 4\n"},
                         Case{{"--items", "summary"}, "best solution: 4 items: 0-2, 4\n"},
                         Case{{"--items", "full"}, "best solution: 4 items: 0 1 2 4\n"},
                         Case{{"--items", "none"}, "best solution: 4 items\n"}}) {
      std::vector<std::string> args = {"-s", "1", "five.txt"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const RunResult run = runProgram(KP_SOLVE, dir.path(), args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.substr(run.out.find("best solution: ")), c.line) << run.out;
   }
   const RunResult csv = runProgram(KP_SOLVE, dir.path(), {"-s", "1", "-o", "csv", "five.txt"});
   EXPECT_NE(
       csv.out.find(",schema_version,m,capacities,loads,items,counts,problem,choices,assignment\n"),
       std::string::npos);
   // schema_version, no m, capacities or loads, the items, no copies, the model, no choices or
   // assignment
   const std::string row = ",3,,,,0 1 2 4,,0-1,,\n";
   EXPECT_EQ(csv.out.substr(csv.out.size() - row.size()), row) << csv.out;
   // 603 items of 10^4: the count, the first ranges and the last within a line.
   const RunResult large =
       solve({"-s", "1", "-i", "1000", instances + "knapPI_2_10000_1000_1.txt"});
   const std::string line = lines(large.out).back();
   EXPECT_LE(line.size(), 100u) << line;
   EXPECT_EQ(line.substr(0, 29), "best solution: 603 items: 23,") << line;
   EXPECT_NE(line.find(", ..., "), std::string::npos) << line;
   EXPECT_EQ(line.substr(line.size() - 25), " (--items full lists all)") << line;
   // The program's method prints its own list.
   const RunResult program =
       solve({"--method", "program", "--items", "none", instances + "knapPI_2_100_1000_1.txt"});
   EXPECT_EQ(program.status, 2);
   EXPECT_NE(program.err.find("--items applies only to the solver's methods"), std::string::npos)
       << program.err;
}

TEST(KpSolveMkp, AFileOfNeitherLayoutIsRefusedNeverReadAsAZeroOneInstance) {
   TempDir dir;
   dir.write("bad.txt", "3 2 0\n10 6 8\n5 4 3\n2 7 6\n8 9 4\n");  // a number too many
   const RunResult run = runProgram(KP_SOLVE, dir.path(), {"-s", "1", "bad.txt"});
   EXPECT_EQ(run.status, 1);
   EXPECT_NE(run.err.find("1 numbers follow the last problem"), std::string::npos) << run.err;
   dir.write("good.txt", "3 2 0\n10 6 8\n5 4 3\n2 7 6\n8 9\n");
   const RunResult exact = runProgram(KP_SOLVE, dir.path(), {"--exact", "good.txt"});
   EXPECT_EQ(exact.status, 1);
   EXPECT_NE(exact.err.find("the multidimensional knapsack has no exact solver alone (--exact)"),
             std::string::npos);
   const RunResult program =
       runProgram(KP_SOLVE, dir.path(), {"--method", "program", "--format", "mkp", "good.txt"});
   EXPECT_EQ(program.status, 2) << program.err;
}

TEST(KpGenerate, TheMkpFamilyIsReproducibleAndReadBack) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "mkp 40 -m 3 -t 0.5 -s 2", "a.txt"));
   ASSERT_TRUE(generateInto(dir, "mkp 40 -m 3 -t 0.5 -s 2", "b.txt"));
   EXPECT_EQ(readFile(dir.path() / "a.txt"), readFile(dir.path() / "b.txt"));
   EXPECT_EQ(readFile(dir.path() / "a.txt").substr(0, 7), "40 3 0\n");
   const RunResult run =
       runProgram(KP_SOLVE, dir.path(), {"-s", "1", "--iterations", "10000", "-o", "csv", "a.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_NE(run.out.find("a.txt,a.txt,mkp,40,,solver,"), std::string::npos) << run.out;
   EXPECT_FALSE(generateInto(dir, "mkp 40 -r 5", "c.txt"));
   EXPECT_FALSE(generateInto(dir, "circle 40 -m 3", "c.txt"));
}

// --memory bounds the exact solver's states: past it the exact solver stops with its bound and
// the annealing has the rest of the budget.
TEST(KpSolveSolver, TheMemoryLimitLeavesTheBudgetToTheAnnealing) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "circle 20000 -r 100000 -s 1", "c.txt"));
   const RunResult run = runProgram(
       KP_SOLVE, dir.path(),
       {"--seed", "1", "--memory", "1", "-t", "0.5", "--jobs", "2", "-o", "json", "c.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   const std::string parsed = python(
       "import json,sys\n"
       "r = json.loads(sys.argv[1])['runs'][0]\n"
       "print(r['stop'], r['exact_seconds'] < (0.2 if sys.argv[2] == '1' else 0.8 * "
       "r['seconds']),\n"
       "      r['seconds'] > 0.4, r['iterations'] > 0)",
       {run.out, timingHolds ? "1" : "0"});
   // Without optimisation the annealing's set-up may take the whole half second, and under a
   // sanitizer the exact solver's give-up is slower: it stops well before the run, not in 0.2 s.
   EXPECT_EQ(parsed.substr(0, 15), "time True True ") << run.out;
   if (timingHolds) {
      EXPECT_EQ(parsed, "time True True True\n") << run.out;
   }
}

// The fields of a CSV output but those that name the file and its layout, and the seconds.
std::vector<std::string> resultColumns(const std::string& csv) {
   std::vector<std::string> rows, header;
   for (const std::string& line : lines(csv)) {
      std::vector<std::string> fields;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
      if (header.empty()) header = fields;
      std::string row;
      for (std::size_t k = 0; k < fields.size(); ++k) {
         const std::string& name = header.at(k);
         if (name != "instance" && name != "file" && name != "format" && name != "seconds" &&
             name != "exact_seconds")
            row += fields[k] + ",";
      }
      rows.push_back(row);
   }
   return rows;
}

TEST(KpSolveFormats, EveryLayoutIsRecognisedAndReadsAsThePlainFile) {
   struct Case {
      std::string file;
      const char* format;  // what auto finds
      std::string plain;   // the same instance in the plain layout
   };
   for (const Case& c :
        {Case{instances + "pairs/f1_l-d_kp_10_269", "pairs", instances + "f1_l-d_kp_10_269.txt"},
         Case{instances + "pairs/knapPI_1_100_1000_1", "pairs",
              instances + "knapPI_1_100_1000_1.txt"},
         Case{instances + "knapPI_3_200_1000_1.txt", "plain",
              instances + "knapPI_3_200_1000_1.txt"}}) {
      const std::vector<std::string> common = {"--seed", "2",        "--iterations",
                                               "20000",  "--output", "csv"};
      std::vector<std::string> detected = common;
      detected.push_back(c.file);
      std::vector<std::string> plain = common;
      plain.insert(plain.end(), {"--format", "plain", c.plain});
      const RunResult a = solve(detected);
      const RunResult b = solve(plain);
      ASSERT_EQ(a.status, 0) << a.err;
      EXPECT_EQ(a.err, "") << c.file;  // nothing was left open
      EXPECT_NE(a.out.find(std::string(",") + c.format + ","), std::string::npos) << a.out;
      EXPECT_EQ(resultColumns(a.out), resultColumns(b.out)) << c.file;
   }
}

// Two items on lines of two integers read either way: as plain, with a note that says what the
// pairs would be (it once said the two read them alike). A kplib .kp file is pairs (it was read
// as plain), and a layout asked for that the lines contradict is said to.
TEST(KpSolveFormats, LayoutsInDoubtAreSaidAndKpFilesArePairs) {
   struct Case {
      const char* file;
      const char* text;
      std::vector<std::string> options;
      const char* row;   // the start of its CSV row after the name and the file
      const char* note;  // on standard error; "" for none
   };
   const Case cases[] = {
       {"two.txt",
        "2 10\n3 4\n5 6\n",
        {},
        "plain,2,10,",
        "note: two.txt: two items, on lines of two integers, read as plain: profits 3 4, weights "
        "5 6; as pairs they would be profits 3 5, weights 4 6"},
       {"two.kp", "2\n10\n\n1 4\n2 5\n", {}, "pairs,2,10,solver,1,1,,3,3,9,", ""},
       {"three.txt",
        "3 10\n1 2 3\n4 5 6\n",
        {"--format", "pairs"},
        "pairs,3,10,",
        "note: three.txt: read as pairs as asked, but its lines show the plain layout"},
       // An OR-Library file of one problem with its count, whose first lines the 0/1 sniffing
       // takes for the indexed layout.
       {"k1.txt", "1\n3 2 0\n5 4 3\n1 2 3\n3 2 1\n4 4\n", {"--format", "mkp"}, "mkp,3,,", ""},
   };
   for (const Case& c : cases) {
      TempDir dir;
      dir.write(c.file, c.text);
      std::vector<std::string> args = {"--seed", "1", "--iterations", "100", "--output", "csv"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(c.file);
      const RunResult run = runProgram(KP_SOLVE, dir.path(), args);
      EXPECT_EQ(run.status, 0) << run.err;
      const std::string row = std::string("\n") + c.file + "," + c.file + "," + c.row;
      EXPECT_NE(run.out.find(row), std::string::npos) << run.out;
      if (*c.note == '\0') {
         EXPECT_EQ(run.err.find("note:"), std::string::npos) << run.err;
      } else {
         EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
      }
   }
}

TEST(KpSolveFormats, PisingerCsvSolvesEachInstanceAgainstItsZ) {
   const std::string csvFile = std::string(KP_FIXTURES) + "/formats/three.csv";
   const RunResult run = solve({"--seed", "1", "--time-limit", "2", "--output", "csv", csvFile});
   ASSERT_EQ(run.status, 0) << run.err;
   const std::string summary = python(
       "import csv,io,sys\n"
       "for r in csv.DictReader(io.StringIO(sys.argv[1])):\n"
       "    print(r['instance'], r['format'], r['value'], r['optimum'], r['stop'])",
       {run.out});
   EXPECT_EQ(summary,
             "small_uncorrelated csv 21 21 optimum\n"
             "small_correlated csv 36 36 optimum\n"
             "wrong_x csv 8 8 optimum\n")  // its z is not used; the exact solver proves 8
       << run.out;
   EXPECT_NE(run.err.find("wrong_x: its x has profit 5 and weight 4, not z = 8"), std::string::npos)
       << run.err;
}

// A file's z that its x reaches but that is not the optimum: it is reported and found wrong,
// never taken as a proof; --trust-z ends the annealing on it without calling it proved.
TEST(KpSolveFormats, AConsistentButWrongZIsAClaimNotAProof) {
   TempDir dir;
   dir.write("low.csv", "low\nn 3\nc 6\nz 7\ntime 0\n1,5,4,0\n2,4,3,1\n3,3,2,1\n-----\n");
   const RunResult run = runProgram(KP_SOLVE, dir.path(), {"--seed", "1", "low.csv"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_NE(run.out.find("best value: 8 "), std::string::npos) << run.out;
   EXPECT_NE(run.out.find("optimum: 8 (proved)"), std::string::npos) << run.out;
   EXPECT_NE(run.out.find("file's z: 7 (a claim of the file; the best value found is above it"),
             std::string::npos)
       << run.out;
   const RunResult trusted = runProgram(KP_SOLVE, dir.path(),
                                        {"--seed", "1", "--method", "anneal", "--init", "empty",
                                         "--trust-z", "-o", "csv", "low.csv"});
   ASSERT_EQ(trusted.status, 0) << trusted.err;
   const std::string fields = python(
       "import csv,io,sys\n"
       "r = next(csv.DictReader(io.StringIO(sys.argv[1])))\n"
       "print(r['stop'] in ('target', 'optimum'), r['proven_optimal'] == 'true',\n"
       "      r['stop'] != 'optimum' or r['value'] == '8')",
       {trusted.out});
   EXPECT_EQ(fields.substr(0, 5), "True ") << trusted.out;
   EXPECT_EQ(fields.substr(fields.size() - 5), "True\n") << trusted.out;
}

// One instance that cannot be used no longer refuses the whole file: it is reported (status 1)
// and the others are solved. A byte order mark is not part of the first name.
TEST(KpSolveFormats, ABadCsvInstanceIsReportedAndTheOthersSolved) {
   TempDir dir;
   dir.write("x.csv",
             "\xEF\xBB\xBF"
             "first\nn 1\nc 5\nz 3\n1,3,4,1\n-----\n"
             "broken\nn 2\nc 5\nz 3\n1,3,4,1\n-----\n"
             "last\nn 1\nc 5\nz 2\n1,2,5,1\n-----\n");
   const RunResult run = runProgram(KP_SOLVE, dir.path(),
                                    {"--seed", "1", "--iterations", "10", "-o", "csv", "x.csv"});
   EXPECT_EQ(run.status, 1);
   EXPECT_NE(run.err.find("error: x.csv: line 12: expected an item"), std::string::npos) << run.err;
   EXPECT_NE(run.out.find("\nfirst,x.csv,csv,1,5,"), std::string::npos) << run.out;
   EXPECT_NE(run.out.find("\nlast,x.csv,csv,1,5,"), std::string::npos) << run.out;
   EXPECT_EQ(run.out.find("broken"), std::string::npos) << run.out;
}

TEST(KpSolveFormats, MalformedCsvFilesNameTheLine) {
   struct Case {
      const char* csv;
      const char* message;
   };
   for (const Case& c :
        {Case{"a\nn 2\nc 5\nz 3\n1,3,4,1\n-----\n", "line 6: expected an item"},
         Case{"a\nn 1\nc 5\nz 3\n1,3,4,1\n", "line 6: expected the line of dashes"},
         Case{"a\nn 1\nc 5\nz 3\n1,3,x,1\n-----\n", "line 5: a weight is not a whole number"},
         Case{"a\nn 1\nc 5\nweight 3\n1,3,4,1\n-----\n", "line 4: unknown field"},
         Case{"a\nn 1\nc 5\n1,3,4,1\n-----\n", "line 4: the instance a lacks its n, c or z line"},
         // Once taken silently (the last n won, any number passed), or at the wrong line.
         Case{"a\nn 1\nn 2\nc 5\nz 3\n1,3,4,1\n-----\n", "line 3: a second n line of a"},
         Case{"a\nn 2\nc 5\nz 3\n1,3,4,1\n7,1,1,0\n-----\n", "line 6: item 2 of a is numbered 7"},
         Case{"a\nn -1\nc 5\nz 3\n-----\n", "line 2: n is negative"}}) {
      TempDir dir;
      dir.write("x.csv", c.csv);
      const RunResult run =
          runProgram(KP_SOLVE, dir.path(), {"--format", "csv", "--iterations", "10", "x.csv"});
      EXPECT_EQ(run.status, 1) << c.csv;
      EXPECT_NE(run.err.find(std::string("error: x.csv: ") + c.message), std::string::npos)
          << run.err;
   }
}

// JSON of several instances is one document, an array of their records (it was once a record
// a line, which no JSON reader takes); JSON Lines is a record a line.
TEST(KpSolveBatch, SeveralFilesGiveOneRecordPerInstanceWhateverTheJobs) {
   const std::vector<std::string> files = {instances + "knapPI_1_200_1000_1.txt",
                                           std::string(KP_FIXTURES) + "/formats/three.csv",
                                           instances + "pairs/f8_l-d_kp_23_10000"};
   for (const char* output : {"json", "jsonl"}) {
      std::vector<std::string> args = {"--seed", "4", "--iterations", "30000", "--output", output};
      args.insert(args.end(), files.begin(), files.end());
      std::vector<std::string> one = args, many = args;
      one.insert(one.begin(), {"--jobs", "1"});
      many.insert(many.begin(), {"--jobs", "5"});
      const RunResult a = solve(one);
      const RunResult b = solve(many);
      ASSERT_EQ(a.status, 0) << a.err;
      const auto withoutSeconds = [output](const std::string& out) {
         return python(
             "import json,sys\n"
             "if sys.argv[2] == 'json': records = json.loads(sys.argv[1])\n"
             "else: records = [json.loads(line) for line in sys.argv[1].splitlines()]\n"
             "for d in records:\n"
             "    for r in d['runs']: del r['seconds'], r['exact_seconds']\n"
             "    print(d['instance'].split('/')[-1], d['format'], json.dumps(d['runs']))",
             {out, output});
      };
      const std::string parsed = withoutSeconds(a.out);
      EXPECT_EQ(lines(parsed).size(), 5u) << parsed;
      EXPECT_EQ(parsed, withoutSeconds(b.out));
      EXPECT_NE(parsed.find("f8_l-d_kp_23_10000 pairs"), std::string::npos) << parsed;
   }
}

TEST(KpSolveBatch, StandardInputAndAnUnreadableFileInOneBatch) {
   const std::string script = "exec \"" + std::string(KP_SOLVE) +
                              "\" --seed 1 --iterations 1000 --output csv - missing.txt < \"" +
                              instances + "f1_l-d_kp_10_269.txt\"";
   TempDir dir;
   const RunResult run = runProgram("/bin/bash", dir.path(), {"-c", script});
   EXPECT_EQ(run.status, 1);  // the missing file is an error; the other instance is solved
   EXPECT_NE(run.out.find("\n-,-,plain,10,269,solver,1,1,,295,"), std::string::npos) << run.out;
   EXPECT_NE(run.err.find("error: missing.txt: no such file"), std::string::npos) << run.err;
}

// Ctrl-C while an instance is still being read from standard input once gave "the file ends
// after 0 integers" and status 1.
TEST(KpSolveBatch, CtrlCWhileReadingStandardInputEndsWith130) {
   const std::string script =
       "import os, signal, subprocess, sys, time\n"
       "p = subprocess.Popen([sys.argv[1], '--seed', '1', '-'], stdin=subprocess.PIPE,\n"
       "                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)\n"
       "p.stdin.write(b'3 10 5 4')\n"
       "p.stdin.flush()\n"
       "time.sleep(0.5)\n"
       "p.send_signal(signal.SIGINT)\n"
       "out, err = p.communicate(timeout=30)\n"
       "print(p.returncode, b'interrupted while reading' in err, b'ends after' in err)\n";
   EXPECT_EQ(python(script, {KP_SOLVE}), "130 True False\n");
}

TEST(KpSolveJson, NumbersReadBackExactlyAndNamesThatAreNotUtf8StayValid) {
   TempDir dir;
   const std::string name = "inst\xff\xfe.txt";
   dir.write(name, "3 10 5 4 3 6 5 4");
   const RunResult program =
       runProgram(KP_SOLVE, dir.path(),
                  {"--method", "program", "--seed", "3", "--alpha", "0.9999999", "--iters-per-temp",
                   "1", "--time-limit", "0.05", "--output", "json", name});
   ASSERT_EQ(program.status, 0) << program.err;
   EXPECT_EQ(python("import json,sys\n"
                    "d = json.loads(sys.argv[1])\n"
                    "r = d['runs'][0]\n"
                    "print(repr(d['parameters']['alpha']), 'feasible' in r, 'gap_percent' in r)",
                    {program.out}),
             "0.9999999 True True\n");
   const RunResult solver = runProgram(
       KP_SOLVE, dir.path(), {"--seed", "3", "--iterations", "100", "--output", "json", name});
   ASSERT_EQ(solver.status, 0) << solver.err;
   EXPECT_EQ(
       python("import json,sys\n"
              "d = json.loads(sys.argv[1])\n"
              "print(d['instance'], bytes.fromhex(d['instance_hex']) == b'inst\\xff\\xfe.txt')",
              {solver.out}),
       "inst\xef\xbf\xbd\xef\xbf\xbd.txt True\n");
}

TEST(KpSolveProgress, AStatusLineOnATerminalOnlyAndNeverInTheOutput) {
   // Standard error on a pseudo-terminal, standard output on a pipe.
   const std::string script =
       "import os,pty,subprocess,sys\n"
       "master, slave = os.openpty()\n"
       "p = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, stderr=slave)\n"
       "os.close(slave)\n"
       "err = b''\n"
       "while True:\n"
       "    try:\n"
       "        chunk = os.read(master, 4096)\n"
       "    except OSError:\n"
       "        break\n"
       "    if not chunk: break\n"
       "    err += chunk\n"
       "out = p.stdout.read(); p.wait()\n"
       "print(p.returncode, b'M it/s' in err, err.endswith(b'\\x1b[K') or b'\\r\\x1b[K' in err,\n"
       "      b'it/s' in out, b'/3000000 it' in err and b'/0.0 s' not in err)\n";
   const std::string file = std::string(KP_FIXTURES) + "/formats/three.csv";
   // An iteration budget, so that stages run however slow the build (sanitizers) is.
   EXPECT_EQ(python(script, {KP_SOLVE, "--seed", "1", "--iterations", "3000000", "--output", "csv",
                             "--method", "anneal", instances + "knapPI_3_10000_1000_1.txt"}),
             "0 True True False True\n");  // under -i: iterations of the budget, not "/0.0 s"
   EXPECT_EQ(python(script, {KP_SOLVE, "--no-progress", "--seed", "1", "--iterations", "3000000",
                             "--method", "anneal", instances + "knapPI_3_10000_1000_1.txt"}),
             "0 False False False False\n");
   const RunResult piped =
       solve({"--seed", "1", "--time-limit", "0.6", instances + "knapPI_2_10000_1000_1.txt"});
   EXPECT_EQ(piped.err.find("it/s"), std::string::npos) << piped.err;
}

TEST(KpSolveBatch, ACampaignThroughGnuParallel) {
   if (!fs::exists("/usr/bin/parallel")) GTEST_SKIP() << "GNU parallel is not installed";
   TempDir dir;
   dir.write("files.txt",
             instances + "knapPI_1_100_1000_1.txt\n" + instances + "pairs/f1_l-d_kp_10_269\n");
   // The README's recipe: every file of the list with every seed, one JSON line per run.
   const std::string recipe = "parallel --will-cite --jobs 4 \"" + std::string(KP_SOLVE) +
                              "\" --jobs 1 --seed {2} --iterations 20000 --output jsonl {1} "
                              ":::: files.txt ::: 1 2 3 > runs.jsonl";
   const RunResult run = runProgram("/bin/bash", dir.path(), {"-c", recipe});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(python("import json,sys\n"
                    "rows = sorted((json.loads(l)['instance'].split('/')[-1], "
                    "json.loads(l)['runs'][0]['seed'])\n"
                    "              for l in open(sys.argv[1]))\n"
                    "print(len(rows), rows[0], rows[-1])",
                    {(dir.path() / "runs.jsonl").string()}),
             "6 ('f1_l-d_kp_10_269', 1) ('knapPI_1_100_1000_1.txt', 3)\n");
}

// The text, CSV and JSON of the same runs give the same values, for every method.
// The item lists too: the text's (every item, or ranges with the middle left out) and the CSV's
// against the JSON's; and a multidimensional instance's capacities and loads.
TEST(KpSolveSchema, TextCsvAndJsonOfTheSameRunsAgree) {
   const std::string instance = instances + "knapPI_2_100_1000_1.txt";
   const std::string large = instances + "knapPI_2_10000_1000_1.txt";
   const std::string mkp = std::string(KP_FIXTURES) + "/tool/mkp-30x5.txt";
   for (const std::vector<std::string>& method : std::vector<std::vector<std::string>>{
            {"--method", "solver", "--seed", "5", "--runs", "2", "--iterations", "20000", instance},
            {"--method", "anneal", "--seed", "5", "--runs", "3", "--iterations", "20000", instance},
            {"--exact", "--seed", "5", instance},
            {"--method", "program", "--seed", "3:4", "--runs", "2", "--exact", "--quiet", instance},
            {"--method", "program", "--seed", "3:4", "--quiet", "--alpha", "0.9", instance},
            {"--method", "solver", "--seed", "5", "--iterations", "20000", large},
            {"--method", "solver", "--seed", "5", "--iterations", "20000", "--items", "full",
             large},
            {"--method", "anneal", "--seed", "5", "--runs", "2", "--iterations", "20000", mkp}}) {
      TempDir dir;
      std::vector<std::string> files;
      for (const char* output : {"text", "csv", "json"}) {
         std::vector<std::string> args = method;
         args.insert(args.end(), {"--output", output});
         const RunResult run = runProgram(KP_SOLVE, dir.path(), args, 120);
         ASSERT_EQ(run.status, 0) << run.err;
         files.push_back(dir.write(output, run.out).string());
      }
      EXPECT_EQ(python(readFile(std::string(KP_TESTS) + "/support/check_schema.py"), files),
                "agree\n")
          << method[1] << " " << method.back();
   }
}

}  // namespace
