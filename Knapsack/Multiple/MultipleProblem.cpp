// SPDX-License-Identifier: MIT
#include "Knapsack/Multiple/MultipleProblem.hpp"

namespace knapsack::multiple {

Model multipleModel() {
   Model model;
   model.name = "multiple";
   return model;
}

}  // namespace knapsack::multiple
