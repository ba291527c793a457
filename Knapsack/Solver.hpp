// SPDX-License-Identifier: MIT
// solve(), the knapsack solver. By default it proves: the exact solver (Minknap) and the
// annealing run together, sharing the best value found, until the answer is proved optimal or
// the budget ends. The annealing alone is the framework's SimulatedAnnealing on the standard
// form, from the greedy selection, in cycles that alternate between the feasible space and a
// mild penalty on excess weight.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"
#include "Knapsack/Stop.hpp"
#include "Knapsack/ZeroOne/PreparedInstance.hpp"

namespace knapsack {

enum class Start { Greedy, Random, Empty };

enum class Method {
   Prove,   // the exact solver and the annealing together, until the answer is proved
   Anneal,  // the annealing alone
   Exact,   // the exact solver alone
   // The framework's other searches, each alone on the model's own moves: they prove only
   // what reaching the model's bound shows.
   LateAcceptance,       // late acceptance hill climbing
   Tabu,                 // tabu search over a sample of moves
   IteratedLocalSearch,  // descents from perturbed local optima
   ParallelTempering,    // replicas at a ladder of temperatures, in threads
};

// Whether `method` is one of the searches beyond the annealing, run alone.
inline bool isSearchAlone(Method method) {
   return method == Method::LateAcceptance || method == Method::Tabu ||
          method == Method::IteratedLocalSearch || method == Method::ParallelTempering;
}

// The state of a run at the end of a temperature stage, in the original instance's values.
struct Progress {
   int cycle = 0;                 // 0 for the first cycle
   std::uint64_t stage = 0;       // stages since the run started
   std::uint64_t iterations = 0;  // since the run started
   double seconds = 0;
   double temperature = 0;
   double acceptance = 0;             // share of the stage's moves applied
   double current = 0;                // the current selection's search value
   std::optional<std::int64_t> best;  // profit of the best selection that fits, once one does
};

struct SolverOptions {
   Method method = Method::Prove;
   double timeLimit = 1.0;        // seconds the run spends (unless it proves an optimum); 0 none
   std::uint64_t iterations = 0;  // a budget in moves, when not 0; with both, the cooling
                                  // follows the larger share spent and either ends the run
   // Prove: the exact solver in a thread of its own beside the annealing. It applies only to a
   // time budget: under an iteration budget the two take turns in the caller's thread, the
   // exact solver's turns measured in states (exactWork per iteration), so that the answer
   // depends only on the instance and the options.
   // Without a thread of its own the exact solver and the annealing share the run's thread in
   // turns of equal time.
   bool exactThread = true;
   double exactWork = 8.0;  // a state merged costs about 14 ns, an iteration about 100
   // Bytes the exact solver's states may take (Minknap::bytesPerState each); 0: a quarter of
   // the machine's memory (defaultExactMemory()). Past it the exact solver stops with its bound and
   // the annealing goes on.
   std::size_t exactMemory = 0;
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
                              << 26;  // the largest table of that step (8 MiB);
                                      // a small budget takes a smaller one (see solve())
   double endAcceptance = 1e-6;       // and at the end of each cycle
   // The knobs of the searches alone (isSearchAlone()).
   std::uint64_t historyLength = 1000;        // late acceptance: iterations between a value and its
                                              // comparison
   std::uint64_t tabuTenure = 10;             // tabu search: moves an item stays tabu
   std::uint64_t tabuSample = 20;             // and moves drawn each step, the best of them made
   std::uint64_t perturbation = 3;            // iterated local search: moves of each kick
   std::size_t replicas = 8;                  // parallel tempering: the ladder's length, its
                                              // temperatures calibrated on the start
   unsigned searchThreads = 1;                // and the threads that move them; the answer under an
                                              // iteration budget does not depend on it
   std::optional<std::int64_t> knownOptimum;  // also ends the annealing when reached (stop
                                              // "target": it proves nothing)
   std::function<bool()> stopRequested;       // asked after every stage; may be empty
   std::function<void(const Progress&)> onStage;  // told after every stage; may be empty
};

struct SolverResult {
   // Takes `chosen` (a selection of `instance`) with its profit, weight, fit and value.
   void select(const Instance& instance, std::vector<bool> chosen);

   std::vector<bool> selection;  // of the original instance
   std::int64_t profit = 0;
   std::int64_t weight = 0;
   bool feasible = false;
   double value = 0;  // selectionValue(): the program's value of the selection
   std::uint64_t iterations = 0;
   double seconds = 0;
   Stop stop = Stop::Time;  // Time, Iterations, Optimum, Target, Interrupted, Memory or Infeasible
   std::optional<std::int64_t> bound;  // no selection that fits has more profit; none: nothing
                                       // fits. The exact solver's when it ran, else Dantzig's
                                       // floor (martelloTothBound() is tighter); never above it.
   bool provenOptimal = false;         // it fits and its profit reaches `bound`
   bool boundIsOptimum = false;        // `bound` is the optimum, proved, and the selection is
                                       // below it: the run ended before the exact solver
                                       // recovered a selection of its proof (false when
                                       // provenOptimal)
   double exactSeconds = 0;            // spent by the exact solver
   std::vector<std::int64_t> loads;    // a multidimensional run's load in each constraint (its
                                       // `weight` is their sum); empty for the 0/1 knapsack
   std::vector<std::int64_t> counts;   // the copies taken of each item where an item has
                                       // several (the unbounded and bounded knapsacks; its
                                       // `selection` then holds the items taken at least
                                       // once); empty for the 0/1 and multidimensional ones
   std::vector<std::int64_t> choices;  // a multiple-choice run's item of each class, by its
                                       // index within the class (where nothing fits, each
                                       // class's lightest); empty elsewhere
   // A multiple-knapsack run's knapsack of each item (-1: none); its `loads` are then the
   // knapsacks'. Empty elsewhere.
   std::vector<std::int64_t> assignment;
};

// One run. Re-entrant: it reads the instance and keeps its own components and generator, so
// runs may go at once in several threads. Under an iteration budget alone the result depends
// only on the instance and the options.
SolverResult solve(const Instance& instance, const SolverOptions& options);

// The same on an instance already ranked, which the runs of a batch share (one ranked with
// other radii than the options' core and window is ranked again for the run).
SolverResult solve(const PreparedInstance& prepared, const SolverOptions& options);

// Whether run `a` is worse than run `b`: one that fits beats one that does not, then the higher
// profit (compared as integers: as doubles, two above 2^53 may tie), then the higher value.
bool worseResult(const SolverResult& a, const SolverResult& b);

// The threads for `runs` runs at once when `allowed` may be used, at most one per run. Under a
// time budget a proving run gives its exact solver a thread of its own when two or more are
// allowed (set in `options`), and then half of them run the runs; unless `exactThreads` is false
// (the runs' models solve in one thread a run). The exact solver's memory (`options.exactMemory`,
// or when 0 the default) becomes each run's share of it.
std::size_t runThreads(SolverOptions& options, std::size_t allowed, std::size_t runs,
                       bool exactThreads = true);

// The machine's physical memory in bytes (0 when it cannot be told).
std::size_t machineMemory();
// The exact solver's memory when none is given: a quarter of the machine's (or of the process's
// address space, when that is limited and smaller), which leaves room for the instance, the
// annealing and a few processes of a campaign at once.
std::size_t defaultExactMemory();

// The Martello-Toth upper bound U2 of any instance (at most Dantzig's); none when nothing fits.
std::optional<std::int64_t> martelloTothBound(const Instance& instance);

}  // namespace knapsack
