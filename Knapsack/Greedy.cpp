// The greedy selection with its fill pass.
#include "Knapsack/Greedy.hpp"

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
   const StandardForm form(instance);
   if (form.reduced().capacity() < 0) return std::nullopt;
   const Core core = makeCore(form.reduced(), 0);
   return form.expand(greedyStandard(form.reduced(), core));
}

}  // namespace knapsack
