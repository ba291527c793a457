// solve(), the knapsack solver: the framework's SimulatedAnnealing on the standard form of an
// instance, from the greedy selection, in cycles that alternate between the feasible space and
// a mild penalty on excess weight, stopping early at a proven optimum.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"

namespace knapsack {

enum class Start { Greedy, Random, Empty };

// The state of a run at the end of a temperature stage, in the original instance's values.
struct Progress {
   int cycle = 0;                 // 0 for the first cycle
   std::uint64_t stage = 0;       // stages since the run started
   std::uint64_t iterations = 0;  // since the run started
   double seconds = 0;
   double temperature = 0;
   double acceptance = 0;  // share of the stage's moves applied
   double current = 0;     // the current selection's search value
   std::int64_t best = 0;  // profit of the best selection that fits
};

struct SolverOptions {
   double timeLimit = 1.0;        // seconds the run spends (unless it proves an optimum); 0 none
   std::uint64_t iterations = 0;  // a budget in moves, when not 0; with both, the cooling
                                  // follows the larger share spent and either ends the run
   std::uint32_t seed = 1;
   Start start = Start::Greedy;
   int cycles = 6;                  // alternating cycles, the first in the feasible space
   std::size_t coreRadius = 50;     // ranks on each side of the break item
   double coreShare = 0.7;          // share of moves drawn in the core
   double swapShare = 0.5;          // share of core moves that swap
   double penaltyFactor = 1.01;     // penalty per unit of excess over the break item's ratio
   double restartShare = 0.1;       // back to the best after this share of a cycle without one
   double startAcceptance = 0.03;   // share of worsening core moves accepted at the start
   std::size_t windowRadius = 200;  // ranks on each side of the break item solved exactly from
                                    // the greedy start and after the last cycle; 0: never
   std::uint64_t windowBits = std::uint64_t{1}
                              << 26;          // the largest table of that step (8 MiB);
                                              // a small budget takes a smaller one (see solve())
   double endAcceptance = 1e-6;               // and at the end of each cycle
   std::optional<std::int64_t> knownOptimum;  // also ends the run when reached
   std::function<bool()> stopRequested;       // asked after every stage; may be empty
   std::function<void(const Progress&)> onStage;  // told after every stage; may be empty
};

struct SolverResult {
   std::vector<bool> selection;  // of the original instance
   std::int64_t profit = 0;
   std::int64_t weight = 0;
   bool feasible = false;
   double value = 0;  // selectionValue(): the program's value of the selection
   std::uint64_t iterations = 0;
   double seconds = 0;
   std::string stop;            // "time", "iterations", "optimum" or "interrupted"
   bool provenOptimal = false;  // the profit reached the Dantzig floor or the known optimum
};

// One run. Re-entrant: it reads the instance and keeps its own components and generator, so
// runs may go at once in several threads. Under an iteration budget the result depends only
// on the instance and the options.
SolverResult solve(const Instance& instance, const SolverOptions& options);

}  // namespace knapsack
