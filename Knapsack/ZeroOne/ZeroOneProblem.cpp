// SPDX-License-Identifier: MIT
#include "Knapsack/ZeroOne/ZeroOneProblem.hpp"

#include <algorithm>
#include <chrono>

#include "Knapsack/ZeroOne/Searches/ZeroOneSearches.hpp"

namespace knapsack {

std::string ZeroOneProblem::shape() const {
   return "capacity " + std::to_string(instance_.capacity());
}

std::string ZeroOneProblem::solverText(const SolverOptions& options) const {
   if (options.method == Method::Exact) return "exact solver alone";
   const char* start = options.start == Start::Random  ? "random"
                       : options.start == Start::Empty ? "empty"
                                                       : "greedy";
   std::string what = "exact solver and annealing";
   switch (options.method) {
      case Method::Anneal:
         what = "annealing alone";
         break;
      case Method::LateAcceptance:
         what = "late acceptance alone, history " + std::to_string(options.historyLength);
         break;
      case Method::Tabu:
         what = "tabu search alone, tenure " + std::to_string(options.tabuTenure) + ", sample " +
                std::to_string(options.tabuSample);
         break;
      case Method::IteratedLocalSearch:
         what = "iterated local search alone, kicks of " + std::to_string(options.perturbation) +
                " moves";
         break;
      case Method::ParallelTempering:
         what = "parallel tempering alone, " + std::to_string(options.replicas) + " replicas";
         break;
      case Method::Prove:
      case Method::Exact:
         break;
   }
   return what + ", " + start + " start";
}

const ZeroOneProblem::SetUp& ZeroOneProblem::setUp() const {
   std::call_once(once, [this] {
      const auto started = std::chrono::steady_clock::now();
      shared.prepared = std::make_unique<PreparedInstance>(instance_, SolverOptions{}.coreRadius,
                                                           SolverOptions{}.windowRadius);
      shared.bounds = boundsOf(*shared.prepared);
      shared.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
   });
   return shared;
}

std::optional<double> ZeroOneProblem::relaxationBound() const {
   const SetUp& s = setUp();
   if (!s.bounds.dantzig) return std::nullopt;
   return s.bounds.dantzig->value;
}

SolverResult ZeroOneProblem::solve(const SolverOptions& options, const PhaseHook&) const {
   const SetUp& s = setUp();
   SolverOptions mine = options;  // the budget covers the ranking and bounds too
   if (mine.timeLimit > 0) mine.timeLimit = std::max(1e-3, mine.timeLimit - s.seconds);
   if (isSearchAlone(mine.method)) return searchAlone(*s.prepared, mine);
   return knapsack::solve(*s.prepared, mine);
}

SolverResult ZeroOneProblem::greedy() const {
   const SetUp& s = setUp();
   SolverResult result;
   result.select(instance_, s.bounds.greedy.value_or(std::vector<bool>(instance_.size(), false)));
   result.stop = Stop::Greedy;
   return result;
}

BatchRecord ZeroOneProblem::record(const std::string& method) const {
   const SetUp& s = setUp();
   BatchRecord record = recordOf(*s.prepared, s.bounds, method);
   record.boundsSeconds = s.seconds;
   return record;
}

Model zeroOneModel() {
   Model model;
   model.name = "0-1";
   model.layouts = {Format::Plain, Format::Pairs, Format::Csv, Format::Indexed};
   model.read = [](const Source& source, Format format, std::vector<std::string>& notes,
                   std::vector<std::string>* skipped) {
      return readZeroOneLayouts(source, format, notes, skipped, [](Instance instance) {
         return std::make_shared<const ZeroOneProblem>(std::move(instance));
      });
   };
   return model;
}

}  // namespace knapsack
