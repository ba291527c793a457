// SPDX-License-Identifier: MIT
// solveMkp(), the multidimensional knapsack solver: the linear relaxation (its bound, its
// dual values and reduced costs), a start rounded from it and repaired, a tabu search around
// the relaxations of each count of items (MkpTabu), then the framework's simulated annealing
// over flips and swaps, most of them among the core items the relaxation leaves in doubt, with
// a branch and bound beside both under a time budget. The answer is proven
// optimal when its profit reaches the relaxation's bound or the branch and bound settles.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Knapsack/Multidimensional/MkpInstance.hpp"
#include "Knapsack/Multidimensional/MkpLp.hpp"
#include "Knapsack/Multidimensional/MkpSearch.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/Solver.hpp"

namespace knapsack::mkp {

struct MkpOptions {
   double timeLimit = 1.0;        // seconds the run spends (unless it proves its answer); 0 none
   std::uint64_t iterations = 0;  // a budget in moves, when not 0; with both, either ends it
   std::uint32_t seed = 1;
   std::size_t coreSize = 0;  // items the core moves draw from; 0: by the size (solveMkp)
   // Share of the moves drawn in the core; the others flip any item. The relaxation settles
   // the items outside the core (their reduced costs are the farthest from zero): all in the
   // core halved the mean shortfall against CBC at 3 s (0.040 against 0.080 %, the nine groups'
   // instances of seed 2, three seeds; 0.020 against 0.031 % on those of seed 1).
   double coreShare = 1.0;
   // Share of the core moves that add an item and drop the least efficient ones until it fits;
   // 0: by the size, n / (100 m) between 0.1 and 0.8 (addDropShareFor()).
   double addDropShare = 0;
   double startAcceptance = 0.15;  // share of worsening moves accepted at the start (of each)
   double endAcceptance = 1e-6;    // and at the end
   double restartShare = 0.05;     // back to the best after this share without a new one
   // Coolings, each from the best so far over its share (at 2 s, nine instances of each of
   // 10x250, 30x100 and 5x500: mean gaps 0.445, 2.29, 0.095 % against 0.465, 2.56, 0.099 %
   // for one).
   int cycles = 10;
   // Under a time budget alone, a branch and bound beside the annealing, which proves the
   // answer when it settles every node (and ends the run then): in a thread of its own, or in
   // turns with the annealing in the caller's thread.
   bool exact = true;
   bool exactThread = true;
   // The branch and bound's first core (MkpCoreBranchAndBound); 0: every item at once. At 3 s
   // in turns with the annealing, on the instances of both seeds (three runs each, two rounds),
   // the mean shortfall against CBC's value at 10 s was -0.008 and 0.017 % with 20, against
   // 0.019 and 0.042 % with every item at once and 0.007 and 0.023 % with no branch and bound;
   // 30 and 15 were no better.
   std::size_t exactCore = 20;
   // In one thread, the branch and bound's turn as a multiple of the searches' turn before it;
   // 0: by the size (exactTurnFor()).
   double exactTurn = 0;
   // Share of the budget (of the time, or of the moves) the tabu search over cardinality
   // hyperplanes takes first (MkpTabu), from the start; the annealing goes on from its best
   // with the rest. 0: the annealing alone; without a relaxation there is none. At 10 s on the
   // first 5 OR-Library instances of each of the 9 groups, side by side with the annealing
   // alone: mean gap to the relaxation 0.953 against 0.973 %, ahead on 15 and behind on 6.
   // (A tabu search crossing the capacities under penalties, alone, was behind the annealing
   // on 13 of the first 3 of each group and ahead on 2.)
   double tabuShare = 0.3;
   std::optional<std::int64_t> knownOptimum;      // ends the run when reached (stop "target")
   std::function<bool()> stopRequested;           // asked after every stage; may be empty
   std::function<void(const Progress&)> onStage;  // told after every stage of the annealing,
                                                  // in the run's thread; may be empty
};

// The share of add-drop moves for n items and m constraints: n / (100 m), between 0.1 and 0.8.
// Few items a constraint want flips and swaps, many want add-drops. At 3 s, on three instances
// of each of the nine Chu-Beasley groups (generated with seed 2) and three seeds, the mean
// shortfall against CBC's value at 10 s was 0.065 % with it (and the start acceptance 0.15 and
// restart share 0.05 below) against 0.165 % with the former 0.8, 0.3 and 0.1; 30 x 100 went
// from 0.60 to 0.15 %. The shares were chosen on the instances of seed 1 (0.019 against 0.122 %).
double addDropShareFor(std::size_t items, std::size_t constraints);

// The branch and bound's turn in one thread, as a multiple of the searches' turn before it,
// for n items and m constraints: 9 up to 100 items and 10 constraints, where its proofs are
// cheap, else 1. At 10 s on the first 10 OR-Library instances of 5 x 100 and 10 x 100, side by
// side with 1: 12 proved against 6 (10 x 100: 3 against 0), the same values or better (ahead
// on 2). On 30 x 100 and 5 x 250 it was level (ahead on 1, behind on 1; no more proofs).
double exactTurnFor(std::size_t items, std::size_t constraints);

// Chu and Beasley's pseudo-utilities: each item's profit over its weights priced by the dual
// values (the surrogate weights). An item whose priced weight is zero has an infinite one.
std::vector<double> efficiencies(const MkpInstance& instance, const std::vector<double>& duals);

// `selection` made to fit: the least efficient packed items dropped until every load is within
// its capacity, then the most efficient unpacked ones added wherever they fit.
std::vector<bool> repaired(const MkpInstance& instance, std::vector<bool> selection,
                           const std::vector<double>& efficiency);

// The start: the items the relaxation takes at 1/2 or more, repaired.
std::vector<bool> lpRoundedStart(const MkpInstance& instance, const LpRelaxation& lp);

// The relaxation's stand-in where CLP gives none: every item at 0, no duals (whose bound is the
// total profit), for a branch and bound over every item at once.
LpRelaxation noRelaxation(const MkpInstance& instance);

// The start without a relaxation: the items added best first by their profit over their weights
// each priced at one over its capacity, wherever they fit.
std::vector<bool> surrogateStart(const MkpInstance& instance);

// The `size` items whose reduced costs are nearest zero: those the relaxation leaves in doubt.
std::vector<std::size_t> coreOf(const LpRelaxation& lp, std::size_t size);

// One run. Re-entrant: runs may go at once in several threads. Under an iteration budget alone
// the result depends only on the instance and the options. The result's selection fits, its
// `loads` are those of each constraint, its `weight` their sum (held to 2^63 - 1), and its bound
// the relaxation's, checked in integers (the total profit without one), or the optimum when the
// branch and bound proved it. The relaxation is solved within the budget and stops with the
// run: without it, the run goes on from surrogateStart().
SolverResult solveMkp(const MkpInstance& instance, const MkpOptions& options);

// The same with the instance's relaxation already solved (solveLp(); none when it could not
// be), which the runs of a batch share.
SolverResult solveMkp(const MkpInstance& instance, const MkpOptions& options,
                      const std::optional<LpRelaxation>& lp);

// A run's result of the selection `s` (which fits): its profit, loads and their sum as its
// weight; the run's iterations, time, stop and bound are left to the caller.
SolverResult resultOf(const MkpSolution& s);

// The record of `loaded` for a batch solved by `method`: its relaxation's optimum in place of
// Dantzig's bound, the floor of it as the upper bound, the repaired start's profit as the
// greedy value, and the file's z.
BatchRecord recordOf(const LoadedMkp& loaded, const std::optional<LpRelaxation>& lp,
                     const std::string& method);

// Whether runs with `options` have the branch and bound beside the annealing (where the
// relaxation is solved and the start is not already optimal): under a time budget alone.
bool runsBranchAndBound(const MkpOptions& options);

// The options of a run from the 0/1 solver's (its budget, seed, known optimum, stop rule and
// follower of the stages); the tabu search and the branch and bound only with the default
// method (Method::Prove), the annealing alone with Method::Anneal.
MkpOptions optionsOf(const SolverOptions& options);

}  // namespace knapsack::mkp
