// SPDX-License-Identifier: MIT
// The tutorial's travelling-salesman program, run as a program: with its fixed seed and with
// others, every search finds the optimal tour of its cities on a circle and prints nothing of
// its own; and the output the tutorial shows is the program's.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace {

using namespace testsupport;

const std::vector<std::string> searches = {"simulated annealing", "late acceptance", "tabu search",
                                           "iterated local search", "parallel tempering"};

class TspExampleTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TspExampleTest, EverySearchReachesTheOptimalTour) {
   TempDir dir;
   const RunResult run = runProgram(KP_TSP_EXAMPLE, dir.path(), GetParam(), 60);
   ASSERT_TRUE(run.exited);
   EXPECT_EQ(run.status, 0) << run.out;
   EXPECT_EQ(run.err, "");
   // The optimum, then one line per search and nothing else: the searches are silent.
   const std::vector<std::string> out = lines(run.out);
   ASSERT_EQ(out.size(), searches.size() + 1) << run.out;
   std::smatch optimum;
   ASSERT_TRUE(std::regex_match(out[0], optimum, std::regex("optimum: ([0-9.]+)"))) << out[0];
   for (std::size_t s = 0; s < searches.size(); ++s) {
      std::smatch found;
      const std::regex line(searches[s] + ": ([0-9.]+) after [0-9]+ moves");
      ASSERT_TRUE(std::regex_match(out[s + 1], found, line)) << out[s + 1];
      EXPECT_EQ(found.str(1), optimum.str(1)) << out[s + 1];
   }
}

INSTANTIATE_TEST_SUITE_P(Example, TspExampleTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"1"},
                                           std::vector<std::string>{"99"}));

// The tutorial's page shows the output of the run with the default seed: it must be the one
// the program prints.
TEST(TspExamplePageTest, ShowsTheProgramsOutput) {
   TempDir dir;
   const RunResult run = runProgram(KP_TSP_EXAMPLE, dir.path(), {}, 60);
   ASSERT_TRUE(run.exited);
   const std::string page = readFile(std::string(KP_TESTS) + "/../docs/writing-a-problem.md");
   EXPECT_NE(page.find("```text\n" + run.out + "```\n"), std::string::npos) << run.out;
}

}  // namespace
