// SPDX-License-Identifier: MIT
// Evaluation, the record of how good one solution is: objective value, infeasibility measure
// and the flags saying whether the record still holds for its solution.
#pragma once

#include <cassert>
#include <iostream>
#include <sstream>
#include <string>

#include "Kestrel/Component.hpp"
#include "Kestrel/SingleObjValue.hpp"

namespace kestrel {

// ObjType is the scalar of the objective and of the infeasibility measure (double here).
// Comparisons use evaluation(), the plain sum of both; the record is feasible when the measure
// is zero within the framework's tolerance.
template <class ObjType = evtype>
class Evaluation : public Component {
protected:
   ObjType objValZero;   // the objective's zero; set by every constructor, kept by assignment
   ObjType objFunction;  // objective function value
   ObjType infMeasure;   // infeasibility measure; 0 for a feasible solution

public:
   bool outdated;   // no longer matches its solution: recompute before use
   bool estimated;  // the value is an estimate
   bool isMini;     // direction flag carried with the record

   // `w` is accepted for the interface's sake; the record keeps no weight.
   explicit Evaluation(const ObjType& obj, const ObjType& inf, const evtype& w = 1,
                       bool _isMini = true)
       : objFunction(obj), infMeasure(inf), outdated(false), estimated(false), isMini(_isMini) {
      (void)w;
      numeric_zero(objValZero);
   }

   explicit Evaluation(const ObjType& obj)
       : objFunction(obj), infMeasure(0.0), outdated(false), estimated(false), isMini(true) {
      numeric_zero(objValZero);
   }

   // A record with no value yet: outdated until an evaluator fills it.
   explicit Evaluation()
       : objFunction(0.0), infMeasure(0.0), outdated(true), estimated(false), isMini(true) {
      numeric_zero(objValZero);
   }

   // Copies the values and flags; the component part and objValZero are made afresh.
   Evaluation(const Evaluation& e)
       : Component(),
         objFunction(e.objFunction),
         infMeasure(e.infMeasure),
         outdated(e.outdated),
         estimated(e.estimated),
         isMini(e.isMini) {
      numeric_zero(objValZero);
   }

   ~Evaluation() override {}

   static std::string idComponent() { return identity(Component::idComponent(), ":Evaluation"); }
   std::string id() const override { return idComponent(); }

   // The objective function value.
   ObjType getObjFunction() const { return objFunction; }
   // The infeasibility measure.
   ObjType getInfMeasure() const { return infMeasure; }
   // Sets the objective function value.
   void setObjFunction(ObjType v) { objFunction = v; }
   // Sets the infeasibility measure.
   void setInfMeasure(ObjType v) { infMeasure = v; }
   // The value every comparison uses: objective plus infeasibility measure.
   ObjType evaluation() const { return objFunction + infMeasure; }

   // The objective's zero.
   static double getZero() { return 0.0; }

   // Copies values and flags; objValZero and the component part keep their own values.
   virtual Evaluation& operator=(const Evaluation& e) {
      if (&e == this) return *this;
      objFunction = e.objFunction;
      infMeasure = e.infMeasure;
      outdated = e.outdated;
      estimated = e.estimated;
      isMini = e.isMini;
      return *this;
   }

   virtual Evaluation& operator=(const Evaluation&& e) { return operator=(e); }

   // A new heap copy; the caller owns it and must delete it.
   virtual Evaluation& clone() const { return *new Evaluation(*this); }

   // Not supported by a single-objective record.
   virtual void update(Evaluation& e) const {
      (void)e;
      assert(false);
   }

   // The record of the change from this one to `evFinal`: final minus this.
   virtual Evaluation diff(const Evaluation& evFinal) const {
      return Evaluation(evFinal.objFunction - objFunction, evFinal.infMeasure - infMeasure, 1,
                        true);
   }

   // This record changed by the move cost `cost`: both values plus the cost's, up to date.
   // (update() is the multi-objective form and is not supported by this record.)
   Evaluation movedBy(const Evaluation& cost) const {
      Evaluation moved(*this);
      moved.objFunction += cost.objFunction;
      moved.infMeasure += cost.infMeasure;
      moved.outdated = false;
      return moved;
   }

   // Whether both sums are exactly equal (no tolerance).
   virtual bool equals(const Evaluation& e) { return evaluation() == e.evaluation(); }

   // Always false: no evaluation of this kind is an estimate.
   virtual bool isEstimated() { return false; }

   // Whether the infeasibility measure is zero within the tolerance.
   virtual bool isFeasible() const { return numeric_is_zero(infMeasure); }

   // "Evaluation function value = " and the sum in fixed notation, then the feasibility and
   // estimation marks. An outdated record has no meaningful text and is refused.
   std::string toString() const override {
      assert(!outdated);
      std::stringstream ss;
      ss << std::fixed;
      ss << "Evaluation function value = " << evaluation();
      ss << (isFeasible() ? " " : " (not feasible) ");
      ss << " ";
      ss << (estimated ? " ESTIMATED " : " ");
      return ss.str();
   }

   void print() const override { std::cout << Evaluation::toString() << std::endl; }
};

}  // namespace kestrel
