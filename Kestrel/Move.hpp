// SPDX-License-Identifier: MIT
// Move, one change to a solution-evaluation pair that hands back the move undoing it.
#pragma once

#include <string>

#include "Kestrel/Component.hpp"
#include "Kestrel/MultiEvaluation.hpp"
#include "Kestrel/SingleObjValue.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XES is the solution-evaluation pair (a std::pair whose `second` is the evaluation XEv, with
// a public `outdated` flag); XSH is the pair type a search works on, XES itself here.
// A concrete move supplies canBeApplied, apply and operator==; the rest has defaults.
template <class XES, class XEv = typename XES::second_type, class XSH = XES>
class Move : public Component {
public:
   ~Move() override {}

   static std::string idComponent() { return identity(Component::idComponent(), ":Move"); }
   std::string id() const override { return idComponent(); }

   // Identifier of the move's kind.
   virtual id_type mid() { return 0; }

   // Whether the move may be applied to `se`.
   virtual bool canBeApplied(const XES& se) = 0;

   // Whether apply() returns a reverse move.
   virtual bool hasReverse() { return true; }

   // Changes `se.first` in place and returns the move that undoes the change.
   virtual uptr<Move> apply(XES& se) = 0;

   // The form searches use: marks the evaluation outdated (its stale values stay until it is
   // re-evaluated), applies the move and returns the reverse move.
   virtual uptr<Move> applyUpdate(XES& se) {
      se.second.outdated = true;
      uptr<Move> rev = apply(se);
      updateNeighStatus(se);
      return rev;
   }

   // applyUpdate() for a search that keeps no reverse move (one that copies the solution to
   // undo a move): the same change, where a move may skip building its reverse.
   virtual void applyUpdateWithoutReverse(XES& se) { applyUpdate(se); }

   // The change of evaluation the move would make, when it can be known without applying it.
   virtual op<XEv> cost(const XES& /*se*/, bool /*allowEstimated*/) { return std::nullopt; }

   // The multi-objective cost; none for a single-objective move.
   virtual MultiMoveCost<evtype, XEv>* costMEV(const MultiEvaluation<evtype>& /*mev*/,
                                               const XES& /*se*/, bool /*allowEstimated*/) {
      return nullptr;
   }

   // Whether this move and `m` can be applied in either order with the same result.
   virtual bool independentOf(const Move& /*m*/) { return false; }

   // Hook run after every applyUpdate, for moves that keep neighbourhood state.
   virtual void updateNeighStatus(XES& /*se*/) {}

   // Hook for local-optimum status bookkeeping.
   virtual void updateLOS(XES& /*s*/, XEv& /*e*/) {}

   // Whether `se` is a local optimum with respect to this move.
   virtual bool isPartialLocalOptimum(const XES& /*se*/) { return false; }

   // Whether this move equals `m`.
   virtual bool operator==(const Move& m) = 0;

   bool operator!=(const Move& m) { return !(*this == m); }
};

}  // namespace kestrel
