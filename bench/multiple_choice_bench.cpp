// SPDX-License-Identifier: MIT
// The multiple-choice exact solver on Pisinger's classes (one thread), named as his paper "A
// minimal algorithm for the multiple-choice knapsack problem" (1995) gives them: classes x
// items per class, the family and the range R. Each case solves several seeds and reports the
// mean and the largest time in milliseconds, beside the paper's mean where it gives one (1995
// hardware, seconds) as a ratio, and how many runs the memory limit stopped (the states'
// history takes 8 bytes a state: the exact solver's default limit, a quarter of the machine's
// memory, applies). It ends in an error when a proof does not hold: a choice that does not fit,
// a bound below its profit, or a run called proved below its bound. --seeds N sets the seeds
// (default 5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "CheckedMain.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceExact.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceGenerator.hpp"
#include "Knapsack/Solver.hpp"  // defaultExactMemory()

namespace {

using benchsupport::secondsOf;
using knapsack::multiplechoice::ChoiceFamily;

struct Case {
   std::size_t classes, size;
   ChoiceFamily family;
   std::int64_t range;
   double published;  // the paper's mean in seconds; 0: none given here
};

void ExactOnClass(benchmark::State& state, const Case& c, int seeds) {
   double total = 0, most = 0, states = 0;
   int unproved = 0;
   bool held = true;
   knapsack::multiplechoice::ExactOptions options;
   options.maxBytes = knapsack::defaultExactMemory();
   for (auto _ : state) {
      for (int seed = 1; seed <= seeds; ++seed) {
         const auto in = knapsack::multiplechoice::generateMultipleChoice(
             c.family, c.classes, c.size, c.range, static_cast<std::uint32_t>(seed));
         knapsack::multiplechoice::ExactOutcome outcome;
         const double seconds =
             secondsOf([&] { outcome = knapsack::multiplechoice::solveExactly(in, options); });
         total += seconds;
         most = std::max(most, seconds);
         states += static_cast<double>(outcome.work);
         const auto totals = knapsack::multiplechoice::totalsOf(in, outcome.choice);
         const bool proved = outcome.end == knapsack::multiplechoice::ExactEnd::Proved;
         unproved += proved ? 0 : 1;
         held = held && outcome.bound && *outcome.bound >= outcome.profit &&
                (!proved || *outcome.bound == outcome.profit) && totals.profit == outcome.profit &&
                totals.weight <= in.capacity();
      }
   }
   if (!held) state.SkipWithError("a proof does not hold");
   state.counters["unproved"] = unproved;
   const double mean = total / seeds;
   state.counters["mean_ms"] = 1e3 * mean;
   state.counters["max_ms"] = 1e3 * most;
   state.counters["states"] = states / seeds;
   if (c.published > 0) {
      state.counters["paper_s"] = c.published;
      state.counters["mean_over_paper"] = mean / c.published;
   }
}

}  // namespace

int main(int argc, char** argv) {
   int seeds = 5;
   std::vector<char*> rest;
   for (int i = 0; i < argc; ++i) {
      if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
         seeds = std::max(1, std::atoi(argv[++i]));
      } else {
         rest.push_back(argv[i]);
      }
   }
   int count = static_cast<int>(rest.size());
   // The paper's figures for three of them: 7.30 s, 92.5 s and 0.31 s.
   std::vector<Case> cases;
   for (ChoiceFamily family : knapsack::multiplechoice::allChoiceFamilies()) {
      for (std::size_t classes : {std::size_t{1000}, std::size_t{10000}}) {
         for (std::int64_t range : {std::int64_t{1000}, std::int64_t{10000}}) {
            double published = 0;
            if (family == ChoiceFamily::StronglyCorrelated && classes == 1000) {
               published = range == 1000 ? 7.30 : 92.5;
            }
            if (family == ChoiceFamily::Uncorrelated && classes == 10000 && range == 10000) {
               published = 0.31;
            }
            cases.push_back({classes, 10, family, range, published});
         }
      }
   }
   for (const Case& c : cases) {
      const std::string name = "MultipleChoiceExact/" +
                               knapsack::multiplechoice::choiceFamilyName(c.family) + "/" +
                               std::to_string(c.classes) + "x" + std::to_string(c.size) +
                               "/R=" + std::to_string(c.range);
      benchmark::RegisterBenchmark(
          name.c_str(), [c, seeds](benchmark::State& state) { ExactOnClass(state, c, seeds); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
   }
   return benchsupport::runCheckedBenchmarks(count, rest.data());
}
