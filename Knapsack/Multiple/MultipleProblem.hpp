// SPDX-License-Identifier: MIT
// The multiple knapsack through the seam (Knapsack/Problem.hpp): MultipleProblem, n items each
// packed into at most one of m knapsacks of their own capacities, and multipleModel(), which
// reads and tells its layout.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Knapsack/Multiple/MultipleInstance.hpp"
#include "Knapsack/Problem.hpp"

namespace knapsack::multiple {

class MultipleProblem final : public Problem {
public:
   explicit MultipleProblem(MultipleInstance instance) : instance_(std::move(instance)) {}

   const MultipleInstance& instance() const { return instance_; }

   std::string model() const override { return "multiple"; }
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
   // The greedy profit and the linear relaxation of the capacities summed, made once for the
   // record and the status line (O(n log n)); the runs bound tighter.
   struct Bounds {
      Profit greedy = 0;
      double dantzig = 0;
      Profit upper = 0;  // the linear relaxation's floor, exact; the runs' exact solver bounds
                         // tighter (the surrogate relaxation's), within their budget
   };
   const Bounds& bounds() const;

   MultipleInstance instance_;
   mutable std::once_flag once;
   mutable Bounds made;
};

// The result of `assignment` (one of `instance`) in the common schema: its selection (the items
// packed), profit, weight (the loads' sum), fit, assignment and loads.
SolverResult resultOf(const MultipleInstance& instance, Assignment assignment);

// The multiple knapsack's model.
Model multipleModel();

}  // namespace knapsack::multiple
