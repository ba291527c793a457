// SPDX-License-Identifier: MIT
// Benchmarks of the multiple_choice model.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
