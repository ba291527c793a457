// The knapsack evaluation per item: the framework's fevaluate on a bit vector, against the
// same sum over packed 64-bit words and against the obvious branching loop.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"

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

BENCHMARK(BM_fevaluate)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK(BM_packedWords)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK(BM_branchingLoop)->RangeMultiplier(10)->Range(100, 1000000);

}  // namespace

BENCHMARK_MAIN();
