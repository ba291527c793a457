// SPDX-License-Identifier: MIT
// The multidimensional knapsack on the framework: a selection that carries its profit and its
// load in every constraint, its evaluator, the flip and swap moves (priced in O(1), tested in
// O(m), never leaving the feasible space), and the neighbourhood that draws them, most of
// them among the core items the linear relaxation leaves in doubt.
#pragma once

#include <cassert>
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
// and swap(), the only ways its bits change. Made with `ranks` (each item's rank in an order;
// the caller keeps them), it also keeps its packed items as bits in rank order, which an
// add-drop scans for the least efficient ones.
class MkpSolution {
public:
   MkpSolution() = default;
   MkpSolution(const MkpInstance& instance, const std::vector<bool>& packed,
               const std::vector<std::uint32_t>* ranks = nullptr);

   bool isPacked(std::size_t j) const { return bits_[j] != 0; }
   Profit profit() const { return profit_; }
   const std::vector<Weight>& loads() const { return loads_; }
   std::vector<bool> selection() const { return {bits_.begin(), bits_.end()}; }
   // The packed items by rank, 64 a word (rank r: bit r % 64 of word r / 64); empty when the
   // solution was made without ranks.
   const std::vector<std::uint64_t>& packedByRank() const { return byRank_; }

   // Whether packing `in` (and unpacking `out`, when given) keeps every load within capacity.
   bool fitsWith(const MkpInstance& instance, std::size_t in, const std::size_t* out) const;
   void flip(const MkpInstance& instance, std::size_t j);
   void swap(const MkpInstance& instance, std::size_t out, std::size_t in);

private:
   void toggleRank(std::size_t j) {
      if (!ranks_) return;
      const std::uint32_t r = (*ranks_)[j];
      byRank_[r / 64] ^= std::uint64_t{1} << (r % 64);
   }

   std::vector<std::uint8_t> bits_;
   std::vector<Weight> loads_;
   Profit profit_ = 0;
   const std::vector<std::uint32_t>* ranks_ = nullptr;
   std::vector<std::uint64_t> byRank_;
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

// A flip of item `first` (packing it only where it fits); a swap that unpacks `first` and
// packs `second` where the result fits; or an add-drop that packs `first` and then unpacks the
// least efficient packed items (in `dropOrder`, least efficient first; the first `second` of
// them passed over) until everything fits, Chu and Beasley's repair as one move, on a solution
// made with the ranks of the drop order (MkpNeighbourhood::ranks()). canBeApplied()
// works out the items an add-drop unpacks, and refuses it when unpacking every one it may leaves
// a load over its capacity; cost() and apply() use those items: a search tests, prices and
// applies a move on the same solution. No reverse: a search that must undo a move copies the
// solution first. Holds the instance and the drop order by reference.
class MkpMove final : public kestrel::Move<MkpESolution> {
public:
   enum class Kind : std::uint8_t { Flip, Swap, AddDrop };

   MkpMove(const MkpInstance& instance, const std::vector<std::size_t>& dropOrder)
       : instance(&instance), dropOrder(&dropOrder) {}

   void setFlip(std::size_t item) {
      kind = Kind::Flip;
      first = item;
   }
   void setSwap(std::size_t out, std::size_t in) {
      kind = Kind::Swap;
      first = out;
      second = in;
   }
   // Packs `in`, then unpacks packed items from the least efficient up, passing over the first
   // `kept` of them, until everything fits.
   void setAddDrop(std::size_t in, std::size_t kept = 0) {
      kind = Kind::AddDrop;
      first = in;
      second = kept;
   }

