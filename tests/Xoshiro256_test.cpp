// SPDX-License-Identifier: MIT
// Tests of Xoshiro256: the published outputs of xoshiro256** and splitmix64, replay from a seed,
// uniform integer draws (chi-square) and reals in [0, 1).
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Xoshiro256.hpp"

namespace {

using kestrel::Xoshiro256;

TEST(Xoshiro256, GivesThePublishedOutputs) {
   // xoshiro256** from the state {1, 2, 3, 4}.
   Xoshiro256 g({1, 2, 3, 4});
   for (std::uint64_t expected :
        {11520ull, 0ull, 1509978240ull, 1215971899390074240ull, 1216172134540287360ull}) {
      EXPECT_EQ(g(), expected);
   }
   // Seed 0 starts from the first four outputs of splitmix64 from 0.
   Xoshiro256 seeded(0);
   Xoshiro256 stated({0xe220a8397b1dcdafull, 0x6e789e6aa1b965f4ull, 0x06c45d188009454full,
                      0xf88bb8a8724c81ecull});
   for (int i = 0; i < 10; ++i) EXPECT_EQ(seeded(), stated());
}

TEST(Xoshiro256, TheSameSeedReplaysAndOthersDiffer) {
   Xoshiro256 a(2026), b(2026), c(2027);
   int same = 0;
   for (int i = 0; i < 100; ++i) {
      const std::uint64_t x = a();
      EXPECT_EQ(x, b());
      same += x == c();
   }
   EXPECT_EQ(same, 0);
   // A UniformRandomBitGenerator: the standard distributions take it.
   std::uniform_int_distribution<int> die(1, 6);
   const int roll = die(a);
   EXPECT_TRUE(roll >= 1 && roll <= 6);
}

// 60000 draws on 0..k-1 for a few k, one an odd size that the multiply-shift cannot split
// evenly: the chi-square statistic stays below the 0.999 quantile of its distribution.
TEST(Xoshiro256, IntegerDrawsAreUniform) {
   struct Case {
      unsigned k;
      double quantile999;  // of chi-square with k - 1 degrees of freedom
   };
   Xoshiro256 g(7);
   for (const Case c : {Case{2, 10.83}, Case{7, 22.46}, Case{10, 27.88}, Case{101, 149.4}}) {
      std::vector<int> counts(c.k, 0);
      const int draws = 60000;
      for (int i = 0; i < draws; ++i) {
         const unsigned x = g.rand(c.k);
         ASSERT_LT(x, c.k);
         ++counts[x];
      }
      const double expected = static_cast<double>(draws) / c.k;
      double chi2 = 0;
      for (int count : counts) chi2 += (count - expected) * (count - expected) / expected;
      EXPECT_LT(chi2, c.quantile999) << c.k;
   }
   EXPECT_EQ(g.rand(0), 0u);
   EXPECT_EQ(g.rand(1), 0u);
}

TEST(Xoshiro256, RealsFallInTheUnitIntervalWithTheirMeanAtAHalf) {
   Xoshiro256 g(11);
   double sum = 0;
   const int draws = 100000;
   for (int i = 0; i < draws; ++i) {
      const double x = g.rand01();
      ASSERT_GE(x, 0.0);
      ASSERT_LT(x, 1.0);
      sum += x;
   }
   EXPECT_NEAR(sum / draws, 0.5, 0.005);               // the standard error is 0.0009
   EXPECT_EQ(Xoshiro256({0, 0, 0, 1}).rand01(), 0.0);  // its first output is 0
}

}  // namespace
