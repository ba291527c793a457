// SPDX-License-Identifier: MIT
// The framework's searches beyond the annealing on the multidimensional knapsack (late
// acceptance, tabu search, iterated local search, parallel tempering), each alone: searchMkp()
// and what it runs on, a selection that always fits with its profit and loads, its moves
// (flip, swap, and an add that repairs what it overfills by dropping the least efficient items)
// and the neighbourhood that draws them among the items the linear relaxation leaves in doubt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Evaluator.hpp"
#include "Kestrel/Move.hpp"
#include "Knapsack/Multidimensional/MkpInstance.hpp"
#include "Knapsack/Multidimensional/MkpLp.hpp"
#include "Knapsack/Solver.hpp"

namespace knapsack::mkp {

// The items least efficient first (by the relaxation's dual prices, else in item order) and
// each item's rank in that order: where an add drops items from.
struct DropOrder {
   std::vector<std::size_t> items;
   std::vector<std::uint32_t> rank;  // per item
};

// A selection of the items that fits, with its profit and loads, kept exact by flip() and
// swap(), which callers make only where the result fits (fitsWith()). Its packed items are also
// kept as bits by drop rank, 64 a word, which an add scans for the items it drops. Holds the
// drop order by reference.
class FittingSelection {
public:
   FittingSelection() = default;
   // `packed` must fit.
   FittingSelection(const MkpInstance& instance, const std::vector<bool>& packed,
                    const DropOrder& order);

   bool isPacked(std::size_t j) const { return bits[j] != 0; }
   Profit profit() const { return profit_; }
   const std::vector<Weight>& loads() const { return loads_; }
   std::vector<bool> selection() const { return {bits.begin(), bits.end()}; }
   const std::vector<std::uint64_t>& packedByRank() const { return byRank; }
   const DropOrder& dropOrder() const { return *order; }

   // Whether packing `in`, and unpacking `out` when given, leaves every load within capacity:
   // O(m).
   bool fitsWith(const MkpInstance& instance, std::size_t in, const std::size_t* out) const;
   // Packs an unpacked item, unpacks a packed one: O(m).
   void flip(const MkpInstance& instance, std::size_t j);

private:
   std::vector<std::uint8_t> bits;
   std::vector<Weight> loads_;
   Profit profit_ = 0;
   const DropOrder* order = nullptr;
   std::vector<std::uint64_t> byRank;
};

using SearchEvaluation = kestrel::Evaluation<double>;
using FittingESolution = std::pair<FittingSelection, SearchEvaluation>;

// Maximises the profit; every selection the moves reach fits, so none is infeasible.
class FittingEvaluator final
    : public kestrel::Evaluator<FittingSelection, SearchEvaluation, FittingESolution> {
public:
   SearchEvaluation evaluate(const FittingSelection& s) override {
      return SearchEvaluation(static_cast<double>(s.profit()));
   }
   bool isMinimization() const override { return false; }
};

// A flip of `first` (packing it only where it fits), a swap that unpacks `first` and packs
// `second` where the result fits, or an add of `first` that then unpacks the least efficient
// packed items until everything fits (the repair, as one move). canBeApplied() tests it in
// O(m) (an add: O(m) for each item it drops, and a scan of the packed bits) and works out what
// an add drops; cost() and apply() use that: a search tests, prices and applies a move on the
// same selection. No reverse move. Holds the instance by reference.
class FittingMove final : public kestrel::Move<FittingESolution> {
public:
   enum class Kind : std::uint8_t { Flip, Swap, Add };

   explicit FittingMove(const MkpInstance& instance) : instance(&instance) {}

   void setFlip(std::size_t item) {
      kind = Kind::Flip;
      first = item;
   }
   void setSwap(std::size_t out, std::size_t in) {
      kind = Kind::Swap;
      first = out;
      second = in;
   }
   void setAdd(std::size_t in) {
      kind = Kind::Add;
      first = in;
   }

   Kind getKind() const { return kind; }
   std::size_t getFirst() const { return first; }
   std::size_t getSecond() const { return second; }

   bool canBeApplied(const FittingESolution& se) override;
   bool hasReverse() override { return false; }
   kestrel::uptr<kestrel::Move<FittingESolution>> apply(FittingESolution& se) override;
   kestrel::op<SearchEvaluation> cost(const FittingESolution& se, bool allowEstimated) override;
   bool operator==(const kestrel::Move<FittingESolution>& m) override;
   std::string toString() const override;

private:
   // The packed items an add of `first` drops from `s`, least efficient first, and their
   // profit; whether everything fits then.
   bool dropsFor(const FittingSelection& s);

   const MkpInstance* instance;
   Kind kind = Kind::Flip;
   std::size_t first = 0, second = 0;
   std::vector<Weight> over;          // an add's excess over each capacity, as it drops
   std::vector<std::size_t> dropped;  // the items the last add tested drops
   Profit lost = 0;                   // and their profit
};

// Draws the moves: a share `coreShare` among the core items (an add a share `addShare` of
// those, else a swap or a flip, half and half), the others flips of any item. The move is
// refilled on every draw (nextMove(), no allocation); randomMove() hands out a copy. Random is
// Xoshiro256 or any class with its rand(n) and rand01(). Holds the instance, the core and the
// generator by reference: one neighbourhood per thread.
template <class Random>
class FittingNeighbourhood {
public:
   FittingNeighbourhood(const MkpInstance& instance, const std::vector<std::size_t>& core,
                        Random& random, double coreShare, double addShare)
       : instance(instance),
         core(core),
         random(random),
         coreShare(core.size() >= 2 ? coreShare : 0),
         addShare(addShare),
         move(instance) {}

   FittingMove* nextMove(const FittingESolution& /*se*/) {
      if (instance.size() == 0) return nullptr;
      if (random.rand01() < coreShare) {
         const std::size_t a = core[pick(core.size())];
         const double u = random.rand01();
         if (u < addShare) {
            move.setAdd(a);  // applies only when a is unpacked
         } else if (u < addShare + (1 - addShare) / 2) {
            move.setSwap(a, core[pick(core.size())]);  // when a is packed and the other not
         } else {
            move.setFlip(a);
         }
      } else {
         move.setFlip(pick(instance.size()));
      }
      return &move;
   }
   kestrel::uptr<kestrel::Move<FittingESolution>> randomMove(const FittingESolution& se) {
      FittingMove* next = nextMove(se);
      if (!next) return nullptr;
      return std::make_unique<FittingMove>(*next);
   }

private:
   std::size_t pick(std::size_t size) { return random.rand(static_cast<unsigned>(size)); }

   const MkpInstance& instance;
   const std::vector<std::size_t>& core;
   Random& random;
   double coreShare;
   double addShare;
   FittingMove move;
};

// One run of `options.method` (a search of isSearchAlone()) on `instance` with its relaxation
// (none when CLP gave none, or the budget cut it short): from the relaxation's rounded start
// repaired (without one, the surrogate start), or a random selection repaired, or nothing
// packed, as `options.start` says; with the options' knobs, budgets, stop rule and follower
// of the stages (one stage a block of iterations). Every selection it holds fits. Its bound is
// the relaxation's, checked in integers (the total profit without one); it is proved optimal
// only when its profit reaches that bound. Re-entrant; under an iteration budget the result
// depends only on the instance and the options, the threads of parallel tempering included.
SolverResult searchMkp(const MkpInstance& instance, const SolverOptions& options,
                       const std::optional<LpRelaxation>& lp);

}  // namespace knapsack::mkp
