// SPDX-License-Identifier: MIT
// FNS, a neighbourhood whose random moves come from a plain function.
#pragma once

#include <string>

#include "Kestrel/NS.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XES is the solution-evaluation pair; the function may return a null move.
template <class XES>
class FNS : public NS<XES, typename XES::second_type, XES> {
public:
   using XEv = typename XES::second_type;
   using BaseMove = Move<XES, XEv, XES>;

   uptr<BaseMove> (*fRandom)(const XES&);  // the random-move function

   explicit FNS(uptr<BaseMove> (*_fRandom)(const XES&)) : fRandom(_fRandom) {}

   // fRandom(se), null included.
   uptr<BaseMove> randomMove(const XES& se) override { return fRandom(se); }

   static std::string idComponent() { return identity(Component::idComponent(), ":FNS"); }
   std::string id() const override { return idComponent(); }
};

}  // namespace kestrel
