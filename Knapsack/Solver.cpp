// SPDX-License-Identifier: MIT
// solve() and the exact solver alone; the annealing's run and the proving schedule are in
// AnnealingRun.cpp and ProvingRun.cpp.
#include "Knapsack/Solver.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>

#include "Kestrel/Timer.hpp"
#include "Knapsack/Value.hpp"
#include "Knapsack/ZeroOne/Bounds.hpp"
#include "Knapsack/ZeroOne/Exact/Minknap.hpp"
#include "Knapsack/ZeroOne/Greedy.hpp"
#include "Knapsack/ZeroOne/Searches/ZeroOneSearches.hpp"
#include "Knapsack/ZeroOne/SolverRuns.hpp"

namespace knapsack {

namespace {

// The exact solver alone, within the time limit when there is one; on `form` (the instance's
// standard form made already) when it is given.
SolverResult solveExactOnly(const Instance& instance, const SolverOptions& options,
                            const PreparedInstance* prepared = nullptr) {
   const StandardForm* form = prepared ? &prepared->form() : nullptr;
   const kestrel::Timer clock(false);
   std::optional<Minknap> solver;
   if (form) {
      solver.emplace(*form, exactStates(options));
   } else {
      solver.emplace(instance, exactStates(options));
   }
   Minknap& exact = *solver;
   const auto userStop = [&] { return options.stopRequested && options.stopRequested(); };
   ExactControl control;
   control.stop = [&] {
      return userStop() || (options.timeLimit > 0 && clock.inSecs() >= options.timeLimit);
   };
   const ExactStatus status = exact.run(control);
   SolverResult result;
   if (status == ExactStatus::NoFit || instance.size() == 0) {
      SolverOptions quick = options;
      quick.method = Method::Anneal;
      quick.iterations = 1;
      quick.timeLimit = 0;
      const PreparedInstance prepared(instance, quick.coreRadius, quick.windowRadius);
      result = anneal(prepared, quick, nullptr);  // answered without a search
      result.iterations = 0;
   } else {
      result.stop = status == ExactStatus::MemoryLimit ? Stop::Memory
                    : userStop()                       ? Stop::Interrupted
                                                       : Stop::Time;
      // Unproved, the answer is never below the greedy selection: the solver's own best may
      // not be recoverable in time, and its fallback fills the room in no order. Proved, only
      // when the budget ended before its selection was recovered.
      const auto greedy = [&] {
         return prepared ? prepared->form().expand(
                               greedyStandard(prepared->standard(), prepared->core()))
                         : *greedySelection(instance);
      };
      if (status != ExactStatus::Proved) result.select(instance, greedy());
      takeExact(instance, exact, result, options, [&clock] { return clock.inSecs(); });
      if (result.boundIsOptimum) keepBetter(instance, result, greedy());
   }
   result.exactSeconds = result.seconds = clock.inSecs();
   return result;
}

}  // namespace

SolverResult solve(const Instance& instance, const SolverOptions& options) {
   switch (options.method) {
      case Method::Anneal: {
         const PreparedInstance prepared(instance, options.coreRadius, options.windowRadius);
         return anneal(prepared, options, nullptr);
      }
      case Method::Exact:
         return solveExactOnly(instance, options);
      case Method::LateAcceptance:
      case Method::Tabu:
      case Method::IteratedLocalSearch:
      case Method::ParallelTempering:
         return searchAlone(PreparedInstance(instance, options.coreRadius, options.windowRadius),
                            options);
      case Method::Prove:
         break;
   }
   return prove(instance, nullptr, options);
}

SolverResult solve(const PreparedInstance& prepared, const SolverOptions& options) {
   switch (options.method) {
      case Method::Anneal:
         return anneal(prepared, options, nullptr);
      case Method::Exact:
         return solveExactOnly(prepared.original(), options, &prepared);
      case Method::LateAcceptance:
      case Method::Tabu:
      case Method::IteratedLocalSearch:
      case Method::ParallelTempering:
         return searchAlone(prepared, options);
      case Method::Prove:
         break;
   }
   return prove(prepared.original(), &prepared, options);
}

void SolverResult::select(const Instance& instance, std::vector<bool> chosen) {
   selection = std::move(chosen);
   const Totals totals = totalsOf(instance, selection);
   profit = totals.profit;
   weight = totals.weight;
   feasible = totals.weight <= instance.capacity();
   value = selectionValue(totals.profit, totals.weight, instance.capacity());
}

bool worseResult(const SolverResult& a, const SolverResult& b) {
   if (a.feasible != b.feasible) return b.feasible;
   if (a.feasible) return a.profit < b.profit;
   return a.value < b.value;
}

std::size_t runThreads(SolverOptions& options, std::size_t allowed, std::size_t runs,
                       bool exactThreads) {
   options.exactThread = exactThreads && allowed >= 2;
   const bool pairs =
       options.method == Method::Prove && options.iterations == 0 && options.exactThread;
   const std::size_t threads = std::min(pairs ? allowed / 2 : allowed, runs);
   // The memory given (or the default) is shared by the runs at once.
   const std::size_t total = options.exactMemory > 0 ? options.exactMemory : defaultExactMemory();
   options.exactMemory = std::max<std::size_t>(total / std::max<std::size_t>(threads, 1), 1);
   return threads;
}

void takeExact(const Instance& instance, Minknap& exact, SolverResult& result,
               const SolverOptions& options, const std::function<double()>& elapsed) {
   if (exact.status() == ExactStatus::NoFit || !exact.setUp()) return;
   exact.release();
   const auto beats = [&result](std::int64_t profit) {
      return !result.feasible || result.selection.empty() || profit > result.profit;
   };
   const auto userStop = [&options] { return options.stopRequested && options.stopRequested(); };
   bool stopped = false;
   ExactControl recovery;
   recovery.stop = [&] {
      if (!stopped) stopped = userStop() || pastTolerance(options, elapsed());
      return stopped;
   };
   const std::optional<std::int64_t> own = exact.ownProfit();
   if (own && beats(*own)) {
      SolverResult taken = result;
      taken.select(instance, exact.ownSelection(recovery));
      // The recovery's fallback has less profit than the solver's best; a selection that is
      // not what it claims would be a fault of the solver, and is never reported.
      if (taken.feasible && taken.selection.size() == instance.size() && beats(taken.profit)) {
         assert(taken.profit <= *own);
         result = std::move(taken);
      }
   }
   const std::int64_t upper = exact.upperBound();
   result.bound = result.bound ? std::min(*result.bound, upper) : upper;
   result.provenOptimal = result.feasible && result.profit >= *result.bound;
   result.boundIsOptimum = !result.provenOptimal && exact.status() == ExactStatus::Proved;
   if (result.provenOptimal) {
      result.stop = Stop::Optimum;
   } else if (result.boundIsOptimum) {
      result.stop = !stopped ? Stop::Memory : userStop() ? Stop::Interrupted : Stop::Time;
   }
}

bool pastTolerance(const SolverOptions& options, double seconds) {
   const double limit = options.timeLimit;
   return limit > 0 && seconds >= limit + std::max(0.03 * limit, 0.03);
}

void keepBetter(const Instance& instance, SolverResult& result, std::vector<bool> selection) {
   SolverResult other = result;
   other.select(instance, std::move(selection));
   if (!worseResult(result, other)) return;
   result = std::move(other);
   if (result.feasible && result.bound && result.profit >= *result.bound) {
      result.provenOptimal = true;
      result.boundIsOptimum = false;
      result.stop = Stop::Optimum;
   }
}

std::size_t defaultExactMemory() {
   std::size_t memory = machineMemory();
   // A process limited in address space (ulimit -v) keeps three quarters of it for the rest of
   // the run: states grown up to that limit made any other allocation of the run fail with it.
   rlimit limit{};
   if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      const auto space = static_cast<std::size_t>(limit.rlim_cur);
      memory = memory == 0 ? space : std::min(memory, space);
   }
   return memory / 4;
}

std::size_t machineMemory() {
   const long pages = sysconf(_SC_PHYS_PAGES);
   const long pageSize = sysconf(_SC_PAGE_SIZE);
   if (pages <= 0 || pageSize <= 0) return 0;
   return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

std::size_t exactStates(const SolverOptions& options) {
   std::size_t bytes = options.exactMemory;
   if (bytes == 0) bytes = defaultExactMemory();
   if (bytes == 0) return Minknap::defaultMaxStates;
   return std::max<std::size_t>(bytes / Minknap::bytesPerState, 2);
}

std::optional<std::int64_t> martelloTothBound(const Instance& instance) {
   return martelloTothBound(PreparedInstance(instance));
}

}  // namespace knapsack
