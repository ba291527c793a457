// SPDX-License-Identifier: MIT
// FMove, a move made of a data value and plain functions that apply, test and compare it;
// with the default test (always applicable) and comparison (never equal).
#pragma once

#include <iostream>
#include <memory>
#include <string>

#include "Kestrel/Move.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// Every move can be applied.
template <class M, class XES>
inline bool fDefaultCanBeApplied(const M& /*m*/, const XES& /*se*/) {
   return true;
}

// No two moves compare equal.
template <class M, class XES>
inline bool fDefaultCompareEq(const M& /*m*/,
                              const Move<XES, typename XES::second_type, XES>& /*move*/) {
   return false;
}

// M is the move's data (the item index of a flip, say), XES the solution-evaluation pair.
// fApply changes the pair's solution and returns the data of the reverse move, which is built
// with the same three functions.
template <class M, class XES>
class FMove : public Move<XES, typename XES::second_type, XES> {
public:
   using XEv = typename XES::second_type;
   using XSH = XES;
   using BaseMove = Move<XES, XEv, XES>;

   M m;                                            // the move's data
   M (*fApply)(const M&, XES&);                    // applies, returns the reverse data
   bool (*fCanBeApplied)(const M&, const XES&);    // whether the move applies
   bool (*fCompareEq)(const M&, const BaseMove&);  // whether it equals another move

   FMove(const M& _m, M (*_fApply)(const M&, XES&),
         bool (*_fCanBeApplied)(const M&, const XES&) = fDefaultCanBeApplied<M, XES>,
         bool (*_fCompareEq)(const M&, const BaseMove&) = fDefaultCompareEq<M, XES>)
       : m(_m), fApply(_fApply), fCanBeApplied(_fCanBeApplied), fCompareEq(_fCompareEq) {}

   // fCanBeApplied(m, se).
   bool canBeApplied(const XES& se) override { return fCanBeApplied(m, se); }

   // Applies fApply and returns the reverse move; this move keeps its data.
   uptr<BaseMove> apply(XES& se) override {
      const M r = fApply(m, se);
      return std::make_unique<FMove>(r, fApply, fCanBeApplied, fCompareEq);
   }

   // applyUpdate() without allocating the reverse move, which the caller would drop: 5 % of an
   // annealing's time on the guide's eight-city tour.
   void applyUpdateWithoutReverse(XES& se) override {
      se.second.outdated = true;
      fApply(m, se);
      this->updateNeighStatus(se);
   }

   // fCompareEq(m, move).
   bool operator==(const BaseMove& move) override { return fCompareEq(m, move); }

   bool operator!=(const BaseMove& move) { return !(*this == move); }

public:
   static std::string idComponent() { return identity(Component::idComponent(), ":FMove"); }
   std::string id() const override { return idComponent(); }

   // Writes the data, and nothing else, as one line.
   void print() const override { std::cout << m << std::endl; }
};

}  // namespace kestrel
