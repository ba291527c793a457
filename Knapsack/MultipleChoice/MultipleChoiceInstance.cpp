// SPDX-License-Identifier: MIT
#include "Knapsack/MultipleChoice/MultipleChoiceInstance.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace knapsack::multiplechoice {

namespace {

// |value| for any int64 (INT64_MIN's magnitude is past every limit anyway).
std::uint64_t magnitude(std::int64_t value) {
   // The subtraction is done unsigned because negating INT64_MIN as a signed value would overflow;
   // here it gives 2^63.
   return value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                    : static_cast<std::uint64_t>(value);
}

}  // namespace

// Checks run before the steps that rely on them: lengths, then class numbers, then the grouping by
// class, then the sums. A broken rule throws InvalidInstance, so no instance exists that fails
// one.
MultipleChoiceInstance::MultipleChoiceInstance(std::vector<Profit> profits,
                                               std::vector<Weight> weights,
                                               const std::vector<std::int64_t>& classes,
                                               Weight capacity, std::string name)
    : profits_(std::move(profits)),
      weights_(std::move(weights)),
      capacity_(capacity),
      name_(std::move(name)) {
   // Read from the members, since the parameters have been moved from by now.
   const std::size_t n = profits_.size();
   if (weights_.size() != n || classes.size() != n) {
      throw InvalidInstance(
          "the profits, weights and classes differ in length: " + std::to_string(n) + ", " +
          std::to_string(weights_.size()) + " and " + std::to_string(classes.size()));
   }
   // Starting at -1 makes an empty item list give a count of 0 classes, and the loops below then
   // do nothing.
   std::int64_t top = -1;
   for (std::size_t i = 0; i < n; ++i) {
      if (classes[i] < 0) {
         throw InvalidInstance("item " + std::to_string(i) +
                               "'s class is negative: " + std::to_string(classes[i]));
      }
      top = std::max(top, classes[i]);
   }
   // Every class holds an item, so there are at most n of them.
   if (top >= static_cast<std::int64_t>(n)) {
      throw InvalidInstance("class " + std::to_string(top) + " is past the " + std::to_string(n) +
                            " items: classes are numbered from 0, each " + "with an item");
   }
   // At most n by the check above, so a huge class number is refused before it could size an
   // allocation.
   const auto count = static_cast<std::size_t>(top + 1);
   members_.assign(count, {});
   classOf_.resize(n);
   indexInClass_.resize(n);
   // Items are visited by increasing index, so each class keeps them in the order given. The place
   // is the class's size before the item is added: classes 1, 0, 1 give members {1} and {0, 2},
   // and places 0, 0, 1.
   for (std::size_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(classes[i]);
      classOf_[i] = k;
      indexInClass_[i] = members_[k].size();
      members_[k].push_back(i);
   }
   std::uint64_t profitSum = 0, weightSum = 0;
   for (std::size_t k = 0; k < count; ++k) {
      // The bound on `top` still lets gaps through: classes 0, 2, 2 pass it with class 1 empty.
      if (members_[k].empty()) {
         throw InvalidInstance("class " + std::to_string(k) +
                               " has no item: every class from 0 to " + std::to_string(top) +
                               " needs one");
      }
      // A choice takes one item a class, so summing each class's largest magnitude bounds the
      // totals of every choice, whatever the signs.
      std::uint64_t profitTop = 0, weightTop = 0;
      for (std::size_t i : members_[k]) {
         profitTop = std::max(profitTop, magnitude(profits_[i]));
         weightTop = std::max(weightTop, magnitude(weights_[i]));
      }
      // Each term is checked before it is added, so the sums never wrap.
      const auto limit = static_cast<std::uint64_t>(maxSum);
      if (profitTop > limit - profitSum) {
         throw InvalidInstance("the classes' largest profits (in magnitude) sum past 2^61");
      }
      if (weightTop > limit - weightSum) {
         throw InvalidInstance("the classes' largest weights (in magnitude) sum past 2^61");
      }
      profitSum += profitTop;
      weightSum += weightTop;
   }
   // With weights summing to 2^61 at most, capacity less weight stays within 2^62 + 2^61, inside
   // 64 bits.
   if (magnitude(capacity_) > static_cast<std::uint64_t>(maxSum) * 2) {
      throw InvalidInstance("the capacity is past 2^62 in magnitude: " + std::to_string(capacity_));
   }
}

// An entry is a place within its class, not an item's index in the instance. With no class, only
// the empty choice passes.
bool isChoice(const MultipleChoiceInstance& instance, const Choice& choice) {
   if (choice.size() != instance.classCount()) return false;
   for (std::size_t k = 0; k < choice.size(); ++k) {
      if (choice[k] >= instance.members(k).size()) return false;
   }
   return true;
}

Totals totalsOf(const MultipleChoiceInstance& instance, const Choice& choice) {
   // The caller must pass a valid choice: the assertion is gone when NDEBUG is defined.
   assert(isChoice(instance, choice));
   Totals totals;
   for (std::size_t k = 0; k < choice.size(); ++k) {
      const std::size_t i = instance.item(k, choice[k]);
      totals.profit += instance.profit(i);
      totals.weight += instance.weight(i);
   }
   return totals;
}

}  // namespace knapsack::multiplechoice
