// Ranking by ratio and the core around the break item.
#include "Knapsack/Core.hpp"

#include <algorithm>
#include <numeric>

namespace knapsack {

Core makeCore(const Instance& standard, std::size_t radius) {
   const std::size_t n = standard.size();
   Core core;
   core.order.resize(n);
   std::iota(core.order.begin(), core.order.end(), 0u);
   std::stable_sort(core.order.begin(), core.order.end(), [&standard](std::uint32_t a, std::uint32_t b) {
      return higherRatio(standard, a, b);
   });
   std::int64_t load = 0;
   core.breakRank = n;
   for (std::size_t r = 0; r < n; ++r) {
      load += standard.weight(core.order[r]);
      if (load > standard.capacity()) {
         core.breakRank = r;
         break;
      }
   }
   const std::size_t pivot = std::min(core.breakRank, n == 0 ? 0 : n - 1);
   core.begin = pivot > radius ? pivot - radius : 0;
   core.end = std::min(n, pivot + radius + 1);
   core.zone.resize(n);
   for (std::size_t r = 0; r < n; ++r) {
      core.zone[core.order[r]] = r < core.begin ? Before : (r < core.end ? InCore : After);
   }
   return core;
}

}  // namespace knapsack
