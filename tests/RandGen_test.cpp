// SPDX-License-Identifier: MIT
// Tests of RandGen: every draw consumes engine output, the ranges of each draw, and replaying
// a sequence from the same seed.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/RandGen.hpp"

namespace {

using kestrel::RandGen;

TEST(RandGen, SameSeedGivesTheSameSequence) {
   RandGen a(2026);
   RandGen b(2026);
   for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(a.rand(), b.rand());
      EXPECT_EQ(a.rand(17), b.rand(17));
      EXPECT_EQ(a.rand01(), b.rand01());
      EXPECT_EQ(a.randG(), b.randG());
      EXPECT_EQ(a.randBN(0.3, 10), b.randBN(0.3, 10));
   }
   EXPECT_EQ(a.getSeed(), 2026);
}

TEST(RandGen, OneValueRangesStillAdvanceTheEngine) {
   RandGen a(7);
   RandGen b(7);
   EXPECT_EQ(a.rand(1), 0u);
   EXPECT_EQ(a.rand(0), 0u);
   EXPECT_EQ(a.rand(5, 5), 5u);
   b.rand();
   b.rand();
   b.rand();
   EXPECT_EQ(a.rand(), b.rand());  // each one-value draw took one engine output
}

TEST(RandGen, DrawsStayInTheirRanges) {
   RandGen g(11);
   for (int i = 0; i < 2000; ++i) {
      EXPECT_LT(g.rand(3), 3u);
      const unsigned r = g.rand(4, 6);
      EXPECT_GE(r, 4u);
      EXPECT_LE(r, 6u);
      const double x = g.rand01();
      EXPECT_GE(x, 0.0);
      EXPECT_LT(x, 1.0);
      EXPECT_GE(g.rand(), 0);
      EXPECT_FALSE(g.randP(0.0));
      EXPECT_TRUE(g.randP(1.0));
      EXPECT_EQ(g.randB(0.5, 0), 0);
      const int b = g.randB(0.5, 4);
      EXPECT_GE(b, 0);
      EXPECT_LE(b, 4);
      EXPECT_LE(std::abs(g.randBN(0.5, 4)), 4);
   }
}

TEST(RandGen, RandBNIsTheBinomialDrawWithARandomSign) {
   RandGen a(99);
   RandGen b(99);
   bool sawNegative = false;
   for (int i = 0; i < 200; ++i) {
      const int y = b.randB(0.5, 6);
      const unsigned sign = b.rand(2);
      const int expected = sign == 1 ? -y : y;
      const int got = a.randBN(0.5, 6);
      EXPECT_EQ(got, expected);
      sawNegative = sawNegative || got < 0;
   }
   EXPECT_TRUE(sawNegative);
}

TEST(RandGen, InitializeReplaysTheSequence) {
   RandGen g(31337);
   std::vector<double> first;
   for (int i = 0; i < 20; ++i) first.push_back(g.rand01() + g.rand(1000));
   g.initialize();
   for (int i = 0; i < 20; ++i) EXPECT_EQ(g.rand01() + g.rand(1000), first[i]);
   g.setSeed(5).initialize();
   RandGen five(5);
   EXPECT_EQ(g.rand(), five.rand());
}

TEST(RandGen, GaussianDrawsHaveTheRequestedCentre) {
   RandGen g(3);
   double sum = 0;
   for (int i = 0; i < 20000; ++i) sum += g.randG(10.0, 2.0);
   EXPECT_NEAR(sum / 20000, 10.0, 0.1);
}

}  // namespace
