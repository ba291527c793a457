// SPDX-License-Identifier: MIT
// Generator of reproducible multiple-choice instances: the classes of Pisinger's "A minimal
// algorithm for the multiple-choice knapsack problem" (1995), drawn from an MT19937 engine by
// hand so that a seed gives the same instance on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/MultipleChoice/MultipleChoiceInstance.hpp"

namespace knapsack::multiplechoice {

// Weights w and profits p of each class's items, drawn from 1 to R.
enum class ChoiceFamily {
   Uncorrelated,        // p and w independent
   WeaklyCorrelated,    // p within 10 of w (at least 1)
   StronglyCorrelated,  // drawn as w and w + 10, sorted by w and cumulated within the class:
                        // item j weighs the first j + 1 draws' sum and profits theirs, so that
                        // none is dominated and all lie on the class's hull
   SubsetSum,           // p = w
   SinhaZoltners,       // p and w independent, each sorted increasingly within the class, so
                        // that no item is dominated (but for ties)
};

// The family's name on the command line ("uncorrelated", "sinha-zoltners", ...).
std::string choiceFamilyName(ChoiceFamily family);
std::optional<ChoiceFamily> choiceFamilyFromName(const std::string& name);
std::vector<ChoiceFamily> allChoiceFamilies();

// `classes` classes of `classSize` items each of `family`, coefficients drawn up to `range`,
// from `seed`; the capacity is half the sum of each class's lightest and heaviest weights, as
// in Pisinger's tests. The same arguments give the same instance on every platform. Throws
// std::invalid_argument for no class, a class size or range below 1, more than 10^8 items, or
// a range whose sums would pass the instance's limits.
MultipleChoiceInstance generateMultipleChoice(ChoiceFamily family, std::size_t classes,
                                              std::size_t classSize, std::int64_t range,
                                              std::uint32_t seed);

}  // namespace knapsack::multiplechoice
