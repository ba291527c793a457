// SPDX-License-Identifier: MIT
#include "Knapsack/MultipleChoice/MultipleChoiceProblem.hpp"

namespace knapsack::multiplechoice {

Model multipleChoiceModel() {
   Model model;
   model.name = "multiple-choice";
   return model;
}

}  // namespace knapsack::multiplechoice
