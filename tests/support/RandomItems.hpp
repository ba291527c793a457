// SPDX-License-Identifier: MIT
// Random knapsack items for the tests: profits and weights drawn alike from a range, with the
// weight totals a capacity is chosen from.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

struct RandomItems {
   std::vector<std::int64_t> profits, weights;
   std::int64_t positiveWeight = 0;   // the total of the positive weights
   std::int64_t weightMagnitude = 0;  // the total of the weights' magnitudes
};

// n items, each profit and weight drawn from [lo, hi] and multiplied by `scale`.
template <class Generator>
RandomItems randomItems(Generator& gen, std::size_t n, std::int64_t lo, std::int64_t hi,
                        std::int64_t scale) {
   std::uniform_int_distribution<std::int64_t> draw(lo, hi);
   RandomItems items;
   for (std::size_t i = 0; i < n; ++i) {
      items.profits.push_back(draw(gen) * scale);
      const std::int64_t w = draw(gen) * scale;
      items.weights.push_back(w);
      items.positiveWeight += w > 0 ? w : 0;
      items.weightMagnitude += w < 0 ? -w : w;
   }
   return items;
}

}  // namespace testsupport
