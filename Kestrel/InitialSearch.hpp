// SPDX-License-Identifier: MIT
// InitialSearch, the contract for producing a first solution-evaluation pair, and
// BasicInitialSearch, which asks a constructive for a solution and an evaluator for its value.
#pragma once

#include <string>
#include <utility>

#include "Kestrel/Component.hpp"
#include "Kestrel/Constructive.hpp"
#include "Kestrel/Evaluator.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XES is the solution-evaluation pair, XEv its evaluation, XSH the pair a search works on.
// Success shows in the optional being engaged, never in the status.
template <class XES, class XEv = typename XES::second_type, class XSH = XES>
class InitialSearch : public Component {
public:
   ~InitialSearch() override {}

   static std::string idComponent() { return identity(Component::idComponent(), ":InitialSearch"); }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   // A first pair, or nothing.
   virtual std::pair<op<XES>, SearchStatus> initialSearch(const StopCriteria<XEv>& stop) = 0;
};

// The first pair is the constructive's solution, given the stop criteria's time limit as its
// budget, with the evaluator's evaluation of it. Holds references it does not own.
template <class XES, class XEv = typename XES::second_type, class XSH = XES>
class BasicInitialSearch : public InitialSearch<XES, XEv, XSH> {
public:
   using S = typename XES::first_type;

   Constructive<S>& constructive;      // source of the solution
   Evaluator<S, XEv, XES>& evaluator;  // evaluates it

   BasicInitialSearch(Constructive<S>& _constructive, Evaluator<S, XEv, XES>& _evaluator)
       : constructive(_constructive), evaluator(_evaluator) {}

   ~BasicInitialSearch() override {}

   std::pair<op<XES>, SearchStatus> initialSearch(const StopCriteria<XEv>& stop) override {
      op<S> solution = constructive.generateSolution(stop.timelimit);
      if (!solution) return {std::nullopt, SearchStatus::NO_REPORT};
      XEv evaluation = evaluator.evaluate(*solution);
      return {XES(std::move(*solution), std::move(evaluation)), SearchStatus::NO_REPORT};
   }
};

}  // namespace kestrel
