// SPDX-License-Identifier: MIT
// Equal items found by sorting on (weight, profit), and their binary split.
#include "Knapsack/EqualItems.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace knapsack {

namespace {

constexpr std::size_t sampleSize = 4096;

bool sameItem(const Instance& in, std::uint32_t a, std::uint32_t b) {
   return in.weight(a) == in.weight(b) && in.profit(a) == in.profit(b);
}

// The items ordered so that equal ones are neighbours.
void sortByItem(const Instance& in, std::vector<std::uint32_t>& items) {
   std::sort(items.begin(), items.end(), [&in](std::uint32_t a, std::uint32_t b) {
      return std::make_pair(in.weight(a), in.profit(a)) <
             std::make_pair(in.weight(b), in.profit(b));
   });
}

std::size_t kindsAmong(const Instance& in, std::vector<std::uint32_t> items) {
   sortByItem(in, items);
   std::size_t kinds = 0;
   for (std::size_t k = 0; k < items.size(); ++k) {
      kinds += k == 0 || !sameItem(in, items[k - 1], items[k]);
   }
   return kinds;
}

}  // namespace

std::optional<MergedItems> MergedItems::of(const Instance& instance) {
   const std::size_t n = instance.size();
   if (n < 2) return std::nullopt;
   // Evenly spaced items: a sample in which half are repeats says the whole has many more.
   if (n > sampleSize) {
      std::vector<std::uint32_t> sample(sampleSize);
      for (std::size_t k = 0; k < sampleSize; ++k) {
         sample[k] = static_cast<std::uint32_t>(k * n / sampleSize);
      }
      if (kindsAmong(instance, std::move(sample)) > sampleSize / 2) return std::nullopt;
   }
   MergedItems m;
   m.originalSize_ = n;
   m.members_.resize(n);
   std::iota(m.members_.begin(), m.members_.end(), 0U);
   sortByItem(instance, m.members_);
   std::vector<std::int64_t> profits, weights;
   for (std::size_t start = 0; start < n;) {
      std::size_t end = start + 1;
      while (end < n && sameItem(instance, m.members_[start], m.members_[end])) ++end;
      const auto kind = static_cast<std::uint32_t>(m.kindStart_.size());
      m.kindStart_.push_back(start);
      // 1, 2, 4, ... while they fit in the count, then the rest.
      std::uint64_t left = end - start;
      for (std::uint64_t piece = 1; left > 0; piece *= 2) {
         const std::uint64_t copies = std::min(piece, left);
         const auto c = static_cast<std::int64_t>(copies);
         profits.push_back(c * instance.profit(m.members_[start]));
         weights.push_back(c * instance.weight(m.members_[start]));
         m.kindOf_.push_back(kind);
         m.copies_.push_back(copies);
         left -= copies;
      }
      start = end;
   }
   m.kindStart_.push_back(n);
   if (profits.size() * 4 > n * 3) return std::nullopt;
   m.merged_ = Instance(std::move(profits), std::move(weights), instance.capacity());
   return m;
}

std::vector<bool> MergedItems::expand(const std::vector<bool>& mergedSelection) const {
   std::vector<std::uint64_t> taken(kindStart_.size() - 1, 0);
   for (std::size_t i = 0; i < mergedSelection.size(); ++i) {
      if (mergedSelection[i]) taken[kindOf_[i]] += copies_[i];
   }
   std::vector<bool> selection(originalSize_, false);
   for (std::size_t kind = 0; kind + 1 < kindStart_.size(); ++kind) {
      for (std::uint64_t c = 0; c < taken[kind]; ++c) {
         selection[members_[kindStart_[kind] + c]] = true;
      }
   }
   return selection;
}

}  // namespace knapsack
