// SPDX-License-Identifier: MIT
// MkpInstance, one multidimensional knapsack instance: n items, each with a profit and a weight
// in each of m constraints, and a capacity per constraint, in 64-bit integers checked so that
// every sum is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"

namespace knapsack::mkp {

// Profits, weights and capacities are non-negative. Built only through the constructor, which
// refuses (InvalidInstance) an instance whose rows disagree in length, that holds a negative
// number, or whose total profit or total weight in some constraint 64 bits cannot hold: the
// profit and the loads of every selection are then exact. Weights are kept item by item (item
// j's m weights contiguous), as a move reads them.
class MkpInstance {
public:
   MkpInstance() = default;
   // weights[i][j]: item j's weight in constraint i; one capacity per constraint.
   MkpInstance(std::vector<Profit> profits, const std::vector<std::vector<Weight>>& weights,
               std::vector<Weight> capacities);

   std::size_t size() const { return profits_.size(); }
   std::size_t constraints() const { return capacities_.size(); }
   Profit profit(std::size_t j) const { return profits_[j]; }
   Weight weight(std::size_t i, std::size_t j) const { return weights_[j * constraints() + i]; }
   Weight capacity(std::size_t i) const { return capacities_[i]; }
   const std::vector<Profit>& profits() const { return profits_; }
   const std::vector<Weight>& capacities() const { return capacities_; }
   // Item j's weights, one per constraint.
   const Weight* column(std::size_t j) const { return weights_.data() + j * constraints(); }

private:
   std::vector<Profit> profits_;
   std::vector<Weight> weights_;  // n columns of m
   std::vector<Weight> capacities_;
};

// An instance as a file gives it, with its name and the best known value the file lists.
struct LoadedMkp {
   std::string name;
   MkpInstance instance;
   std::optional<std::int64_t> bestKnown;  // none when the file says 0 (unknown)
};

// The loads of a selection, one per constraint, and whether each stays within its capacity.
std::vector<Weight> loadsOf(const MkpInstance& instance, const std::vector<bool>& selection);
bool fits(const MkpInstance& instance, const std::vector<Weight>& loads);

}  // namespace knapsack::mkp
