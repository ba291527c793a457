// SPDX-License-Identifier: MIT
// Tests of Direction under both senses: strict comparison with the tolerance, equality,
// move costs, improvement tests and the extreme values.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Kestrel/Direction.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Kestrel/MoveCost.hpp"

namespace {

using kestrel::Direction;
using kestrel::Maximization;
using kestrel::Minimization;
using Ev = kestrel::Evaluation<>;
using Cost = kestrel::MoveCost<>;
// Checks how a Direction ranks evaluations and move costs, with one Minimization and one
// Maximization object built locally in each test. A parameterized test runs pairs of values
// through the ordering and equality calls in both argument orders. The tests after it pin down
// where the tolerance applies and where it does not, using values just beside the boundary. The
// NaN and infinity constants feed the special cases.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The three expectations are stored separately because none follows from the others. Within the
// tolerance neither value is better and equal is true; with NaN all three are false.
struct PairCase {
   bool minimizing;
   double a;
   double b;
   bool aBetter;  // betterThan(a, b)
   bool bBetter;  // betterThan(b, a)
   bool equal;    // equals(a, b)
};

void PrintTo(const PairCase& c, std::ostream* os) {
   *os << (c.minimizing ? "min " : "max ") << c.a << " vs " << c.b;
}

class DirectionPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(DirectionPairTest, ComparesWithTheTolerance) {
   const PairCase& c = GetParam();
   Minimization min;
   Maximization max;
   // The two classes are different types, so one branch is cast to the base to give the
   // conditional expression a common reference type.
   Direction& d = c.minimizing ? static_cast<Direction&>(min) : max;
   EXPECT_EQ(d.betterThan(Ev(c.a), Ev(c.b)), c.aBetter);
   EXPECT_EQ(d.betterThan(Ev(c.b), Ev(c.a)), c.bBetter);
   EXPECT_EQ(d.equals(Ev(c.a), Ev(c.b)), c.equal);
   // The overload for plain doubles must agree with the one for evaluations.
   EXPECT_EQ(d.equals(c.a, c.b), c.equal);
   EXPECT_EQ(d.betterOrEquals(Ev(c.a), Ev(c.b)), c.aBetter || c.equal);
}

// The pairs bracket the tolerance: 1.0 and 1.0001 still count as equal, while 1.00011 already wins
// under maximization. Two equal infinities need care, since their difference is NaN and a test by
// difference alone would not find them equal.
INSTANTIATE_TEST_SUITE_P(
    Direction, DirectionPairTest,
    ::testing::Values(PairCase{false, 10.0, 10.00005, false, false, true},
                      PairCase{false, 10.0002, 10.0, true, false, false},
                      PairCase{true, 10.0, 10.0002, true, false, false},
                      PairCase{true, 3.0, 3.0, false, false, true},
                      PairCase{false, 1.0, 1.0001, false, false, true},
                      PairCase{false, 1.0, 1.00011, false, true, false},
                      PairCase{false, nan, 1.0, false, false, false},
                      PairCase{true, nan, 1.0, false, false, false},
                      PairCase{false, inf, inf, false, false, true},
                      PairCase{false, inf, -inf, true, false, false},
                      PairCase{true, inf, -inf, false, true, false},
                      // the infeasibility measure enters with a plus sign in both senses
                      PairCase{true, -5.0, 0.0, true, false, false}));

TEST(Direction, MeasureCountsInTheComparedValue) {
   Minimization min;
   // The sums compared are 1 + 0 = 1 and 0 + 2 = 2. Looking at the first number alone would rank 0
   // ahead of 1 and fail here.
   EXPECT_TRUE(min.betterThan(Ev(1.0, 0.0), Ev(0.0, 2.0)));
   Maximization max;
   EXPECT_TRUE(max.betterThan(Ev(0.0, 2.0), Ev(1.0, 0.0)));
}

TEST(Direction, MoveCostsCompareNonStrictlyWithoutTolerance) {
   Minimization min;
   Maximization max;
   for (Direction* d : {static_cast<Direction*>(&min), static_cast<Direction*>(&max)}) {
      // Equal costs count as better in both senses, unlike equal evaluations.
      EXPECT_TRUE(d->betterThan(Cost(2.0), Cost(2.0)));
   }
   EXPECT_TRUE(min.betterThan(Cost(1.0), Cost(1.00001)));
   EXPECT_FALSE(min.betterThan(Cost(1.00001), Cost(1.0)));
   EXPECT_TRUE(max.betterThan(Cost(1.00001), Cost(1.0)));
   // 1.0 + 0.5 ties with 1.5, and a tie passes. If the second part were ignored, 1.0 against 1.5
   // would fail under maximization.
   EXPECT_TRUE(max.betterThan(Cost(1.0, 0.5), Cost(1.5)));
}

TEST(Direction, ImprovementAgainstTheZeroCost) {
   Maximization max;
   // 0.00005 is positive but lies within the tolerance of zero, so it does not count as a gain.
   EXPECT_FALSE(max.isImprovement(Ev(0.00005)));
   EXPECT_TRUE(max.isImprovement(Ev(0.5)));
   EXPECT_FALSE(max.isImprovement(Ev(-0.5)));
   Minimization min;
   EXPECT_TRUE(min.isImprovement(Ev(-0.5)));
   EXPECT_FALSE(min.isImprovement(Ev(0.5)));
}

// The arguments are the cost, the value it is added to and the value to reach. For maximization 1
// + 4 = 5 reaches 5, but 0.99999 + 4 = 4.99999 falls short, although the gap is well inside the
// tolerance used for evaluations.
TEST(Direction, ImprovementOfAMovedValueIsNonStrict) {
   Minimization min;
   Maximization max;
   for (Direction* d : {static_cast<Direction*>(&min), static_cast<Direction*>(&max)}) {
      EXPECT_TRUE(d->isImprovement(Ev(0.0), Ev(4.0), Ev(4.0)));
      // A NaN cost makes the sum NaN, and comparisons with NaN are false, so such a move is
      // rejected in both senses.
      EXPECT_FALSE(d->isImprovement(Ev(nan), Ev(4.0), Ev(4.0)));
   }
   EXPECT_TRUE(max.isImprovement(Ev(1.0), Ev(4.0), Ev(5.0)));
   EXPECT_FALSE(max.isImprovement(Ev(0.99999), Ev(4.0), Ev(5.0)));
   EXPECT_TRUE(min.isImprovement(Ev(-1.0), Ev(6.0), Ev(5.0)));
   EXPECT_FALSE(min.isImprovement(Ev(-0.99999), Ev(6.0), Ev(5.0)));
}

// min() and max() do not depend on the sense, whereas ideal() and nadir() swap their infinities
// between the two.
TEST(Direction, ExtremesAndSense) {
   Minimization min;
   Maximization max;
   for (Direction* d : {static_cast<Direction*>(&min), static_cast<Direction*>(&max)}) {
      EXPECT_EQ(d->min(), -inf);
      EXPECT_EQ(d->max(), inf);
   }
   EXPECT_TRUE(min.isMinimization());
   EXPECT_FALSE(min.isMaximization());
   EXPECT_EQ(min.ideal(), -inf);
   EXPECT_EQ(min.nadir(), inf);
   EXPECT_FALSE(max.isMinimization());
   EXPECT_EQ(max.ideal(), inf);
   EXPECT_EQ(max.nadir(), -inf);
}

}  // namespace
