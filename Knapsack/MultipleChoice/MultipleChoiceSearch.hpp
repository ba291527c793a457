// SPDX-License-Identifier: MIT
// The multiple-choice knapsack on the framework: a choice of one item of each class of the
// reduced form that carries its profit and weight, its evaluator, the move that changes one
// class's item (priced in O(1), never leaving the capacity), and the neighbourhood that draws
// it, most often among the core classes the relaxation ranks first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Evaluator.hpp"
#include "Kestrel/Move.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceExact.hpp"

namespace knapsack::multiplechoice {

// Each class's item, a place in the form's class, with the totals kept exact by set(), the
// only way the choice changes.
class FormChoice {
public:
   FormChoice() = default;
   FormChoice(const ReducedForm& form, std::vector<std::size_t> at) : at_(std::move(at)) {
      for (std::size_t k = 0; k < at_.size(); ++k) {
         profit_ += form.classes[k][at_[k]].profit;
         weight_ += form.classes[k][at_[k]].weight;
      }
   }

   std::size_t at(std::size_t k) const { return at_[k]; }
   const std::vector<std::size_t>& places() const { return at_; }
   Profit profit() const { return profit_; }
   Weight weight() const { return weight_; }

   void set(const ReducedForm& form, std::size_t k, std::size_t j) {
      const auto& items = form.classes[k];
      profit_ += items[j].profit - items[at_[k]].profit;
      weight_ += items[j].weight - items[at_[k]].weight;
      at_[k] = j;
   }

private:
   std::vector<std::size_t> at_;
   Profit profit_ = 0;
   Weight weight_ = 0;
};

using Evaluation = kestrel::Evaluation<double>;
using ChoiceESolution = std::pair<FormChoice, Evaluation>;

// Maximises the profit; every choice the moves reach fits, so none is infeasible.
class ChoiceEvaluator final : public kestrel::Evaluator<FormChoice, Evaluation, ChoiceESolution> {
public:
   Evaluation evaluate(const FormChoice& s) override {
      return Evaluation(static_cast<double>(s.profit()));
   }
   bool isMinimization() const override { return false; }
};

// Class `cls` takes its item `item` (a place in the form's class) in place of its own; it
// applies only when the item differs and the choice still fits. No reverse: a search that must
// undo a move copies the solution first. Holds the form by reference.
class ClassMove final : public kestrel::Move<ChoiceESolution> {
public:
   explicit ClassMove(const ReducedForm& form) : form(&form) {}

   void set(std::size_t k, std::size_t j) {
      cls = k;
      item = j;
   }

   bool canBeApplied(const ChoiceESolution& se) override {
      const FormChoice& s = se.first;
      const auto& items = form->classes[cls];
      return item != s.at(cls) &&
             s.weight() - items[s.at(cls)].weight <= form->capacity - items[item].weight;
   }
   bool hasReverse() override { return false; }
   kestrel::uptr<kestrel::Move<ChoiceESolution>> apply(ChoiceESolution& se) override {
      se.first.set(*form, cls, item);
      return nullptr;
   }
   kestrel::op<Evaluation> cost(const ChoiceESolution& se, bool /*allowEstimated*/) override {
      const auto& items = form->classes[cls];
      return Evaluation(static_cast<double>(items[item].profit - items[se.first.at(cls)].profit));
   }
   bool operator==(const kestrel::Move<ChoiceESolution>& m) override {
      const auto* other = dynamic_cast<const ClassMove*>(&m);
      return other && other->cls == cls && other->item == item;
   }
   std::string toString() const override {
      return "class " + std::to_string(cls) + " takes " + std::to_string(item);
   }

private:
   const ReducedForm* form;
   std::size_t cls = 0, item = 0;
};

// Draws a move for the annealing: with probability `coreShare` its class among `core`,
// otherwise among the classes of two items or more; the item drawn among the class's others.
// The move is refilled on every draw (no allocation); randomMove() hands out a copy. Random is
// Xoshiro256 or any class with its rand(n) and rand01(). The form has a class of two items.
template <class Random>
class ClassNeighbourhood {
public:
   ClassNeighbourhood(const ReducedForm& form, std::vector<std::size_t> core, Random& random,
                      double coreShare)
       : form(form),
         core(std::move(core)),
         random(random),
         coreShare(this->core.empty() ? 0 : coreShare),
         move(form) {
      for (std::size_t k = 0; k < form.classes.size(); ++k) {
         if (form.classes[k].size() >= 2) open.push_back(k);
      }
   }

   ClassMove* nextMove(const ChoiceESolution& se) {
      const bool inCore = random.rand01() < coreShare;
      const std::vector<std::size_t>& from = inCore ? core : open;
      const std::size_t k = from[random.rand(static_cast<unsigned>(from.size()))];
      const auto size = static_cast<unsigned>(form.classes[k].size());
      // One of the class's other items: a draw among size - 1 that skips its own.
      std::size_t j = random.rand(size - 1);
      if (j >= se.first.at(k)) ++j;
      move.set(k, j);
      return &move;
   }
   kestrel::uptr<kestrel::Move<ChoiceESolution>> randomMove(const ChoiceESolution& se) {
      return std::make_unique<ClassMove>(*nextMove(se));
   }

private:
   const ReducedForm& form;
   std::vector<std::size_t> core, open;
   Random& random;
   double coreShare;
   ClassMove move;
};

}  // namespace knapsack::multiplechoice
