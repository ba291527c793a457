// SPDX-License-Identifier: MIT
// Generator of reproducible instances: the classic families, the harder ones of Pisinger's
// "Where are the hard knapsack problems?" (2005), and the groups of nearly equal items of
// Jooken, Leyman and De Causmaecker's "A new class of hard problem instances for the 0-1
// knapsack problem" (2022).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"
#include "Knapsack/InstanceIo.hpp"  // writeInstance(), which writes what generate() makes

namespace knapsack {

// Coefficients are drawn from 1 to R; weights w, profits p.
enum class Family {
   Uncorrelated,                // p and w independent
   WeaklyCorrelated,            // p within R/10 of w (at least 1)
   StronglyCorrelated,          // p = w + R/10
   InverseStronglyCorrelated,   // w = p + R/10
   SubsetSum,                   // p = w
   AlmostStronglyCorrelated,    // p within R/500 of w + R/10
   UncorrelatedSimilarWeights,  // w from 100000 to 100100, p from 1 to 1000
   SpannerUncorrelated,         // spanner(2, 10) over uncorrelated items
   SpannerWeaklyCorrelated,     // spanner(2, 10) over weakly correlated items
   SpannerStronglyCorrelated,   // spanner(2, 10) over strongly correlated items
   MultipleStronglyCorrelated,  // p = w + 3R/10 when 6 divides w, else w + 2R/10
   ProfitCeiling,               // p = 3 * ceil(w / 3)
   Circle,                      // p = (2/3) * sqrt(4R^2 - (w - 2R)^2)
};

// The family's name on the command line ("uncorrelated", "spanner-strongly-correlated", ...).
std::string familyName(Family family);
std::optional<Family> familyFromName(const std::string& name);
std::vector<Family> allFamilies();

// The largest item count generate() takes (10^8 items is 1.6 GB of coefficients), and the
// largest range for n items: a coefficient is at most 1.3 R (13 R for spanner items), so n
// times 16 R within 2^62 keeps every family's sums within 64 bits.
constexpr std::size_t maxGeneratedItems = 100000000;
constexpr std::int64_t maxGeneratedRange(std::size_t n) {
   return (std::int64_t{1} << 58) / static_cast<std::int64_t>(n > 0 ? n : 1);
}

// n items of `family` with coefficients up to `range`, from `seed`: the same arguments give
// the same instance on every platform. The capacity is half the total weight, in 64 bits.
// Throws std::invalid_argument for n or a range past the limits above, or a range below 1.
Instance generate(Family family, std::size_t n, std::int64_t range, std::uint32_t seed);

// The groups family: of n items, a share `smallShare` (rounded) are small, profit and weight
// drawn independently from 1 to `smallRange`; the rest are split evenly (the first groups take
// one more when it does not divide) into groups - 1 groups, group j = 1 ... groups - 1 of items
// whose profit and weight are each floor((1/2^j + epsilon) capacity) plus an independent draw
// from 1 to smallRange. The paper's grid: n 400 to 1200, capacity 10^6, 10^8 or 10^10, groups
// 2, 6, 10 or 14, smallShare 0.1 to 0.3, epsilon 0 to 0.1, smallRange 100 to 300.
struct GroupsFamily {
   std::size_t n = 1000;
   std::int64_t capacity = 1000000;
   int groups = 2;
   double smallShare = 0.1;
   double epsilon = 0;
   std::int64_t smallRange = 100;
};

// The instance of `family` from `seed`, the same on every platform; small items first, then the
// groups in order. Throws std::invalid_argument for a count past maxGeneratedItems, groups
// below 2 or past 62, a share outside [0, 1], epsilon outside [0, 1], a capacity or small range
// below 1, or coefficients whose sum would pass 2^62.
Instance generateGroups(const GroupsFamily& family, std::uint32_t seed);

}  // namespace knapsack
