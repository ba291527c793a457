// SPDX-License-Identifier: MIT
// The bounded knapsack through the seam (Knapsack/Problem.hpp): BoundedProblem, item types with
// a number of copies each, and boundedModel(), which reads and tells the bounded layout.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Knapsack/Bounded/BoundedInstance.hpp"
#include "Knapsack/Problem.hpp"

namespace knapsack::bounded {

class BoundedProblem final : public Problem {
public:
   explicit BoundedProblem(BoundedInstance instance) : instance_(std::move(instance)) {}

   const BoundedInstance& instance() const { return instance_; }

   std::string model() const override { return "bounded"; }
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
   // Its greedy value and Dantzig's and Martello and Toth's bounds, made once for the record
   // and the status line (each an O(n log n) pass).
   struct Bounds {
      std::optional<Profit> greedy, upper;
      std::optional<double> dantzig;
   };
   const Bounds& bounds() const;

   BoundedInstance instance_;
   mutable std::once_flag once;
   mutable Bounds made;
};

// The result of `counts` (a choice of `instance`) in the common schema.
SolverResult resultOf(const BoundedInstance& instance, std::vector<Count> counts);

// The bounded model: its layout, told from the 0/1 ones by its count of numbers.
Model boundedModel();

}  // namespace knapsack::bounded
