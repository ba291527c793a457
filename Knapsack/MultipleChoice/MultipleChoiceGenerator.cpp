// SPDX-License-Identifier: MIT
#include "Knapsack/MultipleChoice/MultipleChoiceGenerator.hpp"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "Knapsack/UniformDraw.hpp"

namespace knapsack::multiplechoice {

namespace {

// Draws instances from a family, a shape, a range and a seed, and maps families to names and back
// through one table. generateMultipleChoice() checks its arguments, takes the items of one class
// after another from classOf(), flattens them into three parallel vectors and hands these to the
// instance's constructor. One Draw goes by reference through all the classes, so each class
// depends on the draws made before it, and changing their number or order changes what a seed
// gives.
struct Named {
   ChoiceFamily family;
   const char* name;
};

// The rows' order is the order allChoiceFamilies() returns. A family without a row would get an
// empty name and could not be found by name.
constexpr Named names[] = {
    {ChoiceFamily::Uncorrelated, "uncorrelated"},
    {ChoiceFamily::WeaklyCorrelated, "weakly-correlated"},
    {ChoiceFamily::StronglyCorrelated, "strongly-correlated"},
    {ChoiceFamily::SubsetSum, "subset-sum"},
    {ChoiceFamily::SinhaZoltners, "sinha-zoltners"},
};

using Draw = UniformDraw;

// Pisinger's spread of the correlated families.
constexpr std::int64_t spread = 10;

// One class's items (profit, weight).
std::vector<std::pair<Profit, Weight>> classOf(ChoiceFamily family, std::size_t size,
                                               std::int64_t R, Draw& draw) {
   std::vector<std::pair<Profit, Weight>> items(size);
   for (auto& [p, w] : items) {
      // The weight is drawn before any profit, and the subset-sum and strongly correlated families
      // draw nothing more for the item: this sequence is part of what a seed means.
      w = draw(1, R);
      switch (family) {
         case ChoiceFamily::Uncorrelated:
         case ChoiceFamily::SinhaZoltners:
            p = draw(1, R);
            break;
         case ChoiceFamily::WeaklyCorrelated:
            // A small weight could bring the profit to 0 or below: w = 3 with a draw of -10 gives
            // -7, raised to 1.
            p = std::max<std::int64_t>(1, w + draw(-spread, spread));
            break;
         case ChoiceFamily::StronglyCorrelated:
            p = w + spread;
            break;
         case ChoiceFamily::SubsetSum:
            p = w;
            break;
      }
   }
   if (family == ChoiceFamily::SinhaZoltners) {
      std::vector<Profit> profits(size);
      std::vector<Weight> weights(size);
      // Profits and weights are sorted apart, which breaks the drawn pairs: (5, 9) and (8, 2)
      // become (5, 2) and (8, 9).
      for (std::size_t j = 0; j < size; ++j) std::tie(profits[j], weights[j]) = items[j];
      std::sort(profits.begin(), profits.end());
      std::sort(weights.begin(), weights.end());
      for (std::size_t j = 0; j < size; ++j) items[j] = {profits[j], weights[j]};
   }
   if (family == ChoiceFamily::StronglyCorrelated) {
      // Sorting before cumulating makes the steps' slopes (w + 10) / w never increase: draws 2, 5
      // and 10 give (12, 2), (27, 7) and (47, 17), with slopes 15/5 = 3, then 20/10 = 2.
      std::sort(items.begin(), items.end(),
                [](const auto& a, const auto& b) { return a.second < b.second; });
      for (std::size_t j = 1; j < size; ++j) {
         items[j].first += items[j - 1].first;
         items[j].second += items[j - 1].second;
      }
   }
   return items;
}

}  // namespace

std::string choiceFamilyName(ChoiceFamily family) {
   for (const Named& n : names) {
      if (n.family == family) return n.name;
   }
   return "";
}

std::optional<ChoiceFamily> choiceFamilyFromName(const std::string& name) {
   for (const Named& n : names) {
      if (name == n.name) return n.family;
   }
   return std::nullopt;
}

std::vector<ChoiceFamily> allChoiceFamilies() {
   std::vector<ChoiceFamily> all;
   for (const Named& n : names) all.push_back(n.family);
   return all;
}

MultipleChoiceInstance generateMultipleChoice(ChoiceFamily family, std::size_t classes,
                                              std::size_t classSize, std::int64_t range,
                                              std::uint32_t seed) {
   constexpr std::size_t maxItems = 100000000;
   if (classes < 1) throw std::invalid_argument("the number of classes must be at least 1");
   if (classSize < 1) throw std::invalid_argument("the class size must be at least 1");
   // Dividing keeps the test itself from wrapping, and makes the product taken below exact;
   // `classes` is known not to be 0 here.
   if (classSize > maxItems / classes) {
      throw std::invalid_argument("the classes times their size must be at most 10^8 items");
   }
   if (range < 1) {
      throw std::invalid_argument("the range must be at least 1, not " + std::to_string(range));
   }
   // A class's heaviest item, cumulated, weighs at most classSize (R + 10): the classes' sum of
   // them stays within the instance's 2^61.
   const auto items = static_cast<std::int64_t>(classes * classSize);
   // The same bound as items * (range + spread) <= maxSum, arranged so that no product can
   // overflow for a huge range.
   if (range > MultipleChoiceInstance::maxSum / items - spread) {
      throw std::invalid_argument("the range must be at most " +
                                  std::to_string(MultipleChoiceInstance::maxSum / items - spread) +
                                  " for " + std::to_string(items) + " items");
   }
   Draw draw(seed);
   std::vector<Profit> profits;
   std::vector<Weight> weights;
   std::vector<std::int64_t> classOfItem;
   profits.reserve(static_cast<std::size_t>(items));
   weights.reserve(static_cast<std::size_t>(items));
   classOfItem.reserve(static_cast<std::size_t>(items));
   Weight lightest = 0, heaviest = 0;
   for (std::size_t k = 0; k < classes; ++k) {
      const auto members = classOf(family, classSize, range, draw);
      Weight low = members[0].second, high = members[0].second;
      for (const auto& [p, w] : members) {
         profits.push_back(p);
         weights.push_back(w);
         classOfItem.push_back(static_cast<std::int64_t>(k));
         low = std::min(low, w);
         high = std::max(high, w);
      }
      lightest += low;
      heaviest += high;
   }
   // Classes weighing 3 to 9 and 2 to 6 give (5 + 15) / 2 = 10. The capacity is never below the
   // sum of the lightest items, so some choice always fits.
   return MultipleChoiceInstance(std::move(profits), std::move(weights), classOfItem,
                                 (lightest + heaviest) / 2);
}

}  // namespace knapsack::multiplechoice
