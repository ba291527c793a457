// SPDX-License-Identifier: MIT
// FConstructive, a constructive whose solutions come from a plain function.
#pragma once

#include <string>

#include "Kestrel/Constructive.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// S is the solution type; the function gets the time limit in seconds and may yield nothing.
template <class S>
class FConstructive : public Constructive<S> {
public:
   op<S> (*fGenerate)(double);  // the generator function

   explicit FConstructive(op<S> (*_fGenerate)(double)) : fGenerate(_fGenerate) {}

   // fGenerate(timelimit), an empty result included.
   op<S> generateSolution(double timelimit) override { return fGenerate(timelimit); }

   static std::string idComponent() { return identity(Component::idComponent(), ":FConstructive"); }
   std::string id() const override { return idComponent(); }
};

}  // namespace kestrel
