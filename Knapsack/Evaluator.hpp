// SPDX-License-Identifier: MIT
// KnapsackEvaluator, the search value of a selection: its profit, with an infeasibility measure
// of a penalty per unit of weight over the capacity.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Kestrel/Evaluator.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/Solution.hpp"
#include "Knapsack/Value.hpp"

namespace knapsack {

// Maximises profit - penalty * excess. The infeasibility measure is -excess itself, a whole
// number, so that a selection is feasible exactly when it fits, whatever the penalty (with a
// mild penalty of 10^-8 per unit, -penalty * excess would pass for zero within the framework's
// tolerance); the objective, profit - (penalty - 1) * excess, carries the rest. With
// `feasibleOnly`, moves that would add to the excess are refused (see KnapsackMove), so a
// search stays in the feasible space once it is there. The penalty is the program's 1000000
// per unit unless set otherwise; the value reported to users is always selectionValue().
// Holds the instance by reference.
class KnapsackEvaluator final : public kestrel::Evaluator<Solution, Evaluation, ESolution> {
public:
   explicit KnapsackEvaluator(const Instance& instance) : instance(instance) {}

   // A full evaluation: the totals are added up afresh from the bits, O(n).
   Evaluation evaluate(const Solution& s) override {
      const Totals totals = totalsOf(instance, s.packed);
      return valueOf(totals.profit, totals.weight);
   }

   bool isMinimization() const override { return false; }

   // The evaluation of a selection with these totals.
   Evaluation valueOf(std::int64_t profit, std::int64_t weight) const {
      return changeOf(profit, excessOf(weight));
   }

   // The change of evaluation when the profit changes by `profit` and the excess by `excess`.
   Evaluation changeOf(std::int64_t profit, double excess) const {
      return Evaluation(objectiveOf(profit, excess), -excess, 1, false);
   }

   // The objective part of the evaluation (the infeasibility measure is -excess).
   double objectiveOf(std::int64_t profit, double excess) const {
      return static_cast<double>(profit) - (penalty - 1) * excess;
   }

   // The weight over the capacity, as a double.
   double excessOf(std::int64_t weight) const {
      return static_cast<double>(std::max<std::int64_t>(0, weight - instance.capacity()));
   }

   const Instance& getInstance() const { return instance; }

   double penalty = static_cast<double>(penaltyPerUnit);  // per unit of excess weight
   bool feasibleOnly = false;                             // refuse moves that add to the excess

private:
   const Instance& instance;
};

}  // namespace knapsack
