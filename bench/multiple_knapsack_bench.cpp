// SPDX-License-Identifier: MIT
// The multiple knapsack's exact solver, one thread, on the sizes of Pisinger's "An exact
// algorithm for large multiple knapsack problems" (1999), named as published: 10 knapsacks of
// similar capacities, 10^4 and 10^5 items, uncorrelated at R = 10^4 and strongly correlated at
// R = 10^3; and the hard ones with few items per knapsack, subset sum, 25 items in 5 knapsacks
// (R = 10^4, similar and dissimilar capacities), with a grid of them: m = 5 and 10, n = 20 to 60.
// Each case solves several seeds under a time limit and reports the mean and the largest time in
// seconds and how many were proved; an answer that does not fit, or a bound below it, ends the case
// in an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "CheckedMain.hpp"
#include "Knapsack/Multiple/MultipleExact.hpp"
#include "Knapsack/Multiple/MultipleGenerator.hpp"

namespace {

using knapsack::Family;
using namespace knapsack::multiple;

struct Case {
   const char* name;
   Family family;
   std::size_t n, m;
   std::int64_t range;
   Capacities capacities;
   int seeds;
   double limit;  // seconds per instance
};

void Exact(benchmark::State& state, const Case& c) {
   double total = 0, worst = 0;
   int proved = 0;
   for (auto _ : state) {
      for (int seed = 1; seed <= c.seeds; ++seed) {
         const MultipleInstance in = generateMultiple(c.family, c.n, c.m, c.range, c.capacities,
                                                      static_cast<std::uint32_t>(seed));
         const auto start = std::chrono::steady_clock::now();
         const auto elapsed = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
         };
         MultipleExactOptions options;
         options.stopRequested = [&] { return elapsed() >= c.limit; };
         const MultipleExactOutcome outcome = solveMultipleExactly(in, options);
         const double seconds = elapsed();
         const Packing packing = packingOf(in, outcome.assignment);
         if (!packing.fits || packing.profit != outcome.profit || outcome.bound < outcome.profit) {
            state.SkipWithError("an answer that does not fit, or a bound below it");
            return;
         }
         total += seconds;
         worst = std::max(worst, seconds);
         proved += outcome.end == MultipleExactEnd::Proved;
      }
   }
   state.counters["mean_s"] = total / c.seeds;
   state.counters["max_s"] = worst;
   state.counters["proved"] = proved;
   state.counters["instances"] = c.seeds;
}

}  // namespace

int main(int argc, char** argv) {
   static std::vector<Case> cases = {
       {"uncorrelated/n=10000/m=10/R=10000", Family::Uncorrelated, 10000, 10, 10000,
        Capacities::Similar, 5, 60},
       {"strongly/n=10000/m=10/R=1000", Family::StronglyCorrelated, 10000, 10, 1000,
        Capacities::Similar, 5, 60},
       {"uncorrelated/n=100000/m=10/R=10000", Family::Uncorrelated, 100000, 10, 10000,
        Capacities::Similar, 3, 60},
       {"strongly/n=100000/m=10/R=1000", Family::StronglyCorrelated, 100000, 10, 1000,
        Capacities::Similar, 3, 60},
       {"subset-sum/n=25/m=5/R=10000/similar", Family::SubsetSum, 25, 5, 10000, Capacities::Similar,
        10, 60},
       {"subset-sum/n=25/m=5/R=10000/dissimilar", Family::SubsetSum, 25, 5, 10000,
        Capacities::Dissimilar, 10, 60},
       {"uncorrelated/n=40/m=10/R=10000/similar", Family::Uncorrelated, 40, 10, 10000,
        Capacities::Similar, 5, 60},
   };
   // Few items per knapsack: m = 5 and 10, n = 20 to 60, subset sum.
   static std::vector<std::string> names;
   names.reserve(12);
   for (std::size_t m : {5, 10}) {
      for (std::size_t n : {20, 40, 60}) {
         for (Capacities capacities : {Capacities::Similar, Capacities::Dissimilar}) {
            names.push_back("subset-sum/n=" + std::to_string(n) + "/m=" + std::to_string(m) +
                            "/R=10000/" + capacitiesName(capacities));
            cases.push_back(
                {names.back().c_str(), Family::SubsetSum, n, m, 10000, capacities, 5, 60});
         }
      }
   }
   for (const Case& c : cases) {
      benchmark::RegisterBenchmark((std::string("MultipleExact/") + c.name).c_str(),
                                   [&c](benchmark::State& state) { Exact(state, c); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
   }
   return benchsupport::runCheckedBenchmarks(argc, argv);
}
