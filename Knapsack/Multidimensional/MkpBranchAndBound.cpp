// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpBranchAndBound.hpp"

#include <algorithm>
#include <cmath>

#include "Knapsack/Multidimensional/MkpClp.hpp"
#include "Knapsack/Multidimensional/MkpSearch.hpp"

namespace knapsack::mkp {

namespace {

class Search {
public:
   Search(const MkpInstance& instance, std::vector<bool> incumbent,
          const std::atomic<std::int64_t>* shared, const std::function<bool()>& stop)
       : instance(instance), shared(shared), stop(stop) {
      result.profit = MkpSolution(instance, incumbent).profit();
      result.selection = std::move(incumbent);
      loadRelaxation(model, instance);
   }

   BranchAndBoundResult run() {
      result.proved = node();
      return result;
   }

private:
   std::int64_t bestKnown() const {
      const std::int64_t other = shared ? shared->load(std::memory_order_relaxed) : 0;
      return std::max(result.profit, other);
   }

   // Settles the node of the current bounds; false when stopped before it was.
   bool node() {
      if (stop && stop()) return false;
      ++result.nodes;
      model.dual();
      if (model.isProvenPrimalInfeasible()) return true;
      if (!model.isProvenOptimal()) return false;  // nothing is proved of an unsolved node
      const double value = model.objectiveValue();
      const auto bound =
          static_cast<std::int64_t>(std::floor(value + 1e-6 * std::max(1.0, std::abs(value))));
      if (bound <= bestKnown()) return true;
      const double* x = model.getColSolution();
      std::size_t branch = instance.size();
      double farthest = 1e-6;
      for (std::size_t j = 0; j < instance.size(); ++j) {
         const double away = std::min(x[j], 1 - x[j]);
         if (away > farthest) {
            farthest = away;
            branch = j;
         }
      }
      if (branch == instance.size()) {  // integral: a selection that fits
         std::vector<bool> chosen(instance.size());
         for (std::size_t j = 0; j < instance.size(); ++j) chosen[j] = x[j] > 0.5;
         const MkpSolution found(instance, chosen);
         if (found.profit() > result.profit && fits(instance, found.loads())) {
            result.profit = found.profit();
            result.selection = std::move(chosen);
         }
         return true;
      }
      const int column = static_cast<int>(branch);
      bool settled = true;
      for (double side : {1.0, 0.0}) {
         model.setColumnBounds(column, side, side);
         settled = node() && settled;
         if (!settled) break;
      }
      model.setColumnBounds(column, 0.0, 1.0);
      return settled;
   }

   const MkpInstance& instance;
   const std::atomic<std::int64_t>* shared;
   const std::function<bool()>& stop;
   ClpSimplex model;
   BranchAndBoundResult result;
};

}  // namespace

BranchAndBoundResult branchAndBound(const MkpInstance& instance, std::vector<bool> incumbent,
                                    const std::atomic<std::int64_t>* shared,
                                    const std::function<bool()>& stop) {
   return Search(instance, std::move(incumbent), shared, stop).run();
}

}  // namespace knapsack::mkp
