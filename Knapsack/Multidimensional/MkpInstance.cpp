// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpInstance.hpp"

#include <limits>
#include <string>
#include <utility>

namespace knapsack::mkp {

namespace {

// Adds `value` to `total`, refusing a negative value or a sum past the 64-bit range.
void addChecked(std::int64_t& total, std::int64_t value, const std::string& what) {
   if (value < 0) throw InvalidInstance(what + " is negative: " + std::to_string(value));
   // Compares with the room left rather than adding first, as the addition itself could overflow.
   // `total` is never negative here, so the subtraction cannot.
   if (value > std::numeric_limits<std::int64_t>::max() - total) {
      throw InvalidInstance("the sum of the " + what + "s does not fit in 64 bits");
   }
   total += value;
}

}  // namespace

MkpInstance::MkpInstance(std::vector<Profit> profits,
                         const std::vector<std::vector<Weight>>& weights,
                         std::vector<Weight> capacities)
    : profits_(std::move(profits)), capacities_(std::move(capacities)) {
   const std::size_t n = profits_.size(), m = capacities_.size();
   // Must come before the loop below, which indexes `weights` by constraint up to m.
   if (weights.size() != m) {
      throw InvalidInstance(std::to_string(weights.size()) + " rows of weights for " +
                            std::to_string(m) + " capacities");
   }
   // Only the constraints must exist: an instance of no items passes, provided that its rows are
   // empty too.
   if (m == 0) throw InvalidInstance("an instance needs at least one constraint");
   std::int64_t totalProfit = 0;
   for (Profit p : profits_) addChecked(totalProfit, p, "profit");
   weights_.resize(n * m);
   for (std::size_t i = 0; i < m; ++i) {
      if (weights[i].size() != n) {
         throw InvalidInstance("constraint " + std::to_string(i + 1) + " has " +
                               std::to_string(weights[i].size()) + " weights for " +
                               std::to_string(n) + " items");
      }
      // Sums the whole row, as if every item were packed. No selection can load the constraint
      // more, so later sums over selections need no check of their own.
      std::int64_t load = 0;
      for (Weight w : weights[i]) addChecked(load, w, "weight");
      if (capacities_[i] < 0) {
         throw InvalidInstance("capacity " + std::to_string(i + 1) +
                               " is negative: " + std::to_string(capacities_[i]));
      }
      // Transposes the rows into item order: with m = 2, item 3's weight in constraint 1 lands at
      // 3 * 2 + 1 = 7, where weight() and column() look for it.
      for (std::size_t j = 0; j < n; ++j) weights_[j * m + i] = weights[i][j];
   }
}

// `selection` must have an entry for every item; the additions cannot overflow, by the
// constructor's check of each row.
std::vector<Weight> loadsOf(const MkpInstance& instance, const std::vector<bool>& selection) {
   std::vector<Weight> loads(instance.constraints(), 0);
   for (std::size_t j = 0; j < instance.size(); ++j) {
      if (!selection[j]) continue;
      const Weight* w = instance.column(j);
      for (std::size_t i = 0; i < loads.size(); ++i) loads[i] += w[i];
   }
   return loads;
}

// A load equal to its capacity still fits. `loads` needs one entry per constraint, as loadsOf()
// gives.
bool fits(const MkpInstance& instance, const std::vector<Weight>& loads) {
   for (std::size_t i = 0; i < instance.constraints(); ++i) {
      if (loads[i] > instance.capacity(i)) return false;
   }
   return true;
}

}  // namespace knapsack::mkp
