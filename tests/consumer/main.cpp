// SPDX-License-Identifier: MIT
// Uses the framework and the knapsack library from another project: a direction of the
// framework, the solver on a small instance and, where the package has it, the
// multidimensional knapsack on a small instance.
#include <iostream>

#include "Kestrel/Direction.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/Solver.hpp"
#ifdef CONSUMER_MKP
#include "Knapsack/Multidimensional/MkpSolver.hpp"
#endif

int main() {
   kestrel::Maximization max;
   const bool better = max.betterThan(kestrel::Evaluation<>(2.0), kestrel::Evaluation<>(1.0));
   knapsack::SolverOptions options;
   options.timeLimit = 0;
   options.iterations = 10000;
   const knapsack::SolverResult result =
       knapsack::solve(knapsack::Instance({10, 6, 8, 3, 7}, {9, 11, 5, 2, 8}, 20), options);
   std::cout << max.id() << " " << better << " best " << result.profit << std::endl;
   bool mkpRight = true;
#ifdef CONSUMER_MKP
   // Three constraints on seven items, whose optimum is 22.
   const knapsack::mkp::MkpInstance mkp(
       {10, 6, 8, 7, 3, 9, 4},
       {{5, 4, 3, 6, 2, 5, 1}, {2, 7, 6, 3, 4, 6, 2}, {4, 1, 5, 5, 3, 2, 6}}, {12, 13, 11});
   knapsack::mkp::MkpOptions mkpOptions;
   mkpOptions.timeLimit = 0;
   mkpOptions.iterations = 10000;
   const knapsack::SolverResult multidimensional = knapsack::mkp::solveMkp(mkp, mkpOptions);
   std::cout << "multidimensional best " << multidimensional.profit << std::endl;
   mkpRight = multidimensional.profit == 22;
#endif
   return better && result.profit == 21 && mkpRight ? 0 : 1;
}
