// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpGenerator.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "Kestrel/Xoshiro256.hpp"

namespace knapsack::mkp {

MkpInstance generateMkp(std::size_t n, std::size_t m, double tightness, std::uint64_t seed) {
   if (n == 0 || m == 0) throw std::invalid_argument("n and m must be at least 1");
   if (!(tightness > 0 && tightness < 1)) {
      throw std::invalid_argument("the tightness must be between 0 and 1");
   }
   kestrel::Xoshiro256 random(seed);
   std::vector<std::vector<Weight>> weights(m, std::vector<Weight>(n));
   std::vector<Weight> capacities(m);
   for (std::size_t i = 0; i < m; ++i) {
      Weight total = 0;
      for (Weight& w : weights[i]) {
         w = random.rand(1001);
         total += w;
      }
      capacities[i] = static_cast<Weight>(std::floor(tightness * static_cast<double>(total)));
   }
   std::vector<Profit> profits(n);
   for (std::size_t j = 0; j < n; ++j) {
      Weight column = 0;
      for (std::size_t i = 0; i < m; ++i) column += weights[i][j];
      profits[j] = column / static_cast<Weight>(m) + random.rand(500);
   }
   return MkpInstance(std::move(profits), weights, std::move(capacities));
}

void writeOrLibrary(std::ostream& out, const MkpInstance& instance,
                    std::optional<std::int64_t> bestKnown) {
   const std::size_t n = instance.size(), m = instance.constraints();
   out << n << ' ' << m << ' ' << bestKnown.value_or(0) << '\n';
   const auto line = [&](auto value) {
      for (std::size_t j = 0; j < n; ++j) out << (j ? " " : "") << value(j);
      out << '\n';
   };
   line([&](std::size_t j) { return instance.profit(j); });
   for (std::size_t i = 0; i < m; ++i) line([&](std::size_t j) { return instance.weight(i, j); });
   for (std::size_t i = 0; i < m; ++i) out << (i ? " " : "") << instance.capacity(i);
   out << '\n';
}

}  // namespace knapsack::mkp
