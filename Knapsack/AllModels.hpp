// SPDX-License-Identifier: MIT
// allModels(): every model of the library, in the order `--problem auto` tries them, for a front
// end that links the knapsack library and the multidimensional one (kestrel::knapsack and
// kestrel::mkp): kp-solve and Python. Header-only, so that neither library depends on the other.
#pragma once

#include <vector>

#include "Knapsack/Bounded/BoundedProblem.hpp"
#include "Knapsack/Multidimensional/MkpProblem.hpp"
#include "Knapsack/Multiple/MultipleProblem.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceProblem.hpp"
#include "Knapsack/Problem.hpp"
#include "Knapsack/Unbounded/UnboundedProblem.hpp"
#include "Knapsack/ZeroOne/ZeroOneProblem.hpp"

namespace knapsack {

inline std::vector<Model> allModels() {
   return {zeroOneModel(),
           mkp::multidimensionalModel(),
           bounded::boundedModel(),
           unbounded::unboundedModel(),
           multiplechoice::multipleChoiceModel(),
           multiple::multipleModel()};
}

}  // namespace knapsack
