// SPDX-License-Identifier: MIT
// The multidimensional knapsack's optimum by trying every selection, for the tests and the
// fuzzer to check the solver against.
#pragma once

#include <cstdint>
#include <vector>

#include "Knapsack/Multidimensional/MkpInstance.hpp"

namespace testsupport {

// The most profit of a selection that fits (the empty one always does). At most 30 items.
inline std::int64_t bruteMkpOptimum(const knapsack::mkp::MkpInstance& instance) {
   std::int64_t best = 0;
   const std::size_t n = instance.size();
   for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << n); ++mask) {
      std::vector<bool> chosen(n);
      std::int64_t profit = 0;
      for (std::size_t j = 0; j < n; ++j) {
         chosen[j] = (mask >> j) & 1;
         if (chosen[j]) profit += instance.profit(j);
      }
      if (profit > best &&
          knapsack::mkp::fits(instance, knapsack::mkp::loadsOf(instance, chosen))) {
         best = profit;
      }
   }
   return best;
}

}  // namespace testsupport
