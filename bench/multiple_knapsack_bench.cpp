// SPDX-License-Identifier: MIT
// Benchmarks of the multiple_knapsack model.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
