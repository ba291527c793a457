// SPDX-License-Identifier: MIT
// GlobalSearch, the base of every complete search method: it owns the best pair found.
#pragma once

#include <string>

#include "Kestrel/Component.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XES is the solution-evaluation pair, XEv its evaluation, XSH the search-space element.
// A method supplies search() and leaves its result in `best`.
template <class XES, class XEv = typename XES::second_type, class XSH = XES>
class GlobalSearch : public Component {
public:
   op<XES> best;  // the best pair known to the search, owned; empty at first
   bool strict;   // true at construction

   GlobalSearch() : best(std::nullopt), strict(true) {}
   ~GlobalSearch() override {}

   static std::string idComponent() { return identity(Component::idComponent(), "GlobalSearch:"); }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   std::string log() const override { return "Empty heuristic log."; }

   // Runs the method under `stopCriteria`.
   virtual SearchStatus search(const StopCriteria<XEv>& stopCriteria) = 0;

   // Starts the method from `p` (an empty `p` clears `best`) and runs it.
   virtual SearchStatus searchBy(op<XES>& p, const StopCriteria<XEv>& stopCriteria) {
      best = p;
      return search(stopCriteria);
   }
};

}  // namespace kestrel
