// SPDX-License-Identifier: MIT
// Constructive, a generator of whole solutions.
#pragma once

#include <string>

#include "Kestrel/Component.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// S is the solution type. A concrete constructive supplies generateSolution.
template <class S>
class Constructive : public Component {
public:
   ~Constructive() override {}

   static std::string idComponent() { return identity(Component::idComponent(), ":Constructive"); }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   // A new solution, made within `timelimit` seconds, or nothing.
   virtual op<S> generateSolution(double timelimit) = 0;
};

}  // namespace kestrel
