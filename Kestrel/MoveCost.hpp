// SPDX-License-Identifier: MIT
// MoveCost, the change of value a move would make, reduced by cost() to one number.
#pragma once

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/SingleObjValue.hpp"

namespace kestrel {

// The cost of a move: the change of the objective and of the infeasibility measure.
// ObjType is their scalar; XEv the evaluation type the cost belongs to.
template <class ObjType = evtype, class XEv = Evaluation<ObjType>>
class MoveCost {
public:
   explicit MoveCost(ObjType objCost, ObjType infCost = 0)
       : objFunction(objCost), infMeasure(infCost) {}

   // Change of the objective value.
   ObjType getObjFunction() const { return objFunction; }
   // Change of the infeasibility measure.
   ObjType getInfMeasure() const { return infMeasure; }
   // The whole change as one number: objective plus infeasibility change.
   evtype cost() const { return objFunction + infMeasure; }

private:
   ObjType objFunction;
   ObjType infMeasure;
};

}  // namespace kestrel
