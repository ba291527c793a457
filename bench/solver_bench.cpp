// Iterations per second of the knapsack solver, built from the framework's components, against
// the same search written as one plain function: the same core, moves, O(1) pricing, cooling,
// cycles and restarts, with no virtual call, no move object and no observer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "Knapsack/Core.hpp"
#include "Knapsack/Generator.hpp"
#include "Knapsack/Solver.hpp"

namespace {

using knapsack::Instance;

// Large enough that the set-up (sorting, the start) is a small part of a run at 10^6 items.
constexpr std::uint64_t kIterations = 10000000;

const Instance& instanceOf(std::size_t n) {
   static std::map<std::size_t, Instance> cache;
   auto found = cache.find(n);
   if (found == cache.end()) {
      found = cache.emplace(n, knapsack::generate(knapsack::Family::StronglyCorrelated, n, 1000, 1))
                  .first;
   }
   return found->second;
}

struct PlainResult {
   std::int64_t best = 0;
   std::uint64_t iterations = 0;
};

// The solver's search in one function, for instances whose profits and weights are positive
// (generated ones are): the solver's ratio order, a core of 50 ranks on each side of the break
// item, greedy start with a fill pass, 70 % of the moves in the core (half of them swaps), the rest
// flips drawn list by list outside it, six cycles alternating between the feasible space and a mild
// penalty, geometric cooling in stages of 1000 moves, and a restart from the best after 10 % of
// a cycle without a new best.
PlainResult plainAnneal(const Instance& in, std::uint64_t iterations, std::uint32_t seed) {
   const std::size_t n = in.size();
   const std::int64_t capacity = in.capacity();
   // The ranking is the solver's own, so that only the searches differ.
   const std::vector<std::uint32_t> order = knapsack::makeCore(in, 50).order;
   std::vector<std::uint8_t> packed(n, 0);
   std::int64_t profit = 0, weight = 0;
   std::size_t breakRank = n;
   for (std::size_t r = 0; r < n; ++r) {
      const std::uint32_t i = order[r];
      if (weight + in.weight(i) <= capacity) {
         if (breakRank == n) {
            packed[i] = 1;
            profit += in.profit(i);
            weight += in.weight(i);
         }
      } else if (breakRank == n) {
         breakRank = r;
      }
   }
   for (std::size_t r = breakRank; r < n; ++r) {  // fill pass
      const std::uint32_t i = order[r];
      if (!packed[i] && weight + in.weight(i) <= capacity) {
         packed[i] = 1;
         profit += in.profit(i);
         weight += in.weight(i);
      }
   }
   const std::size_t coreBegin = breakRank > 50 ? breakRank - 50 : 0;
   const std::size_t coreEnd = std::min(n, breakRank + 51);
   std::vector<std::uint8_t> zone(n);
   for (std::size_t r = 0; r < n; ++r) zone[order[r]] = r < coreBegin ? 0 : r < coreEnd ? 1 : 2;

   std::array<std::vector<std::uint32_t>, 6> lists;
   std::vector<std::uint32_t> position(n);
   const auto rebuild = [&] {
      for (auto& list : lists) list.clear();
      for (std::uint32_t i = 0; i < n; ++i) {
         auto& list = lists[zone[i] * 2 + packed[i]];
         position[i] = static_cast<std::uint32_t>(list.size());
         list.push_back(i);
      }
   };
   const auto relist = [&](std::uint32_t i) {  // after i's bit flipped
      auto& from = lists[zone[i] * 2 + (1 - packed[i])];
      auto& to = lists[zone[i] * 2 + packed[i]];
      const std::uint32_t last = from.back();
      from[position[i]] = last;
      position[last] = position[i];
      from.pop_back();
      position[i] = static_cast<std::uint32_t>(to.size());
      to.push_back(i);
   };
   rebuild();

   std::mt19937 gen(seed);
   std::uniform_real_distribution<double> unit(0.0, 1.0);
   const auto below = [&](std::size_t k) {
      return std::uniform_int_distribution<unsigned>(0, static_cast<unsigned>(k) - 1)(gen);
   };
   const std::uint32_t breakItem = order[std::min(breakRank, n - 1)];
   const double mild =
       1.01 * static_cast<double>(in.profit(breakItem)) / static_cast<double>(in.weight(breakItem));
   const auto excess = [&](std::int64_t w) {
      return static_cast<double>(std::max<std::int64_t>(0, w - capacity));
   };

   // Temperatures at which 3 % and 10^-6 of the worsening core flips are accepted.
   double worse = 0;
   int worsening = 0;
   for (int k = 0; k < 1000; ++k) {
      const std::uint32_t i = order[coreBegin + below(coreEnd - coreBegin)];
      const std::int64_t sign = packed[i] ? -1 : 1;
      const double d = static_cast<double>(sign * in.profit(i)) -
                       mild * (excess(weight + sign * in.weight(i)) - excess(weight));
      if (d < 0) {
         worse -= d;
         ++worsening;
      }
   }
   const double meanWorse = worsening ? worse / worsening : 1.0;
   const double startT = -meanWorse / std::log(0.03);
   const double endT = -meanWorse / std::log(1e-6);

   std::vector<std::uint8_t> best = packed;
   std::int64_t bestProfit = profit, bestWeight = weight;
   PlainResult result;
   const std::uint64_t perCycle = iterations / 6;
   const std::uint64_t stages = std::max<std::uint64_t>(1, perCycle / 1000);
   const double alpha = std::pow(endT / startT, 1.0 / static_cast<double>(stages));
   for (int cycle = 0; cycle < 6; ++cycle) {
      const bool feasibleOnly = cycle % 2 == 0;
      const double penalty = feasibleOnly ? 1e6 : mild;
      double t = startT;
      std::uint64_t sinceBest = 0;
      for (std::uint64_t it = 0; it < perCycle; ++it) {
         if (it % 1000 == 999) t *= alpha;
         std::uint32_t first, second = 0;
         bool swap = false;
         const double u = unit(gen);
         const int outside =
             !lists[0].empty() + !lists[1].empty() + !lists[4].empty() + !lists[5].empty();
         if (u < 0.7 || outside == 0) {
            if (u < 0.35 && !lists[2].empty() && !lists[3].empty()) {
               first = lists[3][below(lists[3].size())];
               second = lists[2][below(lists[2].size())];
               swap = true;
            } else {
               first = order[coreBegin + below(coreEnd - coreBegin)];
            }
         } else {
            unsigned pick = below(static_cast<std::size_t>(outside));
            first = 0;
            for (int list : {1, 0, 5, 4}) {
               if (lists[list].empty()) continue;
               if (pick-- == 0) {
                  first = lists[list][below(lists[list].size())];
                  break;
               }
            }
         }
         std::int64_t dp = packed[first] ? -in.profit(first) : in.profit(first);
         std::int64_t dw = packed[first] ? -in.weight(first) : in.weight(first);
         if (swap) {
            dp += in.profit(second);
            dw += in.weight(second);
         }
         const double oldExcess = excess(weight), newExcess = excess(weight + dw);
         ++sinceBest;
         if (feasibleOnly && newExcess > oldExcess) continue;
         const double delta = static_cast<double>(dp) - penalty * (newExcess - oldExcess);
         if (delta < 0 && unit(gen) >= std::exp(delta / t)) continue;
         packed[first] ^= 1;
         relist(first);
         if (swap) {
            packed[second] ^= 1;
            relist(second);
         }
         profit += dp;
         weight += dw;
         if (weight <= capacity && profit > bestProfit) {
            best = packed;
            bestProfit = profit;
            bestWeight = weight;
            sinceBest = 0;
         } else if (sinceBest > perCycle / 10) {
            packed = best;
            profit = bestProfit;
            weight = bestWeight;
            rebuild();
            sinceBest = 0;
         }
      }
      result.iterations += perCycle;
   }
   result.best = bestProfit;
   return result;
}

void Framework(benchmark::State& state) {
   const Instance& instance = instanceOf(static_cast<std::size_t>(state.range(0)));
   knapsack::SolverOptions options;
   options.timeLimit = 0;
   options.iterations = kIterations;
   options.windowRadius = 0;  // the exact window step is not part of the annealing compared
   std::uint64_t done = 0;
   for (auto _ : state) {
      const knapsack::SolverResult result = knapsack::solve(instance, options);
      if (result.stop != "iterations") {
         state.SkipWithError("the run ended before its budget: it proved an optimum");
         return;
      }
      done += result.iterations;
      benchmark::DoNotOptimize(result.profit);
   }
   state.counters["iterations_per_second"] =
       benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}

void Plain(benchmark::State& state) {
   const Instance& instance = instanceOf(static_cast<std::size_t>(state.range(0)));
   std::uint64_t done = 0;
   for (auto _ : state) {
      const PlainResult result = plainAnneal(instance, kIterations, 1);
      done += result.iterations;
      benchmark::DoNotOptimize(result.best);
   }
   state.counters["iterations_per_second"] =
       benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}

BENCHMARK(Framework)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Plain)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
