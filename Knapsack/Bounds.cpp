// The greedy selection and the Dantzig bound from one ranking.
#include "Knapsack/Bounds.hpp"

#include "Knapsack/Core.hpp"
#include "Knapsack/Greedy.hpp"
#include "Knapsack/StandardForm.hpp"

namespace knapsack {

InstanceBounds boundsOf(const Instance& instance) {
   InstanceBounds bounds;
   const StandardForm form(instance);
   const Instance& standard = form.reduced();
   if (standard.capacity() < 0) return bounds;
   const Core core = makeCore(standard, 0);
   bounds.greedy = form.expand(greedyStandard(standard, core));
   bounds.greedyProfit = totalsOf(instance, *bounds.greedy).profit;
   DantzigBound dantzig = dantzigStandard(standard, core);
   dantzig.floor += form.baseProfit();
   dantzig.value += static_cast<double>(form.baseProfit());
   bounds.dantzig = dantzig;
   return bounds;
}

}  // namespace knapsack
