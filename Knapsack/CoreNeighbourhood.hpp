// CoreNeighbourhood, the solver's moves: flips and swaps among the core items around the break
// item, and flips outside the core drawn zone by zone among packed and unpacked items.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kestrel/NS.hpp"
#include "Kestrel/RandGen.hpp"
#include "Knapsack/Core.hpp"
#include "Knapsack/Evaluator.hpp"
#include "Knapsack/Move.hpp"
#include "Knapsack/Solution.hpp"

namespace knapsack {

// A share `coreShare` of the moves is drawn in the core: a swap of a packed and an unpacked
// core item with probability `swapShare` (when both exist), otherwise a flip of a core item.
// The other moves flip an item outside the core: first one of the non-empty lists (before or
// after the core; packed or unpacked) is chosen uniformly, then an item in it, so that the few
// packed items after the core and unpacked ones before it are proposed as often as the many
// others. The lists follow every move applied through this neighbourhood's moves; a solution
// in any other state (a copy of the best, a fresh start) makes them be rebuilt, in O(n), at the
// next draw.
//
// nextMove() refills and returns the neighbourhood's own move (valid until the next call);
// randomMove() returns a copy of it. Holds the evaluator, the core and the generator by
// reference: one neighbourhood per thread.
class CoreNeighbourhood final : public kestrel::NS<ESolution>, private MoveListener {
public:
   CoreNeighbourhood(const KnapsackEvaluator& evaluator, const Core& core, kestrel::RandGen& rg,
                     double coreShare = 0.7, double swapShare = 0.5)
       : core(core),
         rg(rg),
         move(evaluator, this),
         coreShare(coreShare),
         swapShare(swapShare),
         position(core.order.size(), 0) {}

   static std::string idComponent() {
      return kestrel::identity(kestrel::NS<ESolution>::idComponent(), ":CoreNeighbourhood");
   }
   std::string id() const override { return idComponent(); }

   void setCoreShare(double share) { coreShare = share; }
   double getCoreShare() const { return coreShare; }

   // The next move for `se`, or null when the instance has no items.
   KnapsackMove* nextMove(const ESolution& se) {
      const std::size_t n = core.order.size();
      if (n == 0) return nullptr;
      const Solution& s = se.first;
      if (s.marker != this || s.mark != mark) rebuild(s);
      const double u = rg.rand01();
      const std::size_t coreSize = core.end - core.begin;
      if (u < coreShare || outsideLists == 0) {
         const std::vector<std::uint32_t>& packed = lists[listOf(InCore, true)];
         const std::vector<std::uint32_t>& unpacked = lists[listOf(InCore, false)];
         // The same uniform draw, rescaled, decides between a swap and a flip.
         if (u < coreShare * swapShare && !packed.empty() && !unpacked.empty()) {
            const std::uint32_t out = packed[rg.rand(static_cast<unsigned>(packed.size()))];
            const std::uint32_t in = unpacked[rg.rand(static_cast<unsigned>(unpacked.size()))];
            move.setSwap(out, in);
         } else {
            move.setFlip(core.order[core.begin + rg.rand(static_cast<unsigned>(coreSize))]);
         }
         return &move;
      }
      unsigned pick = rg.rand(outsideLists);
      for (int list : {listOf(Before, true), listOf(Before, false), listOf(After, true),
                       listOf(After, false)}) {
         if (lists[list].empty()) continue;
         if (pick-- == 0) {
            move.setFlip(lists[list][rg.rand(static_cast<unsigned>(lists[list].size()))]);
            break;
         }
      }
      return &move;
   }

   kestrel::uptr<kestrel::Move<ESolution>> randomMove(const ESolution& se) override {
      KnapsackMove* next = nextMove(se);
      if (!next) return nullptr;
      return std::make_unique<KnapsackMove>(*next);
   }

private:
   static int listOf(int zone, bool packed) { return zone * 2 + (packed ? 1 : 0); }

   void rebuild(const Solution& s) {
      for (auto& list : lists) list.clear();
      // In item order, which reads the bits and zones sequentially: at 10^6 items this is
      // several times faster than visiting the items by rank.
      for (std::uint32_t item = 0; item < core.order.size(); ++item) {
         std::vector<std::uint32_t>& list = lists[listOf(core.zone[item], s.packed[item])];
         position[item] = static_cast<std::uint32_t>(list.size());
         list.push_back(item);
      }
      countOutside();
      s.marker = this;
      s.mark = mark;
   }

   void countOutside() {
      outsideLists = 0;
      for (int list : {listOf(Before, true), listOf(Before, false), listOf(After, true),
                       listOf(After, false)}) {
         outsideLists += lists[list].empty() ? 0 : 1;
      }
   }

   // Moves `item` (whose bit has just flipped) from its old list to the other of its zone.
   void moveItem(std::uint32_t item, bool nowPacked) {
      std::vector<std::uint32_t>& from = lists[listOf(core.zone[item], !nowPacked)];
      std::vector<std::uint32_t>& to = lists[listOf(core.zone[item], nowPacked)];
      const std::uint32_t last = from.back();
      from[position[item]] = last;
      position[last] = position[item];
      from.pop_back();
      position[item] = static_cast<std::uint32_t>(to.size());
      to.push_back(item);
   }

   void applied(const KnapsackMove& m, Solution& s) override {
      const bool synced = s.marker == this && s.mark == mark;
      ++mark;
      if (synced) {
         moveItem(m.getFirst(), s.packed[m.getFirst()]);
         if (m.getKind() == KnapsackMove::Kind::Swap)
            moveItem(m.getSecond(), s.packed[m.getSecond()]);
         if (core.zone[m.getFirst()] != InCore) countOutside();
         s.marker = this;
         s.mark = mark;
      } else {
         s.marker = nullptr;  // rebuilt at the next draw
      }
   }

   const Core& core;
   kestrel::RandGen& rg;
   KnapsackMove move;
   double coreShare;
   double swapShare;
   std::array<std::vector<std::uint32_t>, 6> lists;  // zone x (unpacked, packed)
   std::vector<std::uint32_t> position;              // index of each item in its list
   unsigned outsideLists = 0;                        // non-empty lists outside the core
   std::uint64_t mark = 1;
};

}  // namespace knapsack
