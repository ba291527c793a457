// SPDX-License-Identifier: MIT
// The multiple knapsack on the framework: an assignment that carries its loads and profit, its
// evaluator, the moves that add an unpacked item, drop one, move one to another knapsack and
// swap two (of two knapsacks, or a packed and an unpacked one), each priced and checked in
// O(1) so that no move leaves a capacity, and the neighbourhood that draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Evaluator.hpp"
#include "Kestrel/Move.hpp"
#include "Knapsack/Multiple/MultipleInstance.hpp"

namespace knapsack::multiple {

// An assignment of the items with each knapsack's load and the profit, kept exact by place(),
// the only way it changes. The caller keeps every load within its capacity.
class PackedItems {
public:
   PackedItems() = default;
   PackedItems(const MultipleInstance& instance, Assignment assignment)
       : assignment_(std::move(assignment)), loads_(instance.knapsacks(), 0) {
      for (std::size_t i = 0; i < assignment_.size(); ++i) {
         if (assignment_[i] == unpacked) continue;
         loads_[static_cast<std::size_t>(assignment_[i])] += instance.weight(i);
         profit_ += instance.profit(i);
      }
   }

   std::int64_t knapsackOf(std::size_t i) const { return assignment_[i]; }
   Weight load(std::int64_t k) const { return loads_[static_cast<std::size_t>(k)]; }
   Profit profit() const { return profit_; }
   const Assignment& assignment() const { return assignment_; }

   // Puts item i into knapsack k (or `unpacked`).
   void place(const MultipleInstance& instance, std::size_t i, std::int64_t k) {
      const std::int64_t from = assignment_[i];
      if (from == k) return;
      if (from != unpacked) {
         loads_[static_cast<std::size_t>(from)] -= instance.weight(i);
         profit_ -= instance.profit(i);
      }
      if (k != unpacked) {
         loads_[static_cast<std::size_t>(k)] += instance.weight(i);
         profit_ += instance.profit(i);
      }
      assignment_[i] = k;
   }

private:
   Assignment assignment_;
   std::vector<Weight> loads_;
   Profit profit_ = 0;
};

using Evaluation = kestrel::Evaluation<double>;
using MultipleESolution = std::pair<PackedItems, Evaluation>;

// Maximises the profit; every assignment the moves reach fits, so none is infeasible.
class MultipleEvaluator final
    : public kestrel::Evaluator<PackedItems, Evaluation, MultipleESolution> {
public:
   Evaluation evaluate(const PackedItems& s) override {
      return Evaluation(static_cast<double>(s.profit()));
   }
   bool isMinimization() const override { return false; }
};

// Item `first` into knapsack `knapsack` (Place: from none or another; `unpacked` drops it), or
// `first` and `second` exchanged (Swap: each takes the other's knapsack, where one of them may
// be unpacked). A move applies only where every load stays within its capacity and it changes
// something. No reverse: a search that must undo a move copies the solution first. Holds the
// instance by reference.
class AssignMove final : public kestrel::Move<MultipleESolution> {
public:
   enum class Kind : std::uint8_t { Place, Swap };

   explicit AssignMove(const MultipleInstance& instance) : instance(&instance) {}

   void set(Kind k, std::size_t a, std::size_t b, std::int64_t into) {
      kind = k;
      first = a;
      second = b;
      knapsack = into;
   }

   bool canBeApplied(const MultipleESolution& se) override {
      const PackedItems& s = se.first;
      const std::int64_t from = s.knapsackOf(first);
      if (kind == Kind::Place) {
         return from != knapsack &&
                (knapsack == unpacked || fits(s, knapsack, instance->weight(first), 0));
      }
      const std::int64_t other = s.knapsackOf(second);
      if (first == second || from == other) return false;
      return (from == unpacked ||
              fits(s, from, instance->weight(second), instance->weight(first))) &&
             (other == unpacked ||
              fits(s, other, instance->weight(first), instance->weight(second)));
   }
   bool hasReverse() override { return false; }
   kestrel::uptr<kestrel::Move<MultipleESolution>> apply(MultipleESolution& se) override {
      PackedItems& s = se.first;
      if (kind == Kind::Place) {
         s.place(*instance, first, knapsack);
      } else {
         const std::int64_t from = s.knapsackOf(first);
         s.place(*instance, first, s.knapsackOf(second));
         s.place(*instance, second, from);
      }
      return nullptr;
   }
   kestrel::op<Evaluation> cost(const MultipleESolution& se, bool /*allowEstimated*/) override {
      const PackedItems& s = se.first;
      const auto in = [&](std::size_t i, std::int64_t k) {
         return k == unpacked ? Profit{0} : instance->profit(i);
      };
      Profit change = 0;
      if (kind == Kind::Place) {
         change = in(first, knapsack) - in(first, s.knapsackOf(first));
      } else {
         change = in(first, s.knapsackOf(second)) - in(first, s.knapsackOf(first)) +
                  in(second, s.knapsackOf(first)) - in(second, s.knapsackOf(second));
      }
      return Evaluation(static_cast<double>(change));
   }
   bool operator==(const kestrel::Move<MultipleESolution>& m) override {
      const auto* other = dynamic_cast<const AssignMove*>(&m);
      return other && other->kind == kind && other->first == first &&
             (kind == Kind::Place ? other->knapsack == knapsack : other->second == second);
   }
   std::string toString() const override {
      if (kind == Kind::Place) {
         return "place " + std::to_string(first) + " " + std::to_string(knapsack);
      }
      return "swap " + std::to_string(first) + " " + std::to_string(second);
   }

private:
   // Whether knapsack k holds `in` more once `out` leaves it (out is in it), in 64 bits.
   bool fits(const PackedItems& s, std::int64_t k, Weight in, Weight out) const {
      return s.load(k) - out <= instance->capacity(static_cast<std::size_t>(k)) - in;
   }

   const MultipleInstance* instance;
   Kind kind = Kind::Place;
   std::size_t first = 0, second = 0;
   std::int64_t knapsack = unpacked;
};

// Draws a move for the annealing, the items uniformly: half the time a swap of two items,
// otherwise an item placed into a knapsack drawn uniformly, or dropped (one time in m + 1). The
// move is refilled on every draw (no allocation); randomMove() hands out a copy. Random is
// Xoshiro256 or any class with its rand(n).
template <class Random>
class AssignNeighbourhood {
public:
   AssignNeighbourhood(const MultipleInstance& instance, Random& random)
       : items(static_cast<unsigned>(instance.size())),
         knapsacks(static_cast<unsigned>(instance.knapsacks())),
         random(random),
         move(instance) {}

   AssignMove* nextMove(const MultipleESolution& /*se*/) {
      const std::size_t a = random.rand(items);
      if (random.rand(2) == 0) {
         move.set(AssignMove::Kind::Swap, a, random.rand(items), unpacked);
      } else {
         const auto k = static_cast<std::int64_t>(random.rand(knapsacks + 1)) - 1;
         move.set(AssignMove::Kind::Place, a, 0, k);
      }
      return &move;
   }
   kestrel::uptr<kestrel::Move<MultipleESolution>> randomMove(const MultipleESolution& se) {
      return std::make_unique<AssignMove>(*nextMove(se));
   }

private:
   unsigned items, knapsacks;
   Random& random;
   AssignMove move;
};

}  // namespace knapsack::multiple
