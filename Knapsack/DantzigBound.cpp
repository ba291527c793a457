// The linear relaxation's optimum, its integer part computed exactly.
#include "Knapsack/DantzigBound.hpp"

#include "Knapsack/Bounds.hpp"

namespace knapsack {

DantzigBound dantzigStandard(const Instance& standard, const Core& core) {
   DantzigBound bound;
   std::int64_t room = standard.capacity();
   std::int64_t whole = 0;
   for (std::uint32_t item : core.order) {
      const std::int64_t w = standard.weight(item);
      const std::int64_t p = standard.profit(item);
      if (w > standard.capacity()) continue;  // never fits: leaving it out keeps the bound valid
      if (w <= room) {
         whole += p;
         room -= w;
         continue;
      }
      // The break item, taken in part: p * room / w, with room < w.
      const Wide product = static_cast<Wide>(p) * room;
      bound.floor = whole + static_cast<std::int64_t>(product / w);
      bound.value = static_cast<double>(whole) +
                    static_cast<double>(p) * static_cast<double>(room) / static_cast<double>(w);
      return bound;
   }
   bound.floor = whole;
   bound.value = static_cast<double>(whole);
   return bound;
}

std::optional<DantzigBound> dantzigBound(const Instance& instance) {
   return boundsOf(instance).dantzig;
}

}  // namespace knapsack
