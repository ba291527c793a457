// SPDX-License-Identifier: MIT
// The window's sub-instance, solved exactly and spliced back.
#include "Knapsack/WindowExact.hpp"

#include <algorithm>

#include "Knapsack/DynamicProgramming.hpp"

namespace knapsack {

bool improveWindow(const Instance& standard, const Core& core, std::vector<bool>& selection,
                   std::size_t radius, std::uint64_t maxBits, const std::function<bool()>& stop) {
   const std::size_t n = standard.size();
   if (n == 0) return false;
   const std::size_t pivot = std::min(core.breakRank, n - 1);
   const Totals totals = totalsOf(standard, selection);
   for (std::size_t r = radius; r >= 8; r /= 2) {
      // Within the sorted band, where ranks are known.
      const std::size_t begin = std::max(core.sortedBegin, pivot > r ? pivot - r : 0);
      const std::size_t end = std::min(core.sortedEnd, pivot + r + 1);
      std::vector<std::int64_t> profits, weights;
      std::int64_t windowProfit = 0, windowWeight = 0;
      for (std::size_t rank = begin; rank < end; ++rank) {
         const std::uint32_t item = core.order[rank];
         profits.push_back(standard.profit(item));
         weights.push_back(standard.weight(item));
         if (selection[item]) {
            windowProfit += standard.profit(item);
            windowWeight += standard.weight(item);
         }
      }
      const std::int64_t room = standard.capacity() - (totals.weight - windowWeight);
      if (room < 0) return false;  // the items outside already overflow
      DynamicProgrammingLimits limits;
      limits.maxChoiceBits = maxBits;
      const ExactResult exact =
          solveExactly(Instance(std::move(profits), std::move(weights), room), limits, stop);
      if (exact.status == ExactResult::Status::TooLarge) continue;
      if (exact.status != ExactResult::Status::Solved) return false;
      const bool fits = totals.weight <= standard.capacity();
      if (fits && exact.profit <= windowProfit) return false;
      for (std::size_t rank = begin; rank < end; ++rank) {
         selection[core.order[rank]] = exact.selection[rank - begin];
      }
      return true;
   }
   return false;
}

}  // namespace knapsack
