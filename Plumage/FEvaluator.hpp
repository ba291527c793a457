// SPDX-License-Identifier: MIT
// FEvaluator, an evaluator whose evaluation is a plain function of the solution.
#pragma once

#include <string>

#include "Kestrel/Evaluator.hpp"

namespace kestrel {

// XES is the solution-evaluation pair (`first` the solution S, `second` the evaluation XEv);
// Minimizing fixes the sense. The function must be valid for the adapter's whole life.
template <class XES, bool Minimizing>
class FEvaluator : public Evaluator<typename XES::first_type, typename XES::second_type, XES> {
public:
   using S = typename XES::first_type;
   using XEv = typename XES::second_type;

   XEv (*fEvaluate)(const S&);  // the evaluation function

   explicit FEvaluator(XEv (*_fEvaluate)(const S&)) : fEvaluate(_fEvaluate) {}

   // fEvaluate(s), flags included.
   XEv evaluate(const S& s) override { return fEvaluate(s); }

   // The template argument Minimizing.
   bool isMinimization() const override { return Minimizing; }

   static std::string idComponent() { return identity(Component::idComponent(), ":FEvaluator"); }
   std::string id() const override { return idComponent(); }
};

}  // namespace kestrel
