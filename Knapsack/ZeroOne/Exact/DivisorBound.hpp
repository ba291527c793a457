// SPDX-License-Identifier: MIT
// The upper bound from a unit that the weights nearly share. With a unit d, item i weighs
// m_i d + r_i (m_i = floor(w_i / d), 0 <= r_i < d) and has profit m_i d + q_i. A selection of
// M = sum m_i units fits only when M <= floor(C / d) and its remainders sum to at most
// C - M d; its profit is M d + sum q_i. For each M the remainders' constraint is relaxed with a
// multiplier l >= 0: no selection of M units has more than M d + max{sum (q_i - l r_i) :
// sum m_i = M} + l (C - M d), and the maximum over exactly M units is a dynamic program over
// M. The bound is the largest over M of the least over the multipliers (0, then powers of two
// up to about d). Where the items' weights are near multiples of a unit (the groups family of
// Jooken, Leyman and De Causmaecker, 2022, with no offset or a small one: group j weighs
// about C / 2^j), a selection of floor(C / d) units cannot fit its remainders, and the bound
// sees the unit of room that every selection leaves, which Dantzig's bound and the classes'
// fill with fractions.
// Every sum is exact, in 128 bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "Knapsack/Wide.hpp"

namespace knapsack {

struct DivisorBound {
   std::int64_t value = 0;  // no selection that fits has more profit
   // A selection that fits (of the items given), when the one found for the units of the bound
   // does: those units' most profitable choice with every lighter item; empty otherwise.
   std::vector<bool> selection;
   std::int64_t selectionProfit = 0;
};

// The bound for one unit `unit` (1 <= unit <= capacity), of items with positive profits and
// weights at most the capacity whose totals fit in 64 bits. None when the units' table would
// pass `maxCells` cells (items times floor(C / d) + 1, for each multiplier), or when `stop`
// (may be empty, asked after each multiplier) cut it.
inline std::optional<DivisorBound> divisorBound(const std::vector<std::int64_t>& profits,
                                                const std::vector<std::int64_t>& weights,
                                                std::int64_t capacity, std::int64_t unit,
                                                std::uint64_t maxCells,
                                                const std::function<bool()>& stop = {}) {
   if (unit < 1 || capacity < unit) return std::nullopt;
   const auto units = static_cast<std::size_t>(capacity / unit);
   // The multipliers: 0, then 1, 2, 4, ... until one costs a remainder of 1 a whole unit.
   std::vector<Wide> multipliers{0};
   for (Wide l = 1; l <= 2 * static_cast<Wide>(unit); l *= 2) multipliers.push_back(l);
   const std::size_t n = profits.size();
   const Wide cells = static_cast<Wide>(n) * (units + 1) * multipliers.size();
   if (cells > static_cast<Wide>(maxCells)) return std::nullopt;
   const Wide none = std::numeric_limits<Wide>::min() / 4;  // no selection of exactly M units
   // least[M]: the least over the multipliers so far of the bound for M units.
   std::vector<Wide> least(units + 1, std::numeric_limits<Wide>::max());
   std::vector<Wide> best(units + 1);
   // Without a multiplier, which items the best choice of M units took last (item i's row).
   std::vector<bool> took(n * (units + 1), false);
   for (const Wide l : multipliers) {
      if (stop && stop()) return std::nullopt;
      std::fill(best.begin(), best.end(), none);
      best[0] = 0;
      Wide lightGain = 0;  // items lighter than the unit take no unit: taken when they gain
      for (std::size_t i = 0; i < n; ++i) {
         const std::int64_t m = weights[i] / unit;
         const std::int64_t r = weights[i] - m * unit;
         const Wide gain = static_cast<Wide>(profits[i]) - static_cast<Wide>(m) * unit - l * r;
         if (m == 0) {
            lightGain += std::max<Wide>(gain, 0);
            continue;
         }
         const auto step = static_cast<std::size_t>(m);
         for (std::size_t M = units; M >= step; --M) {
            if (best[M - step] != none && best[M - step] + gain > best[M]) {
               best[M] = best[M - step] + gain;
               if (l == 0) took[i * (units + 1) + M] = true;
            }
         }
      }
      for (std::size_t M = 0; M <= units; ++M) {
         if (best[M] == none) continue;
         const Wide room = static_cast<Wide>(capacity) - static_cast<Wide>(M) * unit;
         least[M] =
             std::min(least[M], static_cast<Wide>(M) * unit + best[M] + lightGain + l * room);
      }
   }
   std::size_t top = 0;
   for (std::size_t M = 1; M <= units; ++M) {
      if (least[M] != std::numeric_limits<Wide>::max() && least[M] > least[top]) top = M;
   }
   DivisorBound bound;
   bound.value = clampToInt64(least[top]);
   // The choice of `top` units without a multiplier, traced back, and every lighter item.
   std::vector<bool> x(n, false);
   std::size_t M = top;
   for (std::size_t i = n; i-- > 0;) {
      const std::int64_t m = weights[i] / unit;
      if (m == 0) {
         x[i] = true;
      } else if (M > 0 && took[i * (units + 1) + M]) {
         x[i] = true;
         M -= static_cast<std::size_t>(m);
      }
   }
   Wide weight = 0, profit = 0;
   for (std::size_t i = 0; i < n; ++i) {
      if (x[i]) {
         weight += weights[i];
         profit += profits[i];
      }
   }
   if (M == 0 && weight <= capacity) {
      bound.selection = std::move(x);
      bound.selectionProfit = static_cast<std::int64_t>(profit);
   }
   return bound;
}

// Whether the weights are near multiples of `unit`: the heaviest is of four units or more, and
// of the items of one unit or more, three in four are within a sixteenth of a unit above a
// multiple. Elsewhere (weights spread evenly, as in Pisinger's classes) the bound is no better
// than Dantzig's, and its table costs as much as the states (multiple strongly correlated
// items, 10^4 of them at R = 1000: 66 ms against 25 without it; almost strongly correlated
// ones, where the heaviest class is its own unit, 14 against 9).
inline bool nearMultiples(const std::vector<std::int64_t>& sortedWeights, std::int64_t unit) {
   if (sortedWeights.empty() || sortedWeights.back() / unit < 4) return false;
   std::size_t heavy = 0, near = 0;
   for (const std::int64_t w : sortedWeights) {
      if (w < unit) continue;
      ++heavy;
      near += w % unit <= unit / 16;
   }
   return heavy > 0 && 4 * near >= 3 * heavy;
}

// Units to try, the lightest first: of the classes of nearly equal weights (within a 64th of
// the lightest, at least two items) of which at most `maxUnits` fit, the lightest weight, that
// less the class's spread (so that the items of a multiple of it keep their count), and the
// difference of the lightest weights of two neighbouring classes less the lighter one's spread
// (a unit the weights share past an offset that every item has), and before them the class's
// lightest weight refined by the heavier classes' (a unit a little above the true one puts
// the heaviest items just below a multiple); only units of which the weights are near
// multiples. At most `count` of them.
inline std::vector<std::int64_t> divisorUnits(std::vector<std::int64_t> weights,
                                              std::int64_t capacity, std::int64_t maxUnits,
                                              std::size_t count) {
   std::sort(weights.begin(), weights.end());
   std::vector<std::int64_t> units;
   const auto add = [&](std::int64_t d) {
      if (d >= 1 && d <= capacity && capacity / d <= maxUnits && units.size() < count &&
          std::find(units.begin(), units.end(), d) == units.end() && nearMultiples(weights, d)) {
         units.push_back(d);
      }
   };
   // The classes' lightest weights, lightest first.
   std::vector<std::int64_t> lightests;
   for (std::size_t first = 0; first < weights.size();) {
      std::size_t end = first;
      while (end < weights.size() && weights[first] + weights[first] / 64 >= weights[end]) ++end;
      lightests.push_back(weights[first]);
      first = end;
   }
   // From class k's lightest weight, the unit refined class by class up to the heaviest: each
   // class's weight over its multiple of the unit so far (rounded down), where a class is at
   // most a few units heavier than the last, so that the multiple is told right, and the unit
   // is known to a draw over the multiple.
   const auto refined = [&lightests](std::size_t k) {
      std::int64_t unit = lightests[k];
      for (std::size_t j = k + 1; j < lightests.size(); ++j) {
         const std::int64_t multiple = (lightests[j] + unit / 2) / unit;
         if (multiple >= 1) unit = lightests[j] / multiple;
      }
      return unit;
   };
   std::size_t k = 0;
   for (std::size_t first = 0; first < weights.size();) {
      const std::int64_t lightest = weights[first];
      std::size_t end = first;
      while (end < weights.size() && lightest + lightest / 64 >= weights[end]) ++end;
      const std::int64_t spread = weights[end - 1] - lightest;
      if (end - first > 1) {
         add(refined(k));
         add(lightest);
         add(lightest - spread);
         if (end < weights.size()) add(weights[end] - weights[end - 1]);
      }
      first = end;
      ++k;
   }
   return units;
}

}  // namespace knapsack
