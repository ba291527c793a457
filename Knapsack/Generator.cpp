// SPDX-License-Identifier: MIT
// The instance families, drawn by hand from an MT19937 engine for platform independence.
#include "Knapsack/Generator.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "Knapsack/UniformDraw.hpp"

namespace knapsack {

namespace {

struct Named {
   Family family;
   const char* name;
};

constexpr Named names[] = {
    {Family::Uncorrelated, "uncorrelated"},
    {Family::WeaklyCorrelated, "weakly-correlated"},
    {Family::StronglyCorrelated, "strongly-correlated"},
    {Family::InverseStronglyCorrelated, "inverse-strongly-correlated"},
    {Family::SubsetSum, "subset-sum"},
    {Family::AlmostStronglyCorrelated, "almost-strongly-correlated"},
    {Family::UncorrelatedSimilarWeights, "uncorrelated-similar-weights"},
    {Family::SpannerUncorrelated, "spanner-uncorrelated"},
    {Family::SpannerWeaklyCorrelated, "spanner-weakly-correlated"},
    {Family::SpannerStronglyCorrelated, "spanner-strongly-correlated"},
    {Family::MultipleStronglyCorrelated, "multiple-strongly-correlated"},
    {Family::ProfitCeiling, "profit-ceiling"},
    {Family::Circle, "circle"},
};

using Draw = UniformDraw;

// One item (profit, weight) of a simple family.
std::pair<std::int64_t, std::int64_t> simpleItem(Family family, std::int64_t R, Draw& draw) {
   const std::int64_t spread = std::max<std::int64_t>(1, R / 10);
   std::int64_t w = 0;
   std::int64_t p = 0;
   switch (family) {
      case Family::WeaklyCorrelated:
         w = draw(1, R);
         p = std::max<std::int64_t>(1, w + draw(-spread, spread));
         break;
      case Family::StronglyCorrelated:
         w = draw(1, R);
         p = w + spread;
         break;
      case Family::InverseStronglyCorrelated:
         p = draw(1, R);
         w = p + spread;
         break;
      case Family::SubsetSum:
         w = draw(1, R);
         p = w;
         break;
      case Family::AlmostStronglyCorrelated: {
         const std::int64_t near = std::max<std::int64_t>(1, R / 500);
         w = draw(1, R);
         p = w + spread + draw(-near, near);
         break;
      }
      case Family::UncorrelatedSimilarWeights:
         w = draw(100000, 100100);
         p = draw(1, 1000);
         break;
      case Family::MultipleStronglyCorrelated:
         w = draw(1, R);
         p = w % 6 == 0 ? w + 3 * R / 10 : w + 2 * R / 10;
         break;
      case Family::ProfitCeiling:
         w = draw(1, R);
         p = 3 * ((w + 2) / 3);
         break;
      case Family::Circle: {
         w = draw(1, R);
         const double r = static_cast<double>(R);
         const double d = static_cast<double>(w) - 2 * r;
         p = std::max<std::int64_t>(1, std::llround(2.0 / 3.0 * std::sqrt(4 * r * r - d * d)));
         break;
      }
      default:  // uncorrelated
         w = draw(1, R);
         p = draw(1, R);
         break;
   }
   return {p, w};
}

}  // namespace

std::string familyName(Family family) {
   for (const Named& entry : names) {
      if (entry.family == family) return entry.name;
   }
   return "";
}

std::optional<Family> familyFromName(const std::string& name) {
   for (const Named& entry : names) {
      if (name == entry.name) return entry.family;
   }
   return std::nullopt;
}

std::vector<Family> allFamilies() {
   std::vector<Family> families;
   for (const Named& entry : names) families.push_back(entry.family);
   return families;
}

Instance generate(Family family, std::size_t n, std::int64_t range, std::uint32_t seed) {
   if (n > maxGeneratedItems) {
      throw std::invalid_argument("at most " + std::to_string(maxGeneratedItems) +
                                  " items can be generated, not " + std::to_string(n));
   }
   if (range < 1 || range > maxGeneratedRange(n)) {
      throw std::invalid_argument("the range must be from 1 to " +
                                  std::to_string(maxGeneratedRange(n)) + " for " +
                                  std::to_string(n) + " items, not " + std::to_string(range));
   }
   Draw draw(seed);
   std::vector<std::int64_t> profits(n);
   std::vector<std::int64_t> weights(n);
   const bool spanner = family == Family::SpannerUncorrelated ||
                        family == Family::SpannerWeaklyCorrelated ||
                        family == Family::SpannerStronglyCorrelated;
   if (spanner) {
      // spanner(v = 2, m = 10): a spanner set of v items normalised by m, then each item a
      // multiple a (1 to m) of a random member of the set.
      const Family base = family == Family::SpannerUncorrelated       ? Family::Uncorrelated
                          : family == Family::SpannerWeaklyCorrelated ? Family::WeaklyCorrelated
                                                                      : Family::StronglyCorrelated;
      constexpr int v = 2;
      constexpr std::int64_t m = 10;
      std::pair<std::int64_t, std::int64_t> set[v];
      for (auto& item : set) {
         item = simpleItem(base, range, draw);
         item.first = (2 * item.first + m - 1) / m;
         item.second = (2 * item.second + m - 1) / m;
      }
      for (std::size_t i = 0; i < n; ++i) {
         const auto& item = set[draw(0, v - 1)];
         const std::int64_t a = draw(1, m);
         profits[i] = a * item.first;
         weights[i] = a * item.second;
      }
   } else {
      for (std::size_t i = 0; i < n; ++i) {
         const auto [p, w] = simpleItem(family, range, draw);
         profits[i] = p;
         weights[i] = w;
      }
   }
   std::int64_t total = 0;
   for (std::int64_t w : weights) total += w;
   return Instance(std::move(profits), std::move(weights), total / 2);
}

Instance generateGroups(const GroupsFamily& family, std::uint32_t seed) {
   const std::size_t n = family.n;
   if (n > maxGeneratedItems) {
      throw std::invalid_argument("at most " + std::to_string(maxGeneratedItems) +
                                  " items can be generated, not " + std::to_string(n));
   }
   if (family.groups < 2 || family.groups > 62) {
      throw std::invalid_argument("groups must be from 2 to 62");
   }
   if (!(family.smallShare >= 0 && family.smallShare <= 1)) {
      throw std::invalid_argument("the small items' share must be from 0 to 1");
   }
   if (!(family.epsilon >= 0 && family.epsilon <= 1)) {
      throw std::invalid_argument("epsilon must be from 0 to 1");
   }
   if (family.capacity < 1 || family.smallRange < 1) {
      throw std::invalid_argument("the capacity and the small range must be at least 1");
   }
   // Each coefficient is at most (1/2 + epsilon) c + s <= 1.5 c + s.
   const long double largest = 1.5L * static_cast<long double>(family.capacity) +
                               static_cast<long double>(family.smallRange);
   if (largest * static_cast<long double>(n + 1) > std::ldexp(1.0L, 62)) {
      throw std::invalid_argument("the coefficients of " + std::to_string(n) +
                                  " items of that capacity would pass 2^62 in sum");
   }
   Draw draw(seed);
   const auto small =
       static_cast<std::size_t>(std::llround(family.smallShare * static_cast<double>(n)));
   std::vector<std::int64_t> profits, weights;
   profits.reserve(n);
   weights.reserve(n);
   for (std::size_t i = 0; i < small; ++i) {
      profits.push_back(draw(1, family.smallRange));
      weights.push_back(draw(1, family.smallRange));
   }
   const std::size_t large = n - small;
   const auto groups = static_cast<std::size_t>(family.groups - 1);
   for (std::size_t j = 1; j <= groups; ++j) {
      const std::size_t size = large / groups + (j <= large % groups ? 1 : 0);
      const auto base = static_cast<std::int64_t>(
          std::floor((std::ldexp(1.0L, -static_cast<int>(j)) + family.epsilon) *
                     static_cast<long double>(family.capacity)));
      for (std::size_t i = 0; i < size; ++i) {
         profits.push_back(base + draw(1, family.smallRange));
         weights.push_back(base + draw(1, family.smallRange));
      }
   }
   return Instance(std::move(profits), std::move(weights), family.capacity);
}

}  // namespace knapsack
