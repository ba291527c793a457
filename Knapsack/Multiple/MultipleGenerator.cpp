// SPDX-License-Identifier: MIT
#include "Knapsack/Multiple/MultipleGenerator.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "Knapsack/Wide.hpp"

namespace knapsack::multiple {

// Turns a handful of parameters and a seed into a random instance, and converts capacity kinds to
// and from their names. generateMultiple() checks its arguments first, then makes attempts that
// each draw the items, share half their total weight among the knapsacks and test the result. One
// Draw serves every attempt, so a rejected one moves the stream on and the next sees new numbers.
// The sequence of draws decides what a seed yields, so reordering them changes the instances.
std::string capacitiesName(Capacities capacities) {
   return capacities == Capacities::Similar ? "similar" : "dissimilar";
}

std::optional<Capacities> capacitiesFromName(const std::string& name) {
   if (name == "similar") return Capacities::Similar;
   if (name == "dissimilar") return Capacities::Dissimilar;
   return std::nullopt;
}

namespace {

// Uniform integers from an MT19937 engine, the same on every platform (the standard's
// distributions are not): 64 bits from two draws, reduced by the span (its bias is below
// 2^-20 for the spans drawn here).
class Draw {
public:
   explicit Draw(std::uint32_t seed) : engine(seed) {}

   std::int64_t operator()(std::int64_t low, std::int64_t high) {
      const std::uint64_t bits = (std::uint64_t{engine()} << 32) | engine();
      // Both ends are included, so low must not exceed high: from 10 to 20 the span is 11 and the
      // remainder 0 to 10.
      const auto span = static_cast<std::uint64_t>(high - low) + 1;
      return low + static_cast<std::int64_t>(bits % span);
   }

private:
   std::mt19937 engine;
};

}  // namespace

MultipleInstance generateMultiple(Family family, std::size_t n, std::size_t m, std::int64_t range,
                                  Capacities capacities, std::uint32_t seed) {
   if (family != Family::Uncorrelated && family != Family::WeaklyCorrelated &&
       family != Family::StronglyCorrelated && family != Family::SubsetSum) {
      throw std::invalid_argument(
          "the multiple knapsack's families are uncorrelated, "
          "weakly-correlated, strongly-correlated and subset-sum, not " +
          familyName(family));
   }
   if (n < 1 || n > maxGeneratedItems) {
      throw std::invalid_argument("the items must be from 1 to " +
                                  std::to_string(maxGeneratedItems) + ", not " + std::to_string(n));
   }
   if (m < 1 || m > maxGeneratedKnapsacks) {
      throw std::invalid_argument("the knapsacks must be from 1 to " +
                                  std::to_string(maxGeneratedKnapsacks) + ", not " +
                                  std::to_string(m));
   }
   // Comes after the check of n, which maxGeneratedRange() is given. The floor of 10 keeps
   // draw(10, range) in order and range / 10 at 1 or more.
   if (range < 10 || range > maxGeneratedRange(n)) {
      throw std::invalid_argument("the range must be from 10 to " +
                                  std::to_string(maxGeneratedRange(n)) + " for " +
                                  std::to_string(n) + " items, not " + std::to_string(range));
   }
   Draw draw(seed);
   const auto knapsacks = static_cast<std::int64_t>(m);
   for (int attempt = 0; attempt < 1000; ++attempt) {
      std::vector<Profit> profits(n);
      std::vector<Weight> weights(n);
      Weight total = 0;
      for (std::size_t j = 0; j < n; ++j) {
         weights[j] = draw(10, range);
         total += weights[j];
         switch (family) {
            case Family::Uncorrelated:
               profits[j] = draw(10, range);
               break;
            case Family::WeaklyCorrelated:
               // With range 100 and weight 10 the draw runs from 0 to 20, and a 0 is raised to 1.
               profits[j] =
                   std::max<Profit>(1, draw(weights[j] - range / 10, weights[j] + range / 10));
               break;
            case Family::StronglyCorrelated:
               profits[j] = weights[j] + range / 10;
               break;
            // Only SubsetSum gets here, as the first check refuses the other families.
            default:
               profits[j] = weights[j];
               break;
         }
      }
      // Half the total weight, shared: in 128 bits, exact.
      const Weight half = total / 2;
      std::vector<Weight> caps(m);
      Weight given = 0;
      for (std::size_t i = 0; i + 1 < m; ++i) {
         if (capacities == Capacities::Similar) {
            // Widened before multiplying, as 4 or 6 times the total may pass 64 bits. A total of
            // 1000 over 4 knapsacks gives 100 to 150.
            caps[i] = draw(static_cast<Weight>(Wide{4} * total / (10 * knapsacks)),
                           static_cast<Weight>(Wide{6} * total / (10 * knapsacks)));
         } else {
            // With half at 500 the first capacity is 0 to 250; if it comes out 200, the next is 0
            // to 150.
            caps[i] = draw(0, std::max<Weight>(0, (half - given) / 2));
         }
         given += caps[i];
      }
      // Makes the capacities sum to exactly half. Similar draws can overshoot: with total 1000 and
      // m = 10, nine capacities of 60 leave 500 - 540 = -40, which the test below rejects, every
      // weight being 10 or more.
      caps[m - 1] = half - given;
      const Weight heaviest = *std::max_element(weights.begin(), weights.end());
      const Weight lightest = *std::min_element(weights.begin(), weights.end());
      // A single item never passes, as half its weight cannot hold it, so n = 1 ends in the throw
      // after the loop.
      if (*std::max_element(caps.begin(), caps.end()) < heaviest ||
          *std::min_element(caps.begin(), caps.end()) < lightest) {
         continue;  // an item fits no knapsack, or a knapsack holds none
      }
      return MultipleInstance(std::move(profits), std::move(weights), std::move(caps));
   }
   throw std::invalid_argument("1000 draws of " + std::to_string(n) + " items gave no " +
                               std::to_string(m) + " " + capacitiesName(capacities) +
                               " capacities where every item fits a knapsack and each knapsack "
                               "holds an item: too few items for the knapsacks");
}

}  // namespace knapsack::multiple
