// SPDX-License-Identifier: MIT
// The multiple-choice knapsack through the seam (Knapsack/Problem.hpp): multipleChoiceModel(),
// which reads and tells its layout.
#pragma once

#include "Knapsack/Problem.hpp"

namespace knapsack::multiplechoice {

// The multiple-choice model.
Model multipleChoiceModel();

}  // namespace knapsack::multiplechoice
