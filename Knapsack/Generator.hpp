// Generator of reproducible instances: the classic families and the harder ones of Pisinger's
// "Where are the hard knapsack problems?" (2005).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"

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

// n items of `family` with coefficients up to `range`, from `seed`: the same arguments give
// the same instance on every platform. The capacity is half the total weight, in 64 bits.
Instance generate(Family family, std::size_t n, std::int64_t range, std::uint32_t seed);

// Writes the instance in the program's layout: n, the capacity, the profits, the weights.
void writeInstance(std::ostream& out, const Instance& instance);

}  // namespace knapsack
