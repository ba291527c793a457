// SPDX-License-Identifier: MIT
// The knapsack evaluation per item: the framework's fevaluate on a bit vector, against the
// same sum over packed 64-bit words and against the obvious branching loop; and fevaluate
// against the masked sum on the solutions the program's annealing really evaluates.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"
#include "Knapsack/Value.hpp"
#include "PackedBits.hpp"
#include "Plumage/FEvaluator.hpp"

namespace {

std::vector<bool> randomBits(int n) {
   std::mt19937 gen(2);
   std::vector<bool> bits(n);
   for (int i = 0; i < n; ++i) bits[i] = gen() & 1;
   return bits;
}

void BM_fevaluate(benchmark::State& state) {
   const int n = static_cast<int>(state.range(0));
   benchsupport::installInstance(n);
   const std::vector<bool> bits = randomBits(n);
   for (auto _ : state) benchmark::DoNotOptimize(KP_plume::fevaluate(bits));
   state.SetItemsProcessed(state.iterations() * n);
}

// The same sums over the bits packed in 64-bit words.
void BM_packedWords(benchmark::State& state) {
   const int n = static_cast<int>(state.range(0));
   benchsupport::installInstance(n);
   const std::vector<bool> bits = randomBits(n);
   std::vector<std::uint64_t> words((n + 63) / 64, 0);
   for (int i = 0; i < n; ++i) words[i >> 6] |= std::uint64_t{bits[i]} << (i & 63);
   for (auto _ : state) {
      std::int64_t f = 0;
      std::int64_t load = 0;
      benchsupport::sumPackedWords(words.data(), n, f, load);
      if (load > KP_plume::pKP.Q) f -= 1000000 * (load - KP_plume::pKP.Q);
      benchmark::DoNotOptimize(f);
   }
   state.SetItemsProcessed(state.iterations() * n);
}

// The obvious loop: a branch on every bit. Measured on one fixed solution, so the branch
// predictor learns its bits at small n; the annealing changes them every iteration.
void BM_branchingLoop(benchmark::State& state) {
   const int n = static_cast<int>(state.range(0));
   benchsupport::installInstance(n);
   const std::vector<bool> bits = randomBits(n);
   for (auto _ : state) {
      std::int64_t f = 0;
      std::int64_t load = 0;
      for (int i = 0; i < n; ++i) {
         if (bits[i]) {
            f += KP_plume::pKP.p[i];
            load += KP_plume::pKP.w[i];
         }
      }
      if (load > KP_plume::pKP.Q) f -= 1000000 * (load - KP_plume::pKP.Q);
      benchmark::DoNotOptimize(f);
   }
   state.SetItemsProcessed(state.iterations() * n);
}

// The solutions the program's annealing evaluates, on 10^4 generated items: one in 25 of its
// candidates, up to 4000 of them (the density of their set bits is reported).
const std::vector<std::vector<bool>>& trajectory() {
   static std::vector<std::vector<bool>> kept;
   static std::uint64_t seen = 0;
   if (!kept.empty()) return kept;
   benchsupport::installInstance(10000, 3);
   kestrel::FEvaluator<KP_plume::ESolutionKP, false> recording([](const std::vector<bool>& s) {
      if (seen++ % 25 == 0 && kept.size() < 4000) kept.push_back(s);
      return KP_plume::fevaluate(s);
   });
   using Ev = kestrel::Evaluation<double>;
   srand(3);
   kestrel::RandGen rg(3);
   kestrel::BasicInitialSearch<KP_plume::ESolutionKP, Ev, KP_plume::ESolutionKP> init(
       KP_plume::construtivoAleatorio, recording);
   kestrel::BasicSimulatedAnnealing<KP_plume::ESolutionKP, Ev> sa(
       recording, init, KP_plume::nsFlip, KP_plume::Schedule::alpha,
       KP_plume::Schedule::itersPerTemp, KP_plume::Schedule::initialTemp, rg);
   benchsupport::QuietCout quiet;
   sa.search(kestrel::StopCriteria<Ev>(KP_plume::Schedule::timeLimit));
   return kept;
}

// fevaluate's earlier sum: every item of a word selected through a mask, with no branch.
double maskedValue(const std::vector<bool>& s) {
   const int n = KP_plume::pKP.n;
   const std::uint64_t* words = KP_plume::packedWords(s);
   std::int64_t profit = 0, weight = 0;
   const int whole = n / 64 * 64;
   if (words) benchsupport::sumPackedWords(words, whole, profit, weight);
   for (int i = words ? whole : 0; i < n; ++i) {
      if (s[i]) {
         profit += KP_plume::pKP.p[i];
         weight += KP_plume::pKP.w[i];
      }
   }
   return knapsack::selectionValue(profit, weight, KP_plume::pKP.Q);
}

template <double (*Value)(const std::vector<bool>&)>
void BM_trajectory(benchmark::State& state) {
   const std::vector<std::vector<bool>>& solutions = trajectory();
   benchsupport::installInstance(10000, 3);
   double set = 0;
   for (const auto& s : solutions) set += static_cast<double>(std::count(s.begin(), s.end(), true));
   for (const auto& s : solutions) {  // both sums agree before they are timed
      if (Value(s) != KP_plume::knapsackValue(s)) state.SkipWithError("the sums differ");
   }
   for (auto _ : state) {
      for (const auto& s : solutions) benchmark::DoNotOptimize(Value(s));
   }
   state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(solutions.size()) *
                           10000);
   state.counters["set_share"] = set / (static_cast<double>(solutions.size()) * 10000);
}

BENCHMARK_TEMPLATE(BM_trajectory, KP_plume::knapsackValue)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_trajectory, maskedValue)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_fevaluate)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK(BM_packedWords)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK(BM_branchingLoop)->RangeMultiplier(10)->Range(100, 1000000);

}  // namespace

BENCHMARK_MAIN();
