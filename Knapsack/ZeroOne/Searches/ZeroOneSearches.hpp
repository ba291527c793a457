// SPDX-License-Identifier: MIT
// searchAlone(), the 0/1 knapsack's runs of the framework's searches beyond the annealing (late
// acceptance, tabu search, iterated local search, parallel tempering), each alone on the
// annealing's moves: the flips and swaps of CoreNeighbourhood, priced in constant time.
#pragma once

#include "Knapsack/Solver.hpp"
#include "Knapsack/ZeroOne/PreparedInstance.hpp"

namespace knapsack {

// One run of `options.method` (a search of isSearchAlone()) on the standard form of `prepared`,
// from the start `options.start` says. The search stays in the feasible space: selections are
// valued as the annealing's feasible cycles value them (10^6 per unit of excess weight, moves
// that add to an excess refused), so a random start that does not fit sheds weight first and
// never gains it back. Its knobs are the options' (historyLength, tabuTenure and tabuSample,
// perturbation, replicas and searchThreads); its budget is the time limit or the iterations,
// or both, and it ends early when `options.stopRequested` says so (stop Interrupted) or when
// its best reaches the Dantzig floor (proved) or a known optimum (stop Target). The result's
// bound is the Dantzig floor. Re-entrant; under an iteration budget the result depends only on
// the instance and the options, the threads of parallel tempering included.
SolverResult searchAlone(const PreparedInstance& prepared, const SolverOptions& options);

}  // namespace knapsack
