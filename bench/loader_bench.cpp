// SPDX-License-Identifier: MIT
// The instance loader on a file of a million items, against a plain `std::ifstream >> int`
// loop over the same file.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.hpp"
#include "KP-plume.hpp"
#include "KP-run.hpp"
#include "Knapsack/Generator.hpp"

namespace {

const std::string& instanceFile() {
   return benchsupport::instanceFile(knapsack::Family::Uncorrelated, 1000000, 1000);
}

void BM_loader(benchmark::State& state) {
   const std::string& file = instanceFile();
   benchsupport::QuietCout quiet;  // the echo is formatted, not written
   for (auto _ : state) {
      lexmill::Scanner scanner = KP_plume::openInstance(file);
      KP_plume::ProblemContext instance;
      instance.load(scanner);
      benchmark::DoNotOptimize(instance.w.data());
   }
}

void BM_streamLoop(benchmark::State& state) {
   const std::string& file = instanceFile();
   for (auto _ : state) {
      std::ifstream in(file);
      int n = 0;
      int Q = 0;
      in >> n >> Q;
      std::vector<int> p(n);
      std::vector<int> w(n);
      for (int& v : p) in >> v;
      for (int& v : w) in >> v;
      benchmark::DoNotOptimize(w.data());
   }
}

BENCHMARK(BM_loader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_streamLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
