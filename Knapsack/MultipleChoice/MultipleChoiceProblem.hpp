// SPDX-License-Identifier: MIT
// The multiple-choice knapsack through the seam (Knapsack/Problem.hpp): MultipleChoiceProblem,
// classes of items of which exactly one item each is taken, and multipleChoiceModel(), which
// reads and tells its layout.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Knapsack/MultipleChoice/MultipleChoiceInstance.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceSolver.hpp"
#include "Knapsack/Problem.hpp"

namespace knapsack::multiplechoice {

class MultipleChoiceProblem final : public Problem {
public:
   explicit MultipleChoiceProblem(MultipleChoiceInstance instance)
       : instance_(std::move(instance)) {}

   const MultipleChoiceInstance& instance() const { return instance_; }

   std::string model() const override { return "multiple-choice"; }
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
   // The relaxation's choice, its value and floor, made once for the record and the status
   // line; none when nothing fits.
   struct Bounds {
      std::optional<Profit> greedy, upper;
      std::optional<double> relaxation;
   };
   const Bounds& bounds() const;

   MultipleChoiceInstance instance_;
   mutable std::once_flag once;
   mutable Bounds made;
};

// The result of `found` in the common schema: its choices, and its selection of the items.
SolverResult resultOf(const MultipleChoiceInstance& instance, const ChoiceResult& found);

// The multiple-choice model: its layout, told from the 0/1 ones by its first lines.
Model multipleChoiceModel();

}  // namespace knapsack::multiplechoice
