// SPDX-License-Identifier: MIT
// The search as a loop over an explicit path of branches, so that it can pause between nodes.
#include "Knapsack/Multidimensional/MkpBranchAndBound.hpp"

#include <algorithm>
#include <cmath>

#include "Knapsack/Multidimensional/MkpClp.hpp"
#include "Knapsack/Multidimensional/MkpLp.hpp"
#include "Knapsack/Multidimensional/MkpSearch.hpp"

namespace knapsack::mkp {

struct MkpBranchAndBound::Model {
   ClpSimplex lp;
};

MkpBranchAndBound::MkpBranchAndBound(const MkpInstance& instance, std::vector<bool> incumbent,
                                     const std::atomic<std::int64_t>* shared,
                                     std::int64_t sharedOffset)
    : instance(instance),
      shared(shared),
      sharedOffset(sharedOffset),
      model(std::make_unique<Model>()) {
   result_.profit = MkpSolution(instance, incumbent).profit();
   result_.selection = std::move(incumbent);
   loadRelaxation(model->lp, instance);
}

MkpBranchAndBound::~MkpBranchAndBound() = default;

std::int64_t MkpBranchAndBound::bestKnown() const {
   const std::int64_t other = shared ? shared->load(std::memory_order_relaxed) - sharedOffset : 0;
   return std::max({result_.profit, other, elsewhere});
}

bool MkpBranchAndBound::run(const std::function<bool()>& stop) {
   while (nodePending || backtrack()) {
      if (stop && stop()) return false;
      nodePending = false;
      if (settleNode()) continue;
      nodePending = true;  // branched: the 1 side of the new branch is the next node
   }
   result_.proved = !unsolved;
   return true;
}

bool MkpBranchAndBound::settleNode() {
   ClpSimplex& lp = model->lp;
   ++result_.nodes;
   // CLP keeps its work areas and factorization from node to node (1), reuses the
   // factorization (2; the rows never change, only bounds) and skips what is unchanged (4): the
   // same nodes in 0.44 and 8.5 s against 0.81 and 21.9 s on a 5 x 100 and a 5 x 250 instance.
   lp.dual(0, result_.nodes > 1 ? 1 | 2 | 4 : 1);
   if (lp.isProvenPrimalInfeasible()) return true;
   if (!lp.isProvenOptimal()) {
      unsolved = true;
      return true;
   }
   const double value = lp.objectiveValue();
   const std::int64_t bound = floorOfBound(value);
   if (bound <= bestKnown()) return true;
   const double* x = lp.getColSolution();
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
      if (found.profit() > result_.profit && fits(instance, found.loads())) {
         result_.profit = found.profit();
         result_.selection = std::move(chosen);
      }
      return true;
   }
   const std::size_t fixedFrom = fixedColumns.size();
   fixByReducedCosts(value);
   const int column = static_cast<int>(branch);
   path.push_back({column, false, fixedFrom});
   lp.setColumnBounds(column, 1.0, 1.0);
   return false;
}

// Moving an item off its bound costs the node's relaxation at least its reduced cost: an item
// whose cost exceeds the gap between the node's value and the best known stays where it is in
// every better selection under the node. On the three 5 x 100 instances of the report, in turns
// with the annealing, it took the proofs from 1.5, 2.0 and 4.8 s to 0.52, 0.77 and 1.9 s (every
// item at once), and from 2.6, 3.9 and 6.5 s to 0.98, 1.6 and 3.6 s (growing cores).
void MkpBranchAndBound::fixByReducedCosts(double value) {
   ClpSimplex& lp = model->lp;
   const double gap = value - static_cast<double>(bestKnown()) - 1 + toleranceOf(value);
   const double* x = lp.getColSolution();
   const double* cost = lp.getReducedCost();
   const double* lower = lp.getColLower();
   const double* upper = lp.getColUpper();
   for (std::size_t j = 0; j < instance.size(); ++j) {
      if (lower[j] != 0 || upper[j] != 1 || std::abs(cost[j]) <= gap || !atBound(x[j])) continue;
      const auto column = static_cast<int>(j);
      const double held = x[j] > 0.5 ? 1.0 : 0.0;
      lp.setColumnBounds(column, held, held);
      fixedColumns.push_back(column);
   }
}

bool MkpBranchAndBound::backtrack() {
   while (!path.empty()) {
      Branch& last = path.back();
      if (!last.zeroSide) {
         last.zeroSide = true;
         model->lp.setColumnBounds(last.column, 0.0, 0.0);
         nodePending = true;
         return true;
      }
      model->lp.setColumnBounds(last.column, 0.0, 1.0);
      for (std::size_t k = last.fixedFrom; k < fixedColumns.size(); ++k) {
         model->lp.setColumnBounds(fixedColumns[k], 0.0, 1.0);
      }
      fixedColumns.resize(last.fixedFrom);
      path.pop_back();
   }
   return false;
}

BranchAndBoundResult branchAndBound(const MkpInstance& instance, std::vector<bool> incumbent,
                                    const std::atomic<std::int64_t>* shared,
                                    const std::function<bool()>& stop) {
   MkpBranchAndBound search(instance, std::move(incumbent), shared);
   search.run(stop);
   return search.result();
}

}  // namespace knapsack::mkp
