// SPDX-License-Identifier: MIT
// MultipleChoiceInstance, one multiple-choice knapsack instance: items in classes, exactly one
// item of each class to be chosen, one capacity; checked so that every sum of a choice is exact
// in 64 bits. A choice names each class's item by its index within the class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"  // Profit, Weight, Totals, InvalidInstance

namespace knapsack::multiplechoice {

// The item of each class, by its index within the class (the order of the class's items in the
// instance).
using Choice = std::vector<std::size_t>;

// n items, each with a profit, a weight (both of any sign) and a class; the classes are numbered
// 0 to K - 1, each holding at least one item, in any order of the items. Built only through the
// constructor, which throws InvalidInstance when the lists differ in length, a class is negative
// or left without an item, or the values are too large: the classes' largest |profit| must sum
// to at most 2^61, their largest |weight| likewise, and |capacity| be at most 2^62, so that every
// choice's totals, and the exact solver's products of two of them, are exact in 64 and 128 bits.
class MultipleChoiceInstance {
public:
   static constexpr std::int64_t maxSum = std::int64_t{1} << 61;

   MultipleChoiceInstance() = default;
   MultipleChoiceInstance(std::vector<Profit> profits, std::vector<Weight> weights,
                          const std::vector<std::int64_t>& classes, Weight capacity,
                          std::string name = "");

   std::size_t size() const { return profits_.size(); }
   std::size_t classCount() const { return members_.size(); }
   Profit profit(std::size_t i) const { return profits_[i]; }
   Weight weight(std::size_t i) const { return weights_[i]; }
   // The class of item i, and its index within the class.
   std::size_t classOf(std::size_t i) const { return classOf_[i]; }
   std::size_t indexInClass(std::size_t i) const { return indexInClass_[i]; }
   // The items of class k (global indices, in the instance's order).
   const std::vector<std::size_t>& members(std::size_t k) const { return members_[k]; }
   Weight capacity() const { return capacity_; }
   const std::string& name() const { return name_; }
   const std::vector<Profit>& profits() const { return profits_; }
   const std::vector<Weight>& weights() const { return weights_; }

   // The class of every item, as the constructor takes them (what Python's `classes=` gives).
   std::vector<std::int64_t> classes() const {
      return std::vector<std::int64_t>(classOf_.begin(), classOf_.end());
   }
   // The global index of class k's item `index`.
   std::size_t item(std::size_t k, std::size_t index) const { return members_[k][index]; }

private:
   std::vector<Profit> profits_;
   std::vector<Weight> weights_;
   std::vector<std::size_t> classOf_, indexInClass_;
   std::vector<std::vector<std::size_t>> members_;
   Weight capacity_ = 0;
   std::string name_;
};

// Whether `choice` holds one index within its class for every class.
bool isChoice(const MultipleChoiceInstance& instance, const Choice& choice);

// The profit and weight of a choice (isChoice() must hold; asserted).
Totals totalsOf(const MultipleChoiceInstance& instance, const Choice& choice);

}  // namespace knapsack::multiplechoice
