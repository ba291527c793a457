// SPDX-License-Identifier: MIT
#include "Knapsack/Multiple/MultipleProblem.hpp"

#include <algorithm>
#include <numeric>

#include "Knapsack/Multiple/MultipleExact.hpp"
#include "Knapsack/Multiple/MultipleFiles.hpp"
#include "Knapsack/Multiple/MultipleSolver.hpp"
#include "Knapsack/Wide.hpp"

namespace knapsack::multiple {

std::string MultipleProblem::shape() const {
   constexpr std::size_t shown = 20;  // a report's line stays readable for many knapsacks
   const std::size_t m = instance_.knapsacks();
   std::string text =
       std::to_string(m) + (m == 1 ? " knapsack, capacity" : " knapsacks, capacities");
   for (std::size_t k = 0; k < std::min(m, shown); ++k) {
      text += " " + std::to_string(instance_.capacity(k));
   }
   if (m > shown) text += " ... (total " + std::to_string(instance_.totalCapacity()) + ")";
   return text;
}

std::string MultipleProblem::solverText(const SolverOptions& options) const {
   if (options.method == Method::Exact) return "multiple knapsack exact solver alone";
   if (options.method == Method::Anneal) {
      return "annealing alone on moves between the knapsacks";
   }
   return "multiple knapsack exact solver, then the annealing on moves between the knapsacks";
}

const MultipleProblem::Bounds& MultipleProblem::bounds() const {
   std::call_once(once, [this] {
      made.greedy = packingOf(instance_, greedyAssignment(instance_)).profit;
      // The linear relaxation of every item that fits a knapsack, over the capacities' sum.
      Weight largest = 0;
      for (Weight c : instance_.capacities()) largest = std::max(largest, c);
      std::vector<std::size_t> order;
      for (std::size_t i = 0; i < instance_.size(); ++i) {
         if (instance_.profit(i) > 0 && instance_.weight(i) <= largest) order.push_back(i);
      }
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
         return Wide{instance_.profit(a)} * instance_.weight(b) >
                Wide{instance_.profit(b)} * instance_.weight(a);
      });
      Weight room = instance_.totalCapacity();
      Profit whole = 0;  // the items taken whole: within 64 bits, as the instance's profits
      double part = 0;
      Profit partFloor = 0;
      for (std::size_t i : order) {
         if (instance_.weight(i) <= room) {
            room -= instance_.weight(i);
            whole += instance_.profit(i);
            continue;
         }
         part = static_cast<double>(instance_.profit(i)) * static_cast<double>(room) /
                static_cast<double>(instance_.weight(i));
         partFloor = static_cast<Profit>(Wide{instance_.profit(i)} * room / instance_.weight(i));
         break;
      }
      made.dantzig = static_cast<double>(whole) + part;
      // The surrogate relaxation's bound (a subset sum a capacity) is the runs' to make, within
      // their budget: made here it took 6 s at 2 10^5 items in 50 knapsacks, after the runs.
      made.upper = whole + partFloor;
   });
   return made;
}

std::optional<double> MultipleProblem::relaxationBound() const { return bounds().dantzig; }

SolverResult resultOf(const MultipleInstance& instance, Assignment assignment) {
   const Packing packing = packingOf(instance, assignment);
   SolverResult result;
   result.selection.resize(assignment.size());
   for (std::size_t i = 0; i < assignment.size(); ++i)
      result.selection[i] = assignment[i] != unpacked;
   result.profit = packing.profit;
   result.weight = std::accumulate(packing.loads.begin(), packing.loads.end(), Weight{0});
   result.feasible = packing.fits;
   result.value = static_cast<double>(packing.profit);
   result.loads = packing.loads;
   result.assignment = std::move(assignment);
   return result;
}

SolverResult MultipleProblem::solve(const SolverOptions& options, const PhaseHook&) const {
   const MultipleResult found = solveMultiple(instance_, options);
   SolverResult result = resultOf(instance_, found.assignment);
   result.iterations = found.iterations;
   result.seconds = found.seconds;
   result.exactSeconds = found.exactSeconds;
   result.stop = found.stop;
   result.bound = found.bound;
   result.provenOptimal = found.provenOptimal;
   return result;
}

SolverResult MultipleProblem::greedy() const {
   SolverResult result = resultOf(instance_, greedyAssignment(instance_));
   result.stop = Stop::Greedy;
   return result;
}

BatchRecord MultipleProblem::record(const std::string& method) const {
   BatchRecord record;
   record.n = instance_.size();
   record.capacities = instance_.capacities();
   record.problem = model();
   record.method = method;
   record.greedy = bounds().greedy;
   record.dantzigBound = bounds().dantzig;
   record.upperBound = bounds().upper;
   return record;
}

Model multipleModel() {
   Model model;
   model.name = "multiple";
   model.layouts = {Format::Multiple};
   // Its first lines hold "n m", the m capacities and an item's "profit weight". With m = 2 they
   // are a 0/1 pairs file's as well ("n c" and items): the count of the integers tells them,
   // and a stream, whose whole text would wait for a writer that may stay open, is left to the
   // 0/1 layouts (--format multiple reads it).
   model.tell = [](Source& source, std::string& note) -> std::optional<Format> {
      std::string why;
      const MultipleFit shown = multipleFit(source.prefix, nullptr, why);
      if (shown == MultipleFit::Not) return std::nullopt;
      if (shown == MultipleFit::Both && source.stream && !source.text) return std::nullopt;
      source.text = textOf(source);
      switch (multipleFit(source.prefix, &*source.text, why)) {
         case MultipleFit::Multiple:
            return Format::Multiple;
         case MultipleFit::LooksLike:
            throw FormatError(why);
         case MultipleFit::Both:
            note =
                "its lines show the multiple knapsack layout with n = m = 2, but its last two "
                "integers are 0 or 1, as a 0/1 pairs file's 0/1 vector is: read as the 0/1 "
                "layout, not as multiple";
            return std::nullopt;
         case MultipleFit::Not:
            return std::nullopt;
      }
      return std::nullopt;
   };
   model.read = [](const Source& source, Format, std::vector<std::string>&,
                   std::vector<std::string>*) {
      return readOneProblem(source, Format::Multiple, [&](const std::string& text) {
         return std::make_shared<const MultipleProblem>(readMultipleInstance(text, source.file));
      });
   };
   return model;
}

}  // namespace knapsack::multiple
