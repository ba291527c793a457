// SPDX-License-Identifier: MIT
// Helpers of the benchmarks: generated instances installed as the global instance or written
// to a file, a sink for the output the measured code writes, and the clock and median of the
// measurements that run side by side.
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "KP-plume.hpp"
#include "KP-reference.hpp"
#include "KP-run.hpp"
#include "Kestrel/Heuristics/SA/BasicSimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Knapsack/Generator.hpp"
#include "QuietOutput.hpp"

namespace benchsupport {

// The benchmarks' silencer of std::cout is the program's own.
using KP_plume::QuietCout;

// A generated uncorrelated instance of n items, as the program holds it.
inline KP_plume::ProblemContext generatedProblem(int n, unsigned seed = 1) {
   const knapsack::Instance generated =
       knapsack::generate(knapsack::Family::Uncorrelated, static_cast<std::size_t>(n), 1000, seed);
   KP_plume::ProblemContext problem;
   problem.n = n;
   problem.Q = static_cast<int>(generated.capacity());
   problem.p.assign(generated.profits().begin(), generated.profits().end());
   problem.w.assign(generated.weights().begin(), generated.weights().end());
   return problem;
}

// A file in the temporary folder holding a generated instance (seed 1) in the plain layout,
// written once per process.
inline const std::string& instanceFile(knapsack::Family family, std::size_t n, std::int64_t range) {
   static std::map<std::tuple<knapsack::Family, std::size_t, std::int64_t>, std::string> files;
   std::string& path = files[{family, n, range}];
   if (path.empty()) {
      path = (std::filesystem::temp_directory_path() /
              ("kp-bench-" + knapsack::familyName(family) + "-" + std::to_string(n) + "-" +
               std::to_string(range) + ".txt"))
                 .string();
      std::ofstream out(path);
      knapsack::writeInstance(out, knapsack::generate(family, n, range, 1));
   }
   return path;
}

// Seconds that one call of `work` takes.
template <class Work>
double secondsOf(Work&& work) {
   const auto start = std::chrono::steady_clock::now();
   work();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Iterations per second of one call of `run`, which returns the iterations it made.
template <class Run>
double rateOf(Run&& run) {
   std::uint64_t done = 0;
   const double seconds = secondsOf([&] { done = run(); });
   return static_cast<double>(done) / seconds;
}

// The median of measurements (the upper one of an even count).
inline double median(std::vector<double> values) {
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

// Makes a generated uncorrelated instance of n items the global instance.
inline void installInstance(int n, unsigned seed = 1) { KP_plume::pKP = generatedProblem(n, seed); }

// The best pair of one annealing run.
struct Outcome {
   std::vector<bool> best;
   double value = 0;
};

// The driver's annealing (alpha 0.98, 100 iterations per stage, initial temperature 99999,
// 10 s) on the global instance, both random sources seeded with `seed`, ended after `stages`
// temperature stages at the latest.
inline Outcome driverAnnealing(unsigned seed, int stages = INT_MAX) {
   using namespace KP_plume;
   using Ev = kestrel::Evaluation<double>;
   using SA = kestrel::BasicSimulatedAnnealing<ESolutionKP, Ev>;
   srand(seed);
   kestrel::RandGen rg(seed);
   kestrel::BasicInitialSearch<ESolutionKP, Ev, ESolutionKP> init(construtivoAleatorio, avaliador);
   SA sa(avaliador, init, nsFlip, Schedule::alpha, Schedule::itersPerTemp, Schedule::initialTemp,
         rg);
   sa.specificStopBy = [rule = sa.specificStopBy, left = stages](
                           const ESolutionKP& best, const kestrel::StopCriteria<Ev>& stop,
                           SA* me) mutable { return left-- <= 0 || rule(best, stop, me); };
   sa.search(kestrel::StopCriteria<Ev>(Schedule::timeLimit));
   return {sa.best->first, sa.best->second.evaluation()};
}

// The profits and weights of the selected items of the global instance, the bits packed 64 to
// a word, lowest first: the loop a hand-written solver over plain words would use.
inline void sumPackedWords(const std::uint64_t* words, int n, std::int64_t& profit,
                           std::int64_t& weight) {
   const int* p = KP_plume::pKP.p.data();
   const int* w = KP_plume::pKP.w.data();
   for (int base = 0; base < n; base += 64) {
      const std::uint64_t word = words[base / 64];
      const int count = n - base < 64 ? n - base : 64;
      std::int64_t wordProfit = 0;
      std::int64_t wordWeight = 0;
      for (int j = 0; j < count; ++j) {
         const std::int32_t mask = -static_cast<std::int32_t>((word >> j) & 1);
         wordProfit += mask & p[base + j];
         wordWeight += mask & w[base + j];
      }
      profit += wordProfit;
      weight += wordWeight;
   }
}

}  // namespace benchsupport
