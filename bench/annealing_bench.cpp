// SPDX-License-Identifier: MIT
// One complete annealing with the driver's parameters, per iteration, against the same
// algorithm written as one plain function over a std::vector<bool> and over packed 64-bit
// words (same draws, same full evaluation, same copy of the solution per iteration).
#include <sys/time.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"
#include "KP-plume.hpp"
#include "Kestrel/RandGen.hpp"

namespace {

using namespace KP_plume;

using benchsupport::Outcome;

// The annealing of the framework, ended after `stages` temperature stages at the latest.
Outcome frameworkAnneal(unsigned seed, int stages) {
   return benchsupport::driverAnnealing(seed, stages);
}

double secondsSince(const timeval& start) {
   timeval now;
   gettimeofday(&now, nullptr);
   return (double(now.tv_sec) * 1e6 + double(now.tv_usec) - double(start.tv_sec) * 1e6 -
           double(start.tv_usec)) *
          1e-6;
}

double penalised(std::int64_t f, std::int64_t load) {
   if (load > pKP.Q) f -= 1000000 * (load - pKP.Q);
   return static_cast<double>(f);
}

// The solution as a std::vector<bool>, as the framework holds it, valued by the same plain
// function fevaluate wraps.
struct BitVector {
   using Solution = std::vector<bool>;
   static Solution make(const std::vector<bool>& bits) { return bits; }
   static void flip(Solution& s, int k) { s[k].flip(); }
   static std::vector<bool> bits(const Solution& s) { return s; }
   static double evaluate(const Solution& s) { return knapsackValue(s); }
};

// The solution packed in 64-bit words.
struct PackedWords {
   using Solution = std::vector<std::uint64_t>;
   static Solution make(const std::vector<bool>& bits) {
      Solution s((bits.size() + 63) / 64, 0);
      for (std::size_t i = 0; i < bits.size(); ++i) s[i >> 6] |= std::uint64_t{bits[i]} << (i & 63);
      return s;
   }
   static void flip(Solution& s, int k) { s[k >> 6] ^= std::uint64_t{1} << (k & 63); }
   static std::vector<bool> bits(const Solution& s) {
      std::vector<bool> out(pKP.n);
      for (int i = 0; i < pKP.n; ++i) out[i] = (s[i >> 6] >> (i & 63)) & 1;
      return out;
   }
   static double evaluate(const Solution& s) {
      std::int64_t f = 0;
      std::int64_t load = 0;
      benchsupport::sumPackedWords(s.data(), pKP.n, f, load);
      return penalised(f, load);
   }
};

bool betterStrict(double a, double b) {
   const double d = a - b;
   return !(std::abs(d) <= 0.0001) && d > 0;
}

// The framework's annealing, written out as one function over the given solution type.
template <class Policy>
Outcome plainAnneal(unsigned seed, int stages) {
   srand(seed);
   kestrel::RandGen rg(seed);
   timeval created;
   gettimeofday(&created, nullptr);
   const double timelimit = 10.0;
   std::cout << "SA search(" << timelimit << ")" << std::endl;
   timeval started;
   gettimeofday(&started, nullptr);

   std::vector<bool> first(pKP.n, false);
   for (int i = 0; i < pKP.n; ++i) first[i] = (rand() & 1) == 1;
   typename Policy::Solution se = Policy::make(first);
   double e = Policy::evaluate(se);
   typename Policy::Solution star = se;
   double eStar = e;
   typename Policy::Solution current = se;
   double T = 99999;
   int left = stages;
   while (!(left-- <= 0 || T <= 0.000001 || secondsSince(started) >= timelimit) &&
          !(secondsSince(created) >= timelimit)) {
      int iterT = 0;
      while (iterT < 100 && secondsSince(started) < timelimit) {
         (void)rg.rand(1u);
         const int k = rand() % pKP.n;
         current = se;
         Policy::flip(current, k);
         const double eCurrent = Policy::evaluate(current);
         if (betterStrict(eCurrent, e)) {
            se = current;
            e = eCurrent;
            if (betterStrict(e, eStar)) {
               star = se;
               eStar = e;
               std::cout << "Best fo: " << e << " Found on Iter = " << iterT << " and T = " << T
                         << std::endl;
            }
         } else {
            const double x = rg.rand01();
            if (x < std::exp(-std::abs(eCurrent - e) / T)) {
               se = current;
               e = eCurrent;
            }
         }
         ++iterT;
      }
      T = T * 0.98;
   }
   std::cout << "T=" << T << std::endl;
   return {Policy::bits(star), eStar};
}

// Temperature stages before the floor of 10^-6 ends the schedule.
int scheduleStages() {
   double T = 99999;
   int k = 0;
   while (!(T <= 0.000001)) {
      T = T * 0.98;
      ++k;
   }
   return k;
}

// Stages measured per size: the whole schedule where it is quick, fewer where it is not.
int stagesFor(int n) { return n <= 1000 ? scheduleStages() : n <= 10000 ? 40 : 5; }

template <Outcome (*Anneal)(unsigned, int)>
void BM_anneal(benchmark::State& state) {
   const int n = static_cast<int>(state.range(0));
   benchsupport::installInstance(n);
   const int stages = stagesFor(n);
   benchsupport::QuietCout quiet;
   // The three versions must make the same search, or the comparison means nothing.
   const Outcome reference = frameworkAnneal(7, stages);
   const Outcome mine = Anneal(7, stages);
   if (mine.best != reference.best || mine.value != reference.value) {
      state.SkipWithError("the run differs from the framework's");
      return;
   }
   unsigned seed = 100;
   for (auto _ : state) benchmark::DoNotOptimize(Anneal(seed++, stages));
   const double iterations = 100.0 * std::min(stages, scheduleStages());
   state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * iterations));
   state.counters["per_iteration"] = benchmark::Counter(
       iterations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(BM_anneal, frameworkAnneal)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_anneal, plainAnneal<BitVector>)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_anneal, plainAnneal<PackedWords>)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
