// SPDX-License-Identifier: MIT
// Wide, the 128-bit integer of the solver's exact arithmetic (a product of two 64-bit values is
// exact in it), with the two operations on it that the bounds need.
#pragma once

#include <cstdint>
#include <limits>

namespace knapsack {

// A compiler extension of g++ and clang++.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

// `value` held to the 64-bit range.
inline std::int64_t clampToInt64(Wide value) {
   constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
   constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
   if (value > top) return top;
   if (value < bottom) return bottom;
   return static_cast<std::int64_t>(value);
}

// floor(a / b) for b > 0.
inline Wide floorDiv(Wide a, Wide b) {
   const Wide q = a / b;
   return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace knapsack
