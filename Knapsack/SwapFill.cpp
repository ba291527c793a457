// SPDX-License-Identifier: MIT
#include "Knapsack/SwapFill.hpp"

#include <algorithm>
#include <cassert>
#include <optional>

namespace knapsack {

namespace {

struct Item {
   Weight weight;
   Profit profit;
   std::uint32_t index;
};

// An exchange found in a pass: `in` enters and `out` (none: an addition) leaves.
struct Exchange {
   Profit gain = 0;
   std::uint32_t in = 0;
   std::optional<std::uint32_t> out;
};

// For each packed item, and for the room alone, the most profitable unpacked item that fits
// in its place, where it gains; the best first.
std::vector<Exchange> exchangesOf(const Instance& instance, const std::vector<bool>& packed,
                                  Weight room) {
   // The unpacked items by weight (copied: sorting indices by an indirect key missed the cache
   // at 10^6 items), each with the most profitable of those up to it.
   std::vector<Item> outside;
   for (std::uint32_t j = 0; j < instance.size(); ++j) {
      if (!packed[j]) outside.push_back({instance.weight(j), instance.profit(j), j});
   }
   std::sort(outside.begin(), outside.end(),
             [](const Item& a, const Item& b) { return a.weight < b.weight; });
   for (std::size_t k = 1; k < outside.size(); ++k) {
      if (outside[k].profit < outside[k - 1].profit) {
         outside[k].profit = outside[k - 1].profit;
         outside[k].index = outside[k - 1].index;
      }
   }
   // The most profitable unpacked item within `limit`: its profit and index.
   const auto bestWithin = [&](Weight limit) -> const Item* {
      const auto end = std::upper_bound(outside.begin(), outside.end(), limit,
                                        [](Weight w, const Item& item) { return w < item.weight; });
      return end == outside.begin() ? nullptr : &*(end - 1);
   };
   std::vector<Exchange> found;
   if (const Item* j = bestWithin(room); j && j->profit > 0) {
      found.push_back({j->profit, j->index, std::nullopt});
   }
   for (std::uint32_t i = 0; i < instance.size(); ++i) {
      if (!packed[i]) continue;
      const Item* j = bestWithin(instance.weight(i) + room);
      if (j && j->profit > instance.profit(i)) {
         found.push_back({j->profit - instance.profit(i), j->index, i});
      }
   }
   std::sort(found.begin(), found.end(),
             [](const Exchange& a, const Exchange& b) { return a.gain > b.gain; });
   return found;
}

}  // namespace

SwapFillStep improveBySwaps(const Instance& instance, std::vector<bool>& packed,
                            const std::function<bool()>& stop) {
   Weight weight = totalsOf(instance, packed).weight;
   assert(weight <= instance.capacity());
   SwapFillStep step;
   std::vector<bool> moved;
   while (!(stop && stop())) {
      const std::vector<Exchange> found =
          exchangesOf(instance, packed, instance.capacity() - weight);
      // The best of them, then each that still fits and moves no item moved already.
      moved.assign(instance.size(), false);
      std::uint64_t applied = 0;
      for (const Exchange& e : found) {
         if (moved[e.in] || (e.out && moved[*e.out])) continue;
         const Weight change = instance.weight(e.in) - (e.out ? instance.weight(*e.out) : 0);
         if (weight + change > instance.capacity()) continue;
         weight += change;
         packed[e.in] = moved[e.in] = true;
         if (e.out) {
            packed[*e.out] = false;
            moved[*e.out] = true;
         }
         ++applied;
      }
      if (applied == 0) break;
      step.exchanges += applied;
   }
   return step;
}

}  // namespace knapsack