   bool canBeApplied(const MkpESolution& se) override {
      const MkpSolution& s = se.first;
      switch (kind) {
         case Kind::Flip:
            return s.isPacked(first) || s.fitsWith(*instance, first, nullptr);
         case Kind::Swap:
            return s.isPacked(first) && !s.isPacked(second) &&
                   s.fitsWith(*instance, second, &first);
         case Kind::AddDrop:
            return !s.isPacked(first) && dropsFor(s);
      }
      return false;
   }
   bool hasReverse() override { return false; }
   kestrel::uptr<kestrel::Move<MkpESolution>> apply(MkpESolution& se) override {
      MkpSolution& s = se.first;
      if (kind == Kind::Swap) {
         s.swap(*instance, first, second);
      } else {
         s.flip(*instance, first);
         if (kind == Kind::AddDrop) {
            for (std::size_t j : dropped) s.flip(*instance, j);
         }
      }
      return nullptr;
   }
   kestrel::op<Evaluation> cost(const MkpESolution& se, bool /*allowEstimated*/) override {
      const MkpSolution& s = se.first;
      Profit change = 0;
      switch (kind) {
         case Kind::Flip:
            change = s.isPacked(first) ? -instance->profit(first) : instance->profit(first);
            break;
         case Kind::Swap:
            change = instance->profit(second) - instance->profit(first);
            break;
         case Kind::AddDrop:
            change = instance->profit(first) - lost;
            break;
      }
      return Evaluation(static_cast<double>(change));
   }
   bool operator==(const kestrel::Move<MkpESolution>& m) override {
      const auto* other = dynamic_cast<const MkpMove*>(&m);
      return other && other->kind == kind && other->first == first &&
             (kind == Kind::Flip || other->second == second);
   }
   std::string toString() const override {
      switch (kind) {
         case Kind::Flip:
            return "flip " + std::to_string(first);
         case Kind::Swap:
            return "swap " + std::to_string(first) + " " + std::to_string(second);
         case Kind::AddDrop:
            return "add-drop " + std::to_string(first);
      }
      return "";
   }

private:
   // The packed items an add-drop of `first` unpacks from `s`, least efficient first, and
   // their profit; whether everything fits then.
   bool dropsFor(const MkpSolution& s) {
      const std::size_t m = instance->constraints();
      over.assign(s.loads().begin(), s.loads().end());
      const Weight* add = instance->column(first);
      std::size_t exceeded = 0;  // constraints still over their capacity
      for (std::size_t i = 0; i < m; ++i) {
         over[i] += add[i] - instance->capacity(i);
         exceeded += over[i] > 0;
      }
      dropped.clear();
      lost = 0;
      // The packed items in drop order, from the solution's bits by rank: most of the least
      // efficient items are unpacked, and passing over them one by one (testing every load for
      // each) took 63 % of a run on 30 x 500.
      const std::vector<std::uint64_t>& packed = s.packedByRank();
      assert(packed.size() * 64 >= dropOrder->size());
      std::size_t passed = 0;
      for (std::size_t word = 0; word < packed.size() && exceeded > 0; ++word) {
         for (std::uint64_t bits = packed[word]; bits != 0 && exceeded > 0; bits &= bits - 1) {
            if (passed < second) {
               ++passed;
               continue;
            }
            const std::size_t j =
                (*dropOrder)[word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
            const Weight* w = instance->column(j);
            exceeded = 0;
            for (std::size_t i = 0; i < m; ++i) {
               over[i] -= w[i];
               exceeded += over[i] > 0;
            }
            dropped.push_back(j);
            lost += instance->profit(j);
         }
      }
      return exceeded == 0;
   }

   const MkpInstance* instance;
   const std::vector<std::size_t>* dropOrder;
   Kind kind = Kind::Flip;
   std::size_t first = 0, second = 0;
   std::vector<Weight> over;          // an add-drop's excess over each capacity, as it drops
   std::vector<std::size_t> dropped;  // the items the last add-drop tested unpacks
   Profit lost = 0;                   // and their profit
};

// Draws a move for the annealing: with probability `coreShare` one among the core items
// (an add-drop a share `addDropShare` of the time, which passes over 0 to 2 of the least
// efficient packed items, else a swap or a flip, half and half),
// otherwise a flip of any item. `dropOrder` lists every item, least efficient first. The move
// is refilled on every draw (no allocation); randomMove() hands out a copy. Random is
// Xoshiro256 or any class with its rand(n) and rand01().
template <class Random>
class MkpNeighbourhood {
public:
   MkpNeighbourhood(const MkpInstance& instance, std::vector<std::size_t> core,
                    std::vector<std::size_t> dropOrder, Random& random, double coreShare = 0.8,
                    double addDropShare = 0.5)
       : instance(instance),
         core(std::move(core)),
         dropOrder(std::move(dropOrder)),
         rankOf(this->dropOrder.size()),
         random(random),
         coreShare(this->core.size() >= 2 ? coreShare : 0),
         addDropShare(addDropShare),
         move(instance, this->dropOrder) {
      for (std::size_t r = 0; r < this->dropOrder.size(); ++r) {
         rankOf[this->dropOrder[r]] = static_cast<std::uint32_t>(r);
      }
   }

   // Each item's rank in the drop order: the solutions the moves apply to are made with them.
   const std::vector<std::uint32_t>& ranks() const { return rankOf; }

   MkpMove* nextMove(const MkpESolution& /*se*/) {
      if (random.rand01() < coreShare) {
         const std::size_t a = core[pick(core.size())];
         const double u = random.rand01();
         if (u < addDropShare) {
            move.setAddDrop(a, random.rand(4) == 0 ? 1 : 0);  // applies only when a is unpacked
         } else if (u < addDropShare + (1 - addDropShare) / 2) {
            move.setSwap(a, core[pick(core.size())]);  // when a is packed and the other not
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
   std::vector<std::size_t> dropOrder;
   std::vector<std::uint32_t> rankOf;
   Random& random;
   double coreShare;
   double addDropShare;
   MkpMove move;
};

}  // namespace knapsack::mkp
