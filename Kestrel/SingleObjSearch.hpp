// SPDX-License-Identifier: MIT
// SingleObjSearch, the base of single-objective search methods, whose search-space element is
// the solution-evaluation pair itself.
#pragma once

#include <string>

#include "Kestrel/Component.hpp"
#include "Kestrel/GlobalSearch.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XES is the solution-evaluation pair, XEv its evaluation. Its identity builds on the
// framework's name, not on GlobalSearch's, and it falls back on Component's compatibility.
template <class XES, class XEv = typename XES::second_type>
class SingleObjSearch : public GlobalSearch<XES, XEv, XES> {
public:
   ~SingleObjSearch() override {}

   static std::string idComponent() {
      return identity(Component::idComponent(), ":SingleObjSearch");
   }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   std::string log() const override { return "Empty heuristic log."; }

   // The best pair found.
   op<XES>& getBestSolution() { return this->best; }
};

}  // namespace kestrel
