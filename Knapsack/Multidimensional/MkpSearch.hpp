// SPDX-License-Identifier: MIT
// The multidimensional knapsack on the framework: a selection that carries its profit and its
// load in every constraint, its evaluator, the flip and swap moves (priced in O(1), tested in
// O(m), never leaving the feasible space), and the neighbourhood that draws them, most of
// them among the core items the linear relaxation leaves in doubt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Evaluator.hpp"
#include "Kestrel/Move.hpp"
#include "Knapsack/Multidimensional/MkpInstance.hpp"

namespace knapsack::mkp {

// A selection of the items of one instance with its profit and loads, kept exact by flip()
// and swap(), the only ways its bits change.
class MkpSolution {
public:
   MkpSolution() = default;
   MkpSolution(const MkpInstance& instance, const std::vector<bool>& packed);

   bool isPacked(std::size_t j) const { return bits_[j] != 0; }
   Profit profit() const { return profit_; }
   const std::vector<Weight>& loads() const { return loads_; }
   std::vector<bool> selection() const { return {bits_.begin(), bits_.end()}; }

   // Whether packing `in` (and unpacking `out`, when given) keeps every load within capacity.
   bool fitsWith(const MkpInstance& instance, std::size_t in, const std::size_t* out) const;
   void flip(const MkpInstance& instance, std::size_t j);
   void swap(const MkpInstance& instance, std::size_t out, std::size_t in);

private:
   std::vector<std::uint8_t> bits_;
   std::vector<Weight> loads_;
   Profit profit_ = 0;
};

using Evaluation = kestrel::Evaluation<double>;
using MkpESolution = std::pair<MkpSolution, Evaluation>;

// Maximises the profit; every selection the moves reach fits, so none is infeasible.
class MkpEvaluator final : public kestrel::Evaluator<MkpSolution, Evaluation, MkpESolution> {
public:
   explicit MkpEvaluator(const MkpInstance& instance) : instance(instance) {}
   Evaluation evaluate(const MkpSolution& s) override {
      return Evaluation(static_cast<double>(s.profit()));
   }
   bool isMinimization() const override { return false; }
   const MkpInstance& getInstance() const { return instance; }

private:
   const MkpInstance& instance;
};

// A flip of item `first` (packing it only where it fits), or a swap that unpacks `first` and
// packs `second` where the result fits. No reverse: a search that must undo a move copies the
// solution first. Holds the instance by reference.
class MkpMove final : public kestrel::Move<MkpESolution> {
public:
   explicit MkpMove(const MkpInstance& instance) : instance(&instance) {}

   void setFlip(std::size_t item) {
      swapMove = false;
      first = item;
   }
   void setSwap(std::size_t out, std::size_t in) {
      swapMove = true;
      first = out;
      second = in;
   }

   bool canBeApplied(const MkpESolution& se) override {
      const MkpSolution& s = se.first;
      if (!swapMove) return s.isPacked(first) || s.fitsWith(*instance, first, nullptr);
      return s.isPacked(first) && !s.isPacked(second) && s.fitsWith(*instance, second, &first);
   }
   bool hasReverse() override { return false; }
   kestrel::uptr<kestrel::Move<MkpESolution>> apply(MkpESolution& se) override {
      if (swapMove) {
         se.first.swap(*instance, first, second);
      } else {
         se.first.flip(*instance, first);
      }
      return nullptr;
   }
   kestrel::op<Evaluation> cost(const MkpESolution& se, bool /*allowEstimated*/) override {
      const MkpSolution& s = se.first;
      Profit change = 0;
      if (swapMove) {
         change = instance->profit(second) - instance->profit(first);
      } else {
         change = s.isPacked(first) ? -instance->profit(first) : instance->profit(first);
      }
      return Evaluation(static_cast<double>(change));
   }
   bool operator==(const kestrel::Move<MkpESolution>& m) override {
      const auto* other = dynamic_cast<const MkpMove*>(&m);
      return other && other->swapMove == swapMove && other->first == first &&
             (!swapMove || other->second == second);
   }
   std::string toString() const override {
      return swapMove ? "swap " + std::to_string(first) + " " + std::to_string(second)
                      : "flip " + std::to_string(first);
   }

private:
   const MkpInstance* instance;
   bool swapMove = false;
   std::size_t first = 0, second = 0;
};

// Draws a move for the annealing: with probability `coreShare` one among the core items (a
// swap half the time, else a flip), otherwise a flip of any item. The move is refilled on
// every draw (no allocation); randomMove() hands out a copy. Random is Xoshiro256 or any class
// with its rand(n) and rand01().
template <class Random>
class MkpNeighbourhood {
public:
   MkpNeighbourhood(const MkpInstance& instance, std::vector<std::size_t> core, Random& random,
                    double coreShare = 0.8)
       : instance(instance),
         core(std::move(core)),
         random(random),
         coreShare(this->core.size() >= 2 ? coreShare : 0),
         move(instance) {}

   MkpMove* nextMove(const MkpESolution& /*se*/) {
      if (random.rand01() < coreShare) {
         const std::size_t a = core[pick(core.size())];
         if (random.rand01() < 0.5) {
            const std::size_t b = core[pick(core.size())];
            move.setSwap(a, b);  // applies only when a is packed and b is not
         } else {
            move.setFlip(a);
         }
      } else {
         move.setFlip(pick(instance.size()));
      }
      return &move;
   }
   kestrel::uptr<kestrel::Move<MkpESolution>> randomMove(const MkpESolution& se) {
      return std::make_unique<MkpMove>(*nextMove(se));
   }

private:
   std::size_t pick(std::size_t size) { return random.rand(static_cast<unsigned>(size)); }

   const MkpInstance& instance;
   std::vector<std::size_t> core;
   Random& random;
   double coreShare;
   MkpMove move;
};

}  // namespace knapsack::mkp
