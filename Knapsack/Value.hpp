// SPDX-License-Identifier: MIT
// The value of a selection: its profit minus 1000000 per unit of weight over the capacity.
#pragma once

#include <cstdint>
#include <limits>

namespace knapsack {

// What each unit of weight over the capacity costs in the value.
constexpr std::int64_t penaltyPerUnit = 1000000;

// profit - 1000000 * max(0, weight - capacity), rounded once to double: computed in 64 bits
// while the penalty fits in half the range and the difference fits in the range, taken in
// double beyond (where no integer type holds it). The arguments must come from an instance
// whose sums are exact (see Instance), so weight - capacity is exact.
inline double selectionValue(std::int64_t profit, std::int64_t weight, std::int64_t capacity) {
   if (weight <= capacity) return static_cast<double>(profit);
   constexpr std::int64_t exactExcess =
       std::numeric_limits<std::int64_t>::max() / 2 / penaltyPerUnit;
   const std::int64_t excess = weight - capacity;
   std::int64_t value = 0;
   if (excess <= exactExcess && !__builtin_sub_overflow(profit, penaltyPerUnit * excess, &value)) {
      return static_cast<double>(value);
   }
   return static_cast<double>(profit) -
          static_cast<double>(penaltyPerUnit) * static_cast<double>(excess);
}

}  // namespace knapsack
