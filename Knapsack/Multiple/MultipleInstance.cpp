// SPDX-License-Identifier: MIT
#include "Knapsack/Multiple/MultipleInstance.hpp"

#include <cassert>
#include <limits>

namespace knapsack::multiple {

namespace {

// The sum of `values`, each checked to be 0 or more, within 64 bits; `what` names them.
std::int64_t checkedSum(const std::vector<std::int64_t>& values, const char* what,
                        const char* plural) {
   std::int64_t total = 0;
   for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] < 0) {
         throw InvalidInstance(std::string(what) + " " + std::to_string(i) + " is negative (" +
                               std::to_string(values[i]) +
                               "): the multiple knapsack takes numbers of 0 or more");
      }
      // Compares with the room left instead of adding first, since signed overflow is undefined.
      // The subtraction cannot overflow, because the negative check above keeps total at 0 or
      // more. With total 5 below the maximum, a value of 5 passes and 6 throws.
      if (values[i] > std::numeric_limits<std::int64_t>::max() - total) {
         throw InvalidInstance(std::string("the ") + plural + " sum past the 64-bit range, from " +
                               what + " " + std::to_string(i));
      }
      total += values[i];
   }
   return total;
}

}  // namespace

MultipleInstance::MultipleInstance(std::vector<Profit> profits, std::vector<Weight> weights,
                                   std::vector<Weight> capacities, std::string name)
    : profits_(std::move(profits)),
      weights_(std::move(weights)),
      capacities_(std::move(capacities)),
      name_(std::move(name)) {
   // Reads the members, since the parameters have been moved from by now.
   if (profits_.size() != weights_.size()) {
      throw InvalidInstance("the items have " + std::to_string(profits_.size()) + " profits but " +
                            std::to_string(weights_.size()) + " weights");
   }
   if (capacities_.empty()) throw InvalidInstance("a multiple knapsack needs one knapsack or more");
   if (profits_.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw InvalidInstance("the items are more than 2^32 - 1");
   }
   // Called for their throws alone, the sums being dropped; they let packingOf() add up any subset
   // of the items without overflow checks.
   checkedSum(profits_, "profit", "profits");
   checkedSum(weights_, "weight", "weights");
   totalCapacity_ = checkedSum(capacities_, "capacity", "capacities");
}

// Checks the form only, not the capacities: with m = 3 the entries -1, 0, 1 and 2 pass, while -2
// and 3 fail. An overfull knapsack is for packingOf() to report.
bool isAssignment(const MultipleInstance& instance, const Assignment& assignment) {
   if (assignment.size() != instance.size()) return false;
   const auto m = static_cast<std::int64_t>(instance.knapsacks());
   for (std::int64_t k : assignment) {
      if (k != unpacked && (k < 0 || k >= m)) return false;
   }
   return true;
}

Packing packingOf(const MultipleInstance& instance, const Assignment& assignment) {
   // Gone when NDEBUG is defined, so callers must ensure it themselves: the entries index loads
   // unchecked below.
   assert(isAssignment(instance, assignment));
   Packing packing;
   packing.loads.assign(instance.knapsacks(), 0);
   for (std::size_t i = 0; i < assignment.size(); ++i) {
      if (assignment[i] == unpacked) continue;
      packing.profit += instance.profit(i);
      packing.loads[static_cast<std::size_t>(assignment[i])] += instance.weight(i);
   }
   // An overfull knapsack clears the flag but leaves the profit and loads as summed. Weights 6, 4,
   // 6 assigned 0, 0, 1 under capacities 10 and 5 give loads 10 and 6: the first fits exactly, the
   // second does not.
   for (std::size_t k = 0; k < instance.knapsacks(); ++k) {
      if (packing.loads[k] > instance.capacity(k)) packing.fits = false;
   }
   return packing;
}

}  // namespace knapsack::multiple
