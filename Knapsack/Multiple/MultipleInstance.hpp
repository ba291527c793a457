// SPDX-License-Identifier: MIT
// MultipleInstance, one multiple knapsack instance: n items, each packed into at most one of m
// knapsacks of their own capacities, in 64-bit integers checked so that every sum is exact; an
// assignment of the items to the knapsacks and its totals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"  // Profit, Weight, InvalidInstance

namespace knapsack::multiple {

// The knapsack of each item, or `unpacked`.
using Assignment = std::vector<std::int64_t>;
inline constexpr std::int64_t unpacked = -1;

// n items with profits and weights of 0 or more, and m >= 1 knapsacks with capacities of 0 or
// more. Built only through the constructor, which throws InvalidInstance when the lists of
// profits and weights differ in length, there is no knapsack, a number is negative, or the
// total of the profits, of the weights or of the capacities passes the 64-bit range (so that
// every assignment's profit, loads and the capacities' sum are exact).
class MultipleInstance {
public:
   MultipleInstance() = default;
   MultipleInstance(std::vector<Profit> profits, std::vector<Weight> weights,
                    std::vector<Weight> capacities, std::string name = {});

   std::size_t size() const { return profits_.size(); }
   std::size_t knapsacks() const { return capacities_.size(); }
   Profit profit(std::size_t i) const { return profits_[i]; }
   Weight weight(std::size_t i) const { return weights_[i]; }
   Weight capacity(std::size_t k) const { return capacities_[k]; }
   const std::vector<Profit>& profits() const { return profits_; }
   const std::vector<Weight>& weights() const { return weights_; }
   const std::vector<Weight>& capacities() const { return capacities_; }
   const std::string& name() const { return name_; }
   // The sum of the capacities (exact: checked by the constructor).
   Weight totalCapacity() const { return totalCapacity_; }

private:
   std::vector<Profit> profits_;
   std::vector<Weight> weights_;
   std::vector<Weight> capacities_{0};
   std::string name_;
   Weight totalCapacity_ = 0;
};

// What an assignment packs: its profit, each knapsack's load, and whether every load is within
// its capacity.
struct Packing {
   Profit profit = 0;
   std::vector<Weight> loads;
   bool fits = true;
};

// Whether `assignment` is one of `instance`: one entry per item, each a knapsack or unpacked.
bool isAssignment(const MultipleInstance& instance, const Assignment& assignment);

// The packing of an assignment (isAssignment() must hold; asserted).
Packing packingOf(const MultipleInstance& instance, const Assignment& assignment);

}  // namespace knapsack::multiple
