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

// Maximises profit - penalty * excess, with the profit as the objective and -penalty * excess
// as the infeasibility measure, so a selection is feasible exactly when it fits. With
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
      return Evaluation(static_cast<double>(profit), -penalty * excessOf(weight), 1, false);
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
