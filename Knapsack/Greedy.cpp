// The greedy selection with its fill pass.
#include "Knapsack/Greedy.hpp"

#include "Knapsack/Bounds.hpp"

namespace knapsack {

std::vector<bool> greedyStandard(const Instance& standard, const Core& core) {
   std::vector<bool> packed(standard.size(), false);
   std::int64_t room = standard.capacity();
   for (std::uint32_t item : core.order) {
      if (standard.weight(item) <= room) {
         packed[item] = true;
         room -= standard.weight(item);
      }
   }
   return packed;
}

std::optional<std::vector<bool>> greedySelection(const Instance& instance) {
   return boundsOf(instance).greedy;
}

}  // namespace knapsack
