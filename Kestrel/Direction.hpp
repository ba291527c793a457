// SPDX-License-Identifier: MIT
// Direction, which of two values is better under minimisation or maximisation, with the
// framework's tolerance; Minimization and Maximization are its two concrete senses.
#pragma once

#include <limits>
#include <string>

#include "Kestrel/Component.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Kestrel/MoveCost.hpp"
#include "Kestrel/SingleObjValue.hpp"

namespace kestrel {

// Compares Evaluation<double> values and move costs for one sense, given by isMinimization().
// Strict comparisons of evaluations need a margin above the tolerance; move costs compare
// non-strictly and without it.
class Direction : public Component {
protected:
   Evaluation<> nullCost;  // the zero cost an improvement is measured against

public:
   Direction() : nullCost(0.0) {}
   ~Direction() override {}

   static std::string idComponent() { return identity(Component::idComponent(), "Direction"); }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   // "Direction:MIN" or "Direction:MAX".
   std::string toString() const override {
      return isMinimization() ? "Direction:MIN" : "Direction:MAX";
   }

   // Whether the cost mc1 is at least as good as mc2 (non-strict, no tolerance).
   virtual bool betterThan(const MoveCost<>& mc1, const MoveCost<>& mc2) {
      if (isMinimization()) return mc2.cost() - mc1.cost() >= 0;
      return mc1.cost() - mc2.cost() >= 0;
   }

   // Whether e1 beats e2 by more than the tolerance; a NaN on either side is never better.
   virtual bool betterThan(const Evaluation<>& e1, const Evaluation<>& e2) {
      const evtype diff =
          isMinimization() ? e2.evaluation() - e1.evaluation() : e1.evaluation() - e2.evaluation();
      if (numeric_is_zero(diff)) return false;
      return diff > 0;
   }

   // Whether two values differ by at most the tolerance, or are identical (equal infinities).
   virtual bool equals(const evtype& t1, const evtype& t2) {
      return numeric_is_zero(t1 - t2) || t1 == t2;
   }

   // Whether the two evaluations' values are equal within the tolerance.
   virtual bool equals(const Evaluation<>& e1, const Evaluation<>& e2) {
      return equals(e1.evaluation(), e2.evaluation());
   }

   // Whether e1 changed by the cost mc is at least as good as e2 (non-strict, no tolerance).
   virtual bool isImprovement(const Evaluation<>& mc, const Evaluation<>& e1,
                              const Evaluation<>& e2) {
      const evtype ec1 = e1.evaluation() + mc.evaluation();
      if (isMinimization() && e2.evaluation() - ec1 >= 0) return true;
      if (!isMinimization() && ec1 - e2.evaluation() >= 0) return true;
      return false;
   }

   // Whether the cost mc beats the zero cost by more than the tolerance.
   virtual bool isImprovement(const Evaluation<>& mc) { return betterThan(mc, nullCost); }

   // The sense: true to minimise, false to maximise.
   virtual bool isMinimization() const = 0;

   // The lowest value, in both senses.
   virtual evtype min() { return -std::numeric_limits<evtype>::infinity(); }
   // The highest value, in both senses.
   virtual evtype max() { return std::numeric_limits<evtype>::infinity(); }

   // Whether e1 is better than or equal to e2.
   bool betterOrEquals(const Evaluation<>& e1, const Evaluation<>& e2) {
      return betterThan(e1, e2) || equals(e1, e2);
   }
   // The opposite of isMinimization().
   bool isMaximization() const { return !isMinimization(); }
   // The best conceivable value of the sense.
   evtype ideal() { return isMinimization() ? min() : max(); }
   // The worst conceivable value of the sense.
   evtype nadir() { return isMinimization() ? max() : min(); }
};

// The minimising sense.
class Minimization : public Direction {
public:
   ~Minimization() override {}
   bool isMinimization() const override { return true; }
};

// The maximising sense.
class Maximization : public Direction {
public:
   ~Maximization() override {}
   bool isMinimization() const override { return false; }
};

}  // namespace kestrel
