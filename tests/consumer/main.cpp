// SPDX-License-Identifier: MIT
// Uses the framework and the knapsack library from another project: a direction of the
// framework, and the solver on a small instance.
#include <iostream>

#include "Kestrel/Direction.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/Solver.hpp"

int main() {
   kestrel::Maximization max;
   const bool better = max.betterThan(kestrel::Evaluation<>(2.0), kestrel::Evaluation<>(1.0));
   knapsack::SolverOptions options;
   options.timeLimit = 0;
   options.iterations = 10000;
   const knapsack::SolverResult result =
       knapsack::solve(knapsack::Instance({10, 6, 8, 3, 7}, {9, 11, 5, 2, 8}, 20), options);
   std::cout << max.id() << " " << better << " best " << result.profit << std::endl;
   return better && result.profit == 21 ? 0 : 1;
}
