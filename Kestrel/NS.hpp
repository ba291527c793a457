// SPDX-License-Identifier: MIT
// NS, a neighbourhood structure: hands out random moves for a solution-evaluation pair.
#pragma once

#include <functional>
#include <string>

#include "Kestrel/Component.hpp"
#include "Kestrel/Move.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XES, XEv and XSH as for Move. A concrete neighbourhood supplies randomMove.
template <class XES, class XEv = typename XES::second_type, class XSH = XES>
class NS : public Component {
public:
   ~NS() override {}

   static std::string idComponent() { return identity(Component::idComponent(), ":NS"); }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   // A move drawn at random for `se`, or null.
   virtual uptr<Move<XES, XEv, XSH>> randomMove(const XES& se) = 0;

   // One random move that can be applied to `se`, or null; a refused move is not retried.
   virtual uptr<Move<XES, XEv, XSH>> validRandomMove(const XES& se) {
      uptr<Move<XES, XEv, XSH>> moveValid = randomMove(se);
      if (!moveValid) return nullptr;
      if (moveValid->canBeApplied(se)) return moveValid;
      return nullptr;
   }

   // Identifier of the neighbourhood's kind, derived from its identity string.
   id_type nid() const { return std::hash<std::string>{}(id()); }
};

}  // namespace kestrel
