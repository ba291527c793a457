// SPDX-License-Identifier: MIT
// The batch record's bounds, best run, gap and summary.
#include "Knapsack/Results.hpp"

#include <algorithm>
#include <numeric>

namespace knapsack {

namespace {

struct NamedMethod {
   Method method;
   const char* name;
};
constexpr NamedMethod methodNames[] = {{Method::Prove, "solver"},
                                       {Method::Anneal, "anneal"},
                                       {Method::Exact, "exact"},
                                       {Method::LateAcceptance, "late-acceptance"},
                                       {Method::Tabu, "tabu"},
                                       {Method::IteratedLocalSearch, "iterated-local-search"},
                                       {Method::ParallelTempering, "parallel-tempering"}};

}  // namespace

std::string methodName(Method method) {
   for (const NamedMethod& m : methodNames) {
      if (m.method == method) return m.name;
   }
   return "";
}

std::optional<Method> methodNamed(const std::string& name) {
   for (const NamedMethod& m : methodNames) {
      if (name == m.name) return m.method;
   }
   return std::nullopt;
}

BatchRecord recordOf(const PreparedInstance& prepared, const InstanceBounds& bounds,
                     const std::string& method) {
   const Instance& instance = prepared.original();
   BatchRecord batch;
   batch.n = instance.size();
   batch.capacity = instance.capacity();
   batch.method = method;
   if (bounds.greedy) batch.greedy = bounds.greedyProfit;
   if (bounds.dantzig) batch.dantzigBound = bounds.dantzig->value;
   batch.dantzig = bounds.dantzig;
   // A search alone proves only what the Dantzig floor shows: U2 is the better bound.
   const std::optional<Method> named = methodNamed(method);
   if (named && (*named == Method::Anneal || isSearchAlone(*named))) {
      batch.upperBound = martelloTothBound(prepared);
   }
   return batch;
}

void settle(BatchRecord& batch) {
   for (const RunRecord& run : batch.runs) {
      const std::optional<std::int64_t>& bound = run.result.bound;
      if (bound) batch.upperBound = std::min(batch.upperBound.value_or(*bound), *bound);
   }
   // A run proves the optimum by reaching it, or by proving its bound the optimum when its
   // budget ended before a selection of it was recovered.
   for (const RunRecord& run : batch.runs) {
      const SolverResult& r = run.result;
      if (batch.optimum) break;
      const std::optional<std::int64_t> proved = r.provenOptimal
                                                     ? std::optional<std::int64_t>(r.profit)
                                                 : r.boundIsOptimum ? r.bound
                                                                    : std::nullopt;
      if (proved && batch.upperBound == *proved) {
         batch.optimum = *proved;
         batch.optimumSource = "proved";
      }
   }
   // A selection that fits and reaches the record's bound (the set-up's, tighter than the
   // run's own) proves it too.
   for (const RunRecord& run : batch.runs) {
      if (batch.optimum || !batch.upperBound) break;
      if (run.result.feasible && run.result.profit == *batch.upperBound) {
         batch.optimum = run.result.profit;
         batch.optimumSource = "proved";
      }
   }
}

std::size_t bestRun(const BatchRecord& batch) {
   std::size_t best = 0;
   for (std::size_t k = 1; k < batch.runs.size(); ++k) {
      if (worseResult(batch.runs[best].result, batch.runs[k].result)) best = k;
   }
   return best;
}

bool reachesOptimum(const BatchRecord& batch, const SolverResult& run) {
   return run.feasible && (run.provenOptimal || (batch.optimum && run.profit >= *batch.optimum));
}

std::optional<double> gapPercent(const BatchRecord& batch, const SolverResult& run, bool& exact) {
   exact = batch.optimum.has_value();
   if (!run.feasible) return std::nullopt;
   if (reachesOptimum(batch, run)) return 0.0;
   const std::optional<std::int64_t> reference = exact ? batch.optimum : batch.upperBound;
   if (!reference || *reference <= 0) return std::nullopt;
   const auto upper = static_cast<double>(*reference);
   return std::max(0.0, 100.0 * (upper - static_cast<double>(run.profit)) / upper);
}

RunSummary summaryOf(const BatchRecord& batch) {
   RunSummary s;
   std::vector<const SolverResult*> runs;
   for (const RunRecord& run : batch.runs) runs.push_back(&run.result);
   if (runs.empty()) return s;
   std::stable_sort(runs.begin(), runs.end(), [](const SolverResult* a, const SolverResult* b) {
      return worseResult(*a, *b);
   });
   const auto value = [](const SolverResult* r) {
      return r->feasible ? static_cast<double>(r->profit) : r->value;
   };
   const auto profit = [](const SolverResult* r) {
      return r->feasible ? std::optional<std::int64_t>(r->profit) : std::nullopt;
   };
   const std::size_t k = runs.size();
   s.worst = value(runs.front());
   s.worstProfit = profit(runs.front());
   s.best = value(runs.back());
   s.bestProfit = profit(runs.back());
   if (k % 2 == 1) {
      s.median = value(runs[k / 2]);
      s.medianProfit = profit(runs[k / 2]);
   } else {
      const SolverResult* low = runs[k / 2 - 1];
      const SolverResult* high = runs[k / 2];
      s.median = (value(low) + value(high)) / 2;
      if (low->feasible && high->feasible && (low->profit - high->profit) % 2 == 0) {
         // Without overflow: the difference of two profits of one instance fits in 64 bits.
         s.medianProfit = low->profit + (high->profit - low->profit) / 2;
      }
   }
   double sum = 0;
   for (const SolverResult* r : runs) sum += value(r);
   s.mean = sum / static_cast<double>(k);
   for (const RunRecord& run : batch.runs) s.meanSeconds += run.result.seconds / k;
   if (batch.optimum) {
      s.optimumHits = static_cast<std::size_t>(
          std::count_if(batch.runs.begin(), batch.runs.end(),
                        [&](const RunRecord& run) { return reachesOptimum(batch, run.result); }));
   }
   return s;
}

}  // namespace knapsack
