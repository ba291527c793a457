// SPDX-License-Identifier: MIT
// The tutorial's travelling-salesman example, run as a program: with its fixed seed and with
// others it finds the optimal tour of its eight cities.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace {

using namespace testsupport;

class TspExampleTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TspExampleTest, ReachesTheOptimalTour) {
   TempDir dir;
   const RunResult run = runProgram(KP_TSP_EXAMPLE, dir.path(), GetParam(), 60);
   ASSERT_TRUE(run.exited);
   EXPECT_EQ(run.status, 0) << run.out;
   const std::vector<std::string> out = lines(run.out);
   ASSERT_GE(out.size(), 3u);
   EXPECT_EQ(out.front(), "SA search(5)");
   EXPECT_EQ(out.back(), "best length = 6.12293, optimum = 6.12293");
   // The tour goes round the circle, one way or the other, from city 0.
   const std::string tour = out[out.size() - 2];
   EXPECT_TRUE(tour == "best tour: 0 1 2 3 4 5 6 7" || tour == "best tour: 0 7 6 5 4 3 2 1")
       << tour;
   EXPECT_EQ(run.out.find("SA warning"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Example, TspExampleTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"1"},
                                           std::vector<std::string>{"99"}));

}  // namespace
