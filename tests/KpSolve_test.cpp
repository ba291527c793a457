// End-to-end tests of kp-solve's default method, the solver: known optima, the proven-optimum
// stop, replay across --jobs under an iteration budget, every output format, and its errors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace {

using namespace testsupport;

const std::string instances = std::string(KP_DATA) + "/instances/";

RunResult solve(const std::vector<std::string>& args) {
   TempDir dir;
   return runProgram(KP_SOLVE, dir.path(), args, 120);
}

TEST(KpSolveSolver, ReachesAndProvesTheKnownOptima) {
   struct Case {
      const char* file;
      const char* optimum;
   };
   for (const Case& c :
        {Case{"knapPI_1_100_1000_1.txt", "9147"}, Case{"knapPI_3_200_1000_1.txt", "2697"},
         Case{"f8_l-d_kp_23_10000.txt", "9767"}}) {
      const RunResult run =
          solve({"--seed", "1", "--exact", "--time-limit", "5", instances + c.file});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.out.find(std::string("best value: ") + c.optimum + " "), std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find("stopped by a proven optimum"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("proven optimal: yes"), std::string::npos);
      EXPECT_NE(run.out.find("optimal solution (exact): "), std::string::npos);
   }
}

TEST(KpSolveSolver, IterationBudgetReplaysTheSameOutputWhateverTheJobs) {
   const std::vector<std::string> args = {"--seed",
                                          "21",
                                          "--runs",
                                          "4",
                                          "--iterations",
                                          "200000",
                                          instances + "knapPI_2_500_1000_1.txt"};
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
   const RunResult csv = solve({"--seed", "3", "--runs", "2", "--iterations", "50000", "--output",
                                "csv", instances + "knapPI_1_200_1000_1.txt"});
   ASSERT_EQ(csv.status, 0) << csv.err;
   const RunResult check =
       runProgram("/usr/bin/python3", fs::temp_directory_path(),
                  {"-c",
                   "import csv,io,sys\n"
                   "rows = list(csv.DictReader(io.StringIO(sys.argv[1])))\n"
                   "print(len(rows), rows[0]['iterations'], rows[0]['feasible'], rows[1]['seed'])",
                   csv.out});
   EXPECT_EQ(check.out, "2 50000 true 4\n") << csv.out;
   const RunResult json = solve({"--seed", "3", "--iterations", "50000", "--output", "json",
                                 instances + "knapPI_1_200_1000_1.txt"});
   ASSERT_EQ(json.status, 0) << json.err;
   const RunResult parsed =
       runProgram("/usr/bin/python3", fs::temp_directory_path(),
                  {"-c",
                   "import json,sys\n"
                   "d = json.loads(sys.argv[1])\n"
                   "r = d['runs'][0]\n"
                   "print(d['method'], r['iterations'], r['feasible'], len(r['items']) > 0)",
                   json.out});
   EXPECT_EQ(parsed.out, "solver 50000 True True\n") << json.out;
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

TEST(KpSolveSolver, ProgramOptionsAreRefusedWithoutTheProgramMethod) {
   for (const std::vector<std::string>& args :
        {std::vector<std::string>{"--alpha", "0.9", "x.txt"},
         std::vector<std::string>{"--seed", "1:2", "x.txt"},
         std::vector<std::string>{"--method", "program", "--iterations", "5", "x.txt"}}) {
      const RunResult run = solve(args);
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find("applies only to --method"), std::string::npos) << run.err;
   }
}

TEST(KpGenerate, WritesEveryFamilyAndRefusesWhatTheFormatCannotHold) {
   TempDir dir;
   const RunResult circle = runProgram(KP_GENERATE, dir.path(), {"circle", "200", "--seed", "4"});
   ASSERT_EQ(circle.status, 0) << circle.err;
   dir.write("circle.txt", circle.out);
   const RunResult solved = runProgram(KP_SOLVE, dir.path(),
                                       {"--seed", "1", "--exact", "--output", "csv", "circle.txt"});
   EXPECT_EQ(solved.status, 0) << solved.err;
   EXPECT_NE(solved.out.find(",200,"), std::string::npos) << solved.out;

   // Ten million items up to 1000 weigh about 5 * 10^9: half of it is no int.
   const RunResult wide = runProgram(KP_GENERATE, dir.path(), {"uncorrelated", "10000000"});
   EXPECT_EQ(wide.status, 1);
   EXPECT_TRUE(wide.out.empty());
   EXPECT_NE(wide.err.find("past the int range of the instance format"), std::string::npos)
       << wide.err;
   const RunResult unknown = runProgram(KP_GENERATE, dir.path(), {"correlated", "10"});
   EXPECT_EQ(unknown.status, 2);
   EXPECT_NE(unknown.err.find("spanner-strongly-correlated"), std::string::npos) << unknown.err;
}

}  // namespace
