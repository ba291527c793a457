// SPDX-License-Identifier: MIT
// The unbounded knapsack through the seam (Knapsack/Problem.hpp): UnboundedProblem, an instance
// whose items may be taken any number of times, and unboundedModel(), which reads the 0/1
// layouts as unbounded instances when `--problem unbounded` (or Python's problem=) asks.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Knapsack/Problem.hpp"
#include "Knapsack/Unbounded/UnboundedInstance.hpp"

namespace knapsack::unbounded {

// Solved exactly (solveUnbounded()): the method asked for is the exact solver's whatever it is.
class UnboundedProblem final : public Problem {
public:
   explicit UnboundedProblem(UnboundedInstance instance) : instance_(std::move(instance)) {}

   const UnboundedInstance& instance() const { return instance_; }

   std::string model() const override { return "unbounded"; }
   std::size_t size() const override { return instance_.size(); }
   std::string shape() const override;
   std::string solverText(const SolverOptions& options) const override;
   bool solves(Method m) const override {
      return m == Method::Prove || m == Method::Anneal || m == Method::Exact;
   }
   bool pairsThreads() const override { return false; }
   std::optional<double> relaxationBound() const override;
   SolverResult solve(const SolverOptions& options, const PhaseHook& phase = {}) const override;
   SolverResult greedy() const override;
   BatchRecord record(const std::string& method) const override;

private:
   // Its greedy value and Dantzig's and Martello and Toth's bounds, from one pass of dominance
   // and ranking, made once for the record and the status line.
   struct Bounds {
      std::optional<Profit> greedy, upper;
      std::optional<double> dantzig;
   };
   const Bounds& bounds() const;

   UnboundedInstance instance_;
   mutable std::once_flag once;
   mutable Bounds made;
};

// The unbounded model: the 0/1 layouts, never chosen by the layout alone.
Model unboundedModel();

}  // namespace knapsack::unbounded
