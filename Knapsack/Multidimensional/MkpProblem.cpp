// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpProblem.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "Knapsack/InstanceIo.hpp"
#include "Knapsack/Multidimensional/MkpFiles.hpp"
#include "Knapsack/Multidimensional/MkpSearches.hpp"
#include "Knapsack/Multidimensional/MkpSolver.hpp"

namespace knapsack::mkp {

std::string MkpProblem::shape() const {
   std::string text = std::to_string(loaded.instance.constraints()) + " constraints, capacities";
   for (Weight c : loaded.instance.capacities()) text += ' ' + std::to_string(c);
   return text;
}

std::string MkpProblem::solverText(const SolverOptions& options) const {
   if (isSearchAlone(options.method)) {
      const char* start = options.start == Start::Random  ? "a random start repaired"
                          : options.start == Start::Empty ? "an empty start"
                                                          : "start rounded from it";
      std::string what;
      switch (options.method) {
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
         default:
            what = "parallel tempering alone, " + std::to_string(options.replicas) + " replicas";
            break;
      }
      return what + ", with the linear relaxation's bound, " + start;
   }
   const MkpOptions mkp = optionsOf(options);
   const bool exact = runsBranchAndBound(mkp);
   return std::string(mkp.tabuShare > 0 ? "tabu search over the cardinality hyperplanes, then "
                                        : "") +
          "annealing" + (exact ? " and a branch and bound" : "") +
          " with the linear relaxation's bound, start rounded from it";
}

std::optional<double> MkpProblem::relaxationBound() const {
   if (!solved.load(std::memory_order_acquire)) return std::nullopt;
   return boundValue;
}

std::optional<LpRelaxation> MkpProblem::relaxation(const SolverOptions& options) const {
   std::lock_guard<std::mutex> hold(lock);
   // Solved, or failed for good; or cut short by a budget no larger than this one's.
   if (settled || (tried && options.timeLimit > 0 && options.timeLimit <= triedWithin)) return lp;
   if (options.stopRequested && options.stopRequested()) return lp;  // the runs end at once
   const auto started = std::chrono::steady_clock::now();
   LpLimits limits;
   limits.seconds = options.timeLimit;
   limits.stop = options.stopRequested;
   lp = solveLp(loaded.instance, {}, limits);
   lpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
   const bool cut = !lp && ((limits.seconds > 0 && lpSeconds >= limits.seconds) ||
                            (limits.stop && limits.stop()));
   tried = true;
   triedWithin = options.timeLimit;
   settled = !cut;  // CLP's failure is for good; a cut, until a larger budget comes
   if (lp) {
      boundValue = lp->value;
      solved.store(true, std::memory_order_release);
   }
   return lp;
}

SolverResult MkpProblem::solve(const SolverOptions& options, const PhaseHook& phase) const {
   if (phase) phase("solving the linear relaxation");
   const std::optional<LpRelaxation> relaxed = relaxation(options);
   SolverOptions mine = options;
   if (mine.timeLimit > 0) mine.timeLimit = std::max(1e-3, mine.timeLimit - lpSeconds);
   if (phase) {
      phase(relaxed ? "searching, bound " + std::to_string(upperBound(*relaxed))
                    : std::string("searching, without the relaxation's bound"));
   }
   if (isSearchAlone(mine.method)) return searchMkp(loaded.instance, mine, relaxed);
   return solveMkp(loaded.instance, optionsOf(mine), relaxed);
}

SolverResult MkpProblem::greedy() const {
   SolverOptions unlimited;  // the greedy answer waits for its relaxation
   unlimited.timeLimit = 0;
   const std::optional<LpRelaxation> relaxed = relaxation(unlimited);
   SolverResult result =
       resultOf(MkpSolution(loaded.instance, relaxed ? lpRoundedStart(loaded.instance, *relaxed)
                                                     : surrogateStart(loaded.instance)));
   result.stop = Stop::Greedy;
   return result;
}

BatchRecord MkpProblem::record(const std::string& method) const {
   std::lock_guard<std::mutex> hold(lock);  // no run: no relaxation, which may take long
   BatchRecord record = recordOf(loaded, lp, method);
   if (tried) record.boundsSeconds = lpSeconds;
   return record;
}

Model multidimensionalModel() {
   Model model;
   model.name = "multidimensional";
   model.layouts = {Format::Mkp};
   model.tell = [](Source& source, std::string&) -> std::optional<Format> {
      if (!looksLikeOrLibrary(source.prefix)) return std::nullopt;
      source.text = textOf(source);
      readOrLibrary(*source.text, source.file);  // throws what the text lacks
      return Format::Mkp;
   };
   model.read = [](const Source& source, Format, std::vector<std::string>&,
                   std::vector<std::string>*) {
      std::vector<LoadedProblem> problems;
      for (LoadedMkp& mkp :
           readOrLibrary(source.text ? *source.text : textOf(source), source.file)) {
         LoadedProblem problem;
         problem.file = source.file;
         problem.name = mkp.name;
         problem.format = Format::Mkp;
         problem.fileOptimum = mkp.bestKnown;
         problem.problem = std::make_shared<MkpProblem>(std::move(mkp));
         problems.push_back(std::move(problem));
      }
      return problems;
   };
   return model;
}

}  // namespace knapsack::mkp
