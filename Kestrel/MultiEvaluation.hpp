// SPDX-License-Identifier: MIT
// The multi-objective record types, declared only: single-objective searches never build one.
#pragma once

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/SingleObjValue.hpp"

namespace kestrel {

// The evaluation of a solution under several objectives.
template <class ObjType = evtype>
class MultiEvaluation;

// The cost of a move under several objectives.
template <class ObjType = evtype, class XEv = Evaluation<ObjType>>
class MultiMoveCost;

}  // namespace kestrel
