// SPDX-License-Identifier: MIT
#include "Knapsack/MultipleChoice/MultipleChoiceProblem.hpp"

#include "Knapsack/MultipleChoice/MultipleChoiceExact.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceFiles.hpp"

namespace knapsack::multiplechoice {

std::string MultipleChoiceProblem::shape() const {
   const std::size_t k = instance_.classCount();
   return std::to_string(k) + (k == 1 ? " class" : " classes") + ", capacity " +
          std::to_string(instance_.capacity());
}

std::string MultipleChoiceProblem::solverText(const SolverOptions& options) const {
   if (options.method == Method::Exact) return "multiple-choice exact solver alone";
   if (options.method == Method::Anneal) return "annealing alone on changes of a class's item";
   return "multiple-choice exact solver, then the annealing on changes of a class's item";
}

const MultipleChoiceProblem::Bounds& MultipleChoiceProblem::bounds() const {
   std::call_once(once, [this] {
      const ReducedForm form(instance_);
      if (!form.feasible()) return;  // nothing fits: no bound
      const Relaxation lp = relax(form, upperHulls(form));
      made.greedy = lp.profit + form.baseProfit;
      made.upper = lp.bound(form.capacity) + form.baseProfit;
      made.relaxation = lp.value(form.capacity) + static_cast<double>(form.baseProfit);
   });
   return made;
}

std::optional<double> MultipleChoiceProblem::relaxationBound() const { return bounds().relaxation; }

SolverResult resultOf(const MultipleChoiceInstance& instance, const ChoiceResult& found) {
   SolverResult result;
   result.selection.assign(instance.size(), false);
   result.choices.assign(instance.classCount(), -1);
   for (std::size_t k = 0; k < found.choice.size(); ++k) {
      result.selection[instance.item(k, found.choice[k])] = true;
      result.choices[k] = static_cast<std::int64_t>(found.choice[k]);
   }
   result.profit = found.profit;
   result.weight = found.weight;
   result.feasible = found.feasible;
   result.value = static_cast<double>(found.profit);
   result.iterations = found.iterations;
   result.seconds = found.seconds;
   result.exactSeconds = found.exactSeconds;
   result.stop = found.stop;
   result.bound = found.bound;
   result.provenOptimal = found.provenOptimal;
   return result;
}

SolverResult MultipleChoiceProblem::solve(const SolverOptions& options, const PhaseHook&) const {
   return resultOf(instance_, solveMultipleChoice(instance_, options));
}

SolverResult MultipleChoiceProblem::greedy() const {
   return resultOf(instance_, greedyChoice(instance_));
}

BatchRecord MultipleChoiceProblem::record(const std::string& method) const {
   BatchRecord record;
   record.problem = model();
   record.n = instance_.size();
   record.capacity = instance_.capacity();
   record.method = method;
   record.greedy = bounds().greedy;
   record.dantzigBound = bounds().relaxation;
   record.relaxationName = "linear relaxation's bound";
   record.upperBound = bounds().upper;
   return record;
}

Model multipleChoiceModel() {
   Model model;
   model.name = "multiple-choice";
   model.layouts = {Format::MultipleChoice};
   // Its first lines hold K and the capacity, then a line of one integer (the first class's
   // count) and a line of two (its first item): no 0/1 layout starts so. Such a text is read in
   // full: when the layout holds it, and the count of its integers fits a 0/1 layout too (every
   // class of one item, and the last numbers 0 or 1, as a 0/1 vector), it is left to the 0/1
   // layouts with a note; when the layout does not hold it, nor does a 0/1 count, the error
   // names the line at fault. A stream is left to the 0/1 layouts, as its whole text would wait
   // for a writer that may stay open (--format multiple-choice reads it).
   model.tell = [](Source& source, std::string& note) -> std::optional<Format> {
      if (source.stream && !source.text) return std::nullopt;
      if (!looksMultipleChoice(source.prefix)) return std::nullopt;
      source.text = textOf(source);
      const bool zeroOne = fitsZeroOneCount(*source.text);
      try {
         readMultipleChoiceInstance(*source.text);
      } catch (const FormatError&) {
         if (zeroOne) return std::nullopt;
         throw;
      } catch (const InvalidInstance& e) {
         if (zeroOne) return std::nullopt;
         throw FormatError(e.what());
      }
      if (!zeroOne) return Format::MultipleChoice;
      note =
          "its lines show the multiple-choice layout, but its integers also fit a 0/1 instance "
          "with its 0/1 vector: read as the 0/1 layout, not as multiple-choice";
      return std::nullopt;
   };
   model.read = [](const Source& source, Format, std::vector<std::string>&,
                   std::vector<std::string>*) {
      return readOneProblem(source, Format::MultipleChoice, [&](const std::string& text) {
         return std::make_shared<const MultipleChoiceProblem>(
             readMultipleChoiceInstance(text, source.file));
      });
   };
   return model;
}

}  // namespace knapsack::multiplechoice
