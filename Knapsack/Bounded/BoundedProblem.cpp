// SPDX-License-Identifier: MIT
#include "Knapsack/Bounded/BoundedProblem.hpp"

#include <algorithm>
#include <numeric>
#include <sstream>

#include "Knapsack/Bounded/BoundedExact.hpp"
#include "Knapsack/Bounded/BoundedFiles.hpp"
#include "Knapsack/Bounded/BoundedSolver.hpp"
#include "Knapsack/Wide.hpp"

namespace knapsack::bounded {

std::string BoundedProblem::shape() const {
   return "capacity " + std::to_string(instance_.capacity()) + ", copies as given";
}

std::string BoundedProblem::solverText(const SolverOptions& options) const {
   if (options.method == Method::Exact) return "bounded exact solver alone";
   if (options.method == Method::Anneal) return "annealing alone on moves of one copy";
   return "bounded exact solver, then the annealing on moves of one copy";
}

const BoundedProblem::Bounds& BoundedProblem::bounds() const {
   std::call_once(once, [this] {
      const SolverResult start = greedy();
      if (!start.feasible) return;  // nothing fits: no bound
      made.greedy = start.profit;
      if (const std::optional<Profit> dantzig = dantzigBound(instance_)) {
         made.dantzig = static_cast<double>(*dantzig);
      }
      made.upper = martelloTothBound(instance_);
   });
   return made;
}

std::optional<double> BoundedProblem::relaxationBound() const { return bounds().dantzig; }

SolverResult resultOf(const BoundedInstance& instance, std::vector<Count> counts) {
   const Totals totals = totalsOf(instance, counts);
   return resultOfCounts(std::move(counts), totals.profit, totals.weight,
                         totals.weight <= instance.capacity());
}

SolverResult BoundedProblem::solve(const SolverOptions& options, const PhaseHook&) const {
   const BoundedResult found = solveBounded(instance_, options);
   SolverResult result = resultOf(instance_, found.counts);
   result.feasible = found.feasible;
   result.iterations = found.iterations;
   result.seconds = found.seconds;
   result.exactSeconds = found.exactSeconds;
   result.stop = found.stop;
   result.bound = found.bound;
   result.provenOptimal = found.provenOptimal;
   return result;
}

// The types by efficiency (compared in 128 bits), as many copies of each as fit.
SolverResult BoundedProblem::greedy() const {
   const BoundedForm form(instance_);
   std::vector<Count> reduced(form.types.size(), 0);
   if (form.feasible()) {
      std::vector<std::size_t> order(form.types.size());
      std::iota(order.begin(), order.end(), std::size_t{0});
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
         return Wide{form.types[a].profit} * form.types[b].weight >
                Wide{form.types[b].profit} * form.types[a].weight;
      });
      Weight room = form.capacity;
      for (std::size_t t : order) {
         reduced[t] = std::min(form.types[t].copies, room / form.types[t].weight);
         room -= reduced[t] * form.types[t].weight;
      }
   }
   SolverResult result = resultOf(instance_, form.expand(reduced));
   result.feasible = form.feasible();
   result.stop = form.feasible() ? Stop::Greedy : Stop::Infeasible;
   return result;
}

BatchRecord BoundedProblem::record(const std::string& method) const {
   BatchRecord record;
   record.n = instance_.size();
   record.capacity = instance_.capacity();
   record.method = method;
   record.greedy = bounds().greedy;
   record.dantzigBound = bounds().dantzig;
   record.upperBound = bounds().upper;
   return record;
}

namespace {

// The first integer of a text: n in either layout.
std::int64_t itemsOf(const std::string& text) {
   std::istringstream in(text);
   std::int64_t n = -1;
   in >> n;
   return n;
}

// Whether the lines after the first two integers each hold three, and there are n of them.
bool linesOfThree(const std::string& text) {
   std::istringstream lines(text);
   int header = 0;
   std::int64_t triples = 0;
   for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      int count = 0;
      for (std::int64_t x = 0; words >> x;) ++count;
      if (header < 2) {
         header += count;
         if (header > 2) return false;
      } else if (count == 3) {
         ++triples;
      } else if (count != 0) {
         return false;
      }
   }
   return header == 2 && triples == itemsOf(text);
}

}  // namespace

Model boundedModel() {
   Model model;
   model.name = "bounded";
   model.layouts = {Format::Bounded};
   // Its first lines hold n and the capacity ("n c", or each on a line of its own) and the next
   // one three integers; then the count of all its integers is 2 + 3n. A text that a 0/1
   // layout with its 0/1 vector fits as well is left to those, with a note; so is a stream,
   // whose whole text would wait for a writer that may stay open (--format bounded reads it).
   model.tell = [](Source& source, std::string& note) -> std::optional<Format> {
      if (source.stream && !source.text) return std::nullopt;
      std::istringstream lines(source.prefix);
      int before = 0;       // integers on the lines before the first of three
      bool triple = false;  // that line came
      for (std::string line; std::getline(lines, line);) {
         std::istringstream words(line);
         int count = 0;
         for (std::int64_t x = 0; words >> x;) ++count;
         if (!words.eof()) return std::nullopt;  // a word that is no integer
         if (count == 3 && before == 2) {
            triple = true;
            break;
         }
         before += count;
         if (before > 2) return std::nullopt;
      }
      if (!triple) return std::nullopt;  // n = 0, or not the layout: the 0/1 layouts read it
      source.text = textOf(source);
      const LayoutFit fit = layoutFit(*source.text);
      // Both fit: n lines of three after "n c" are the bounded layout's shape, and a 0/1 file's
      // with its vector only where n = 3 (its profits, weights and vector).
      if (fit == LayoutFit::Both && linesOfThree(*source.text) && itemsOf(*source.text) != 3) {
         return Format::Bounded;
      }
      if (fit == LayoutFit::Both) {
         note =
             "its lines show the bounded layout, but its 2 + 3n integers end in n of 0 or 1, "
             "as a 0/1 instance with its 0/1 vector does: read as the 0/1 layout, not as "
             "bounded";
      }
      // Three items not on three lines of three: the multiple knapsack's layout with m = 3
      // ("n 3", three capacities, n lines "profit weight") holds 2 + 3n integers too.
      if (itemsOf(*source.text) == 3 && !linesOfThree(*source.text)) return std::nullopt;
      if (fit != LayoutFit::Bounded) return std::nullopt;
      return Format::Bounded;
   };
   model.read = [](const Source& source, Format, std::vector<std::string>&,
                   std::vector<std::string>*) {
      return readOneProblem(source, Format::Bounded, [](const std::string& text) {
         return std::make_shared<const BoundedProblem>(readBoundedInstance(text));
      });
   };
   return model;
}

}  // namespace knapsack::bounded
