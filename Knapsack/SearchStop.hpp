// SPDX-License-Identifier: MIT
// stopOfSearch(): why a run of one of the framework's searches alone ended (--method tabu, ...),
// in the reports' words, shared by the models that run them (0/1, multidimensional).
#pragma once

#include "Kestrel/Heuristics/ObservedSearch.hpp"
#include "Knapsack/Stop.hpp"

namespace knapsack {

// The stop of a search that ended for `reason`; `onTarget` is what reaching its target means
// for the model (Optimum where the target is a proved bound, Target where it is a value given).
inline Stop stopOfSearch(kestrel::SearchStop reason, Stop onTarget) {
   switch (reason) {
      case kestrel::SearchStop::Target:
         return onTarget;
      case kestrel::SearchStop::Requested:
      case kestrel::SearchStop::Observer:
         return Stop::Interrupted;
      case kestrel::SearchStop::IterationBudget:
         return Stop::Iterations;
      case kestrel::SearchStop::TimeBudget:
      case kestrel::SearchStop::NoSolution:
         break;
   }
   return Stop::Time;
}

}  // namespace knapsack
