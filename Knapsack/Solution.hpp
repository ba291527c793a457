// SPDX-License-Identifier: MIT
// Solution, a selection of items that carries its profit and weight totals, so that a move is
// priced in constant time; and the solution-evaluation pair the searches work on.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Kestrel/Evaluation.hpp"
#include "Knapsack/Instance.hpp"

namespace knapsack {

// Bit i set: item i is packed. `profit` and `weight` are the totals of the packed items; every
// move keeps them exact. `marker` and `mark` say which neighbourhood last moved the solution
// and when, so that a neighbourhood knows whether its lists of packed and unpacked items still
// describe it (a copy of an older state carries an older mark).
struct Solution {
   std::vector<bool> packed;
   std::int64_t profit = 0;
   std::int64_t weight = 0;
   mutable const void* marker = nullptr;  // bookkeeping of a neighbourhood, not the selection
   mutable std::uint64_t mark = 0;
};

// The selection `packed` of `instance` with its totals.
inline Solution makeSolution(const Instance& instance, std::vector<bool> packed) {
   Solution s;
   const Totals totals = totalsOf(instance, packed);
   s.packed = std::move(packed);
   s.profit = totals.profit;
   s.weight = totals.weight;
   return s;
}

using Evaluation = kestrel::Evaluation<double>;
using ESolution = std::pair<Solution, Evaluation>;

}  // namespace knapsack
