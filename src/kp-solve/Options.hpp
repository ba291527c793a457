// The command line of kp-solve: its options, their parsing and the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "KP-plume.hpp"

namespace kpsolve {

// A command line that cannot be used; the message says why.
class UsageError : public std::runtime_error {
public:
   using std::runtime_error::runtime_error;
};

enum class Output { Text, Csv, Json };

// Seeds of the two random sources: the C library's rand (the knapsack functions) and the
// annealing's generator.
struct Seeds {
   std::uint32_t rand = 0;
   std::uint32_t annealing = 0;
};

struct Options {
   std::string instance;  // the instance file
   KP_plume::InstanceLayout layout = KP_plume::InstanceLayout::Plain;
   std::optional<Seeds> seeds;    // none: the clock and the device
   double timeLimit = 10.0;       // seconds per run
   double alpha = 0.98;           // cooling factor
   int itersPerTemp = 100;        // iterations per temperature
   double initialTemp = 99999;    // initial temperature
   bool greedyStart = false;      // start from the greedy solution
   int runs = 1;                  // independent runs
   std::optional<double> target;  // stop once the best reaches it
   bool exact = false;            // compute the optimum too
   std::string trace;             // CSV file of the stages, if any
   Output output = Output::Text;
   bool quiet = false;  // drop the per-improvement lines
   bool help = false;   // --help was asked for
};

// Reads the command line; throws UsageError for an unknown option, a missing or malformed
// value, or a value out of range.
Options parseOptions(int argc, const char* const* argv);

// The --help text.
std::string usageText();

// "RAND:ANNEALING", the form --seed takes back.
std::string seedText(const Seeds& seeds);

// The largest n x (Q + 1) --exact computes, and the largest capacity table it allocates.
constexpr double exactWorkBound = 1e10;
constexpr std::int64_t exactCapacityBound = std::int64_t{1} << 25;  // 256 MiB of 64-bit entries

}  // namespace kpsolve
