// SPDX-License-Identifier: MIT
// The records every front end reports (kp-solve's text, CSV and JSON; Python's Result): one
// run's, one instance's with its bounds and runs, the rule that picks the best run, the gap and
// the summary of the runs. Writers only format them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Solver.hpp"
#include "Knapsack/ZeroOne/Bounds.hpp"
#include "Knapsack/ZeroOne/PreparedInstance.hpp"

namespace knapsack {

// The version of the records' schema, written in every CSV row and JSON record. It changes when
// a field is renamed, removed or changes its meaning (fields are only added otherwise).
inline constexpr int resultSchemaVersion = 3;

struct RunRecord {
   std::uint32_t seed = 0;                      // replays the run
   std::optional<std::uint32_t> annealingSeed;  // the program's annealing draws from a second
   bool countsIterations = true;                // false: the method does not count them
   SolverResult result;

   // The value reported: the profit of a selection that fits, else the search's value (with
   // its penalty), so that a run over the capacity never looks as good as its profit.
   double value() const {
      return result.feasible ? static_cast<double>(result.profit) : result.value;
   }
};

// One instance of a batch: where it came from, its bounds, its runs.
struct BatchRecord {
   std::string name;  // the file, or for a CSV instance its own name
   std::string file;  // the file as given ("-": standard input)
   Format format = Format::Plain;
   std::string problem = "0-1";  // the model, as Problem::model() names it
   std::size_t n = 0;
   std::int64_t capacity = 0;
   std::vector<std::int64_t> capacities;  // a multidimensional instance's, one per constraint
                                          // (`capacity` is then 0); empty for the 0/1 knapsack
   std::string method;                    // "solver", "anneal", "exact", "greedy" or "program"

   std::optional<std::int64_t> greedy;  // the greedy profit; none when nothing fits
   std::optional<double> dantzigBound;  // the linear relaxation's optimum (for the 0/1
                                        // knapsack, Dantzig's); none when nothing fits
   // What a report calls that bound, where the model's relaxation is not Dantzig's; empty:
   // "Dantzig upper bound", or with capacities "linear relaxation's bound".
   std::string relaxationName;
   std::optional<DantzigBound> dantzig;     // the same exact, when the library computed it
   std::optional<std::int64_t> upperBound;  // the tightest bound known: no feasible profit is
                                            // above it; none when nothing fits or not known
   std::optional<std::int64_t> optimum;     // known: proved by a run, or computed exactly
   std::string optimumSource;               // "proved" or "exact" when there is an optimum
   std::optional<std::int64_t> fileZ;       // a CSV instance's z: the file's claim, never proof

   std::vector<RunRecord> runs;
   double readSeconds = 0;    // reading its file, outside the runs' budget
   double boundsSeconds = 0;  // its bounds and ranking, inside the budget
   bool interrupted = false;  // Ctrl-C ended the batch early
};

// The name of a solver's method in the records and on kp-solve's command line: "solver",
// "anneal", "exact", "late-acceptance", "tabu", "iterated-local-search", "parallel-tempering".
std::string methodName(Method method);
// The method of such a name; none for another.
std::optional<Method> methodNamed(const std::string& name);

// A record of `prepared`'s instance with its greedy and Dantzig bounds (`bounds`, which
// boundsOf(prepared) gives); for a search alone (`method` "anneal" or a search of
// isSearchAlone()) also the Martello-Toth bound, the best it proves.
BatchRecord recordOf(const PreparedInstance& prepared, const InstanceBounds& bounds,
                     const std::string& method);

// Takes the runs' results into the record: the upper bound becomes the tightest any run proved,
// and the optimum is known when a run proved it, or a run's selection reaches that bound
// (source "proved").
void settle(BatchRecord& batch);

// The best run (not of an empty batch): one that fits beats one that does not, then the higher
// profit (as integers), then the higher value; the first of equals.
std::size_t bestRun(const BatchRecord& batch);

// Whether a run reached the optimum: proved it, or reached the one known.
bool reachesOptimum(const BatchRecord& batch, const SolverResult& run);

// How far below the optimum, or when it is not known below the upper bound, a run's profit is,
// in percent: 0 when it reaches the optimum; none for a run over the capacity or without a
// positive reference. `exact` says whether the optimum was the reference.
std::optional<double> gapPercent(const BatchRecord& batch, const SolverResult& run, bool& exact);

struct RunSummary {
   double best = 0, median = 0, mean = 0, worst = 0;  // of the runs' values
   // The same as integers where they are profits, exact past 2^53: the best, median and worst
   // run's profit when that run fits (a median of two when both fit and their mean is whole).
   std::optional<std::int64_t> bestProfit, medianProfit, worstProfit;
   double meanSeconds = 0;
   std::optional<std::size_t> optimumHits;  // runs that reached the optimum, when it is known
};
RunSummary summaryOf(const BatchRecord& batch);

}  // namespace knapsack
