// SPDX-License-Identifier: MIT
// The command line of kp-solve: its options (parsed with CLI11) and the help text generated
// from their definitions.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "KP-plume.hpp"
#include "KP-run.hpp"
#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Solver.hpp"

namespace kpsolve {

// A command line that cannot be used; the message says why.
class UsageError : public std::runtime_error {
public:
   using std::runtime_error::runtime_error;
};

enum class Output { Text, Csv, Json, JsonLines };

// How the text report lists the best run's items: a bounded form (the count, then ranges of
// consecutive items up to a line's width), every item, or the count alone.
enum class ItemList { Summary, Full, None };

// The solver (the default: the exact solver and the annealing until the answer is proved), the
// solver's annealing alone, one of the framework's other searches alone (Options::search says
// which), or the program's own annealing with its parameters.
enum class Method { Solver, Anneal, Search, Program };

using knapsack::Format;

// Seeds of the two random sources: the C library's rand (the knapsack functions) and the
// annealing's generator.
struct Seeds {
   std::uint32_t rand = 0;
   std::uint32_t annealing = 0;
};

struct Options {
   Method method = Method::Solver;
   knapsack::Method search = knapsack::Method::Prove;  // with Method::Search, the search
   // The searches' knobs, as given (none: the library's default).
   std::optional<std::uint64_t> history;       // late acceptance's history length
   std::optional<std::uint64_t> tenure;        // tabu search's tenure
   std::optional<std::uint64_t> sample;        // and its sample of moves each step
   std::optional<std::uint64_t> perturbation;  // iterated local search's kick
   std::optional<std::size_t> replicas;        // parallel tempering's ladder
   std::vector<std::string> instances;         // the instance files ("-": standard input)
   Format format = Format::Auto;
   std::string problem = "auto";          // the model; auto: the one the file's layout says
   std::optional<Seeds> seeds;            // none: the clock and the device
   std::optional<double> timeLimit;       // seconds per run; see timeLimitOr()
   std::uint64_t iterations = 0;          // the solver's budget in moves per run instead of seconds
   int jobs = 0;                          // the solver's threads; 0: the cores, at most the runs
   std::optional<std::size_t> memoryMiB;  // the exact solver's states, over the runs at once
   std::string init;                      // the start as given: random, greedy or empty; "" default
   double alpha = KP_plume::Schedule::alpha;              // cooling factor
   int itersPerTemp = KP_plume::Schedule::itersPerTemp;   // iterations per temperature
   double initialTemp = KP_plume::Schedule::initialTemp;  // initial temperature
   bool greedyStart = false;                              // start from the greedy solution
   int runs = 1;                                          // independent runs
   std::optional<double> target;                          // stop once the best reaches it
   bool exact = false;   // the solver: the exact solver alone; the program: the optimum too
   bool trustZ = false;  // a CSV instance's z ends a run that reaches it (it proves nothing)
   std::string trace;    // CSV file of the stages, if any
   Output output = Output::Text;
   ItemList items = ItemList::Summary;  // the text report's list of the best run's items
   bool quiet = false;                  // drop the per-improvement lines
   std::optional<bool> progress;        // the status line; none: when standard error is a terminal
   std::optional<std::string> print;    // --help or --version: this text, and nothing else

   // The program's method reads this one file, in this layout (set before it runs).
   std::string instance;
   KP_plume::InstanceLayout layout = KP_plume::InstanceLayout::Plain;

   // The time limit given, or the method's default.
   double timeLimitOr(double methodDefault) const { return timeLimit.value_or(methodDefault); }
};

// The two methods; each returns the exit status.
int runProgramMethod(const Options& o);
int runSolverMethod(const Options& o);

// Reads the command line. Throws UsageError for an unknown option, a missing or malformed
// value, a value out of range, or an option the chosen method does not take.
Options parseOptions(int argc, const char* const* argv);

// "RAND:ANNEALING", the form --seed takes back.
std::string seedText(const Seeds& seeds);

// The version of kp-solve, the project's.
std::string versionText();

// The largest n x (Q + 1) --exact computes for the program's method, and the largest capacity
// table it allocates.
constexpr double exactWorkBound = 1e10;
constexpr std::int64_t exactCapacityBound = std::int64_t{1} << 25;  // 256 MiB of 64-bit entries

}  // namespace kpsolve
