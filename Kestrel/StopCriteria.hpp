// SPDX-License-Identifier: MIT
// StopCriteria, the record that tells a search when to stop (time limit, evaluation count,
// replaceable rule), and SpecificMethodStop, the type of a search method's own stop rule.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "Kestrel/Component.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XEv is the evaluation type of the searches the record bounds. The default rule stops when
// the record's own clock (running since its construction) reaches a non-zero time limit, or
// once counted evaluations reach a non-zero maxEvCount.
template <class XEv = Evaluation<>>
class StopCriteria : public Component {
public:
   double timelimit;                            // seconds; 0 is no limit to the default rule
   std::uint64_t maxEvCount;                    // evaluation-count limit; 0 is none
   XEv target_f;                                // target evaluation
   std::uint64_t xshCount;                      // a second counter
   std::function<bool(const op<XEv>&)> stopBy;  // the stop rule

private:
   Timer localTimer;       // runs from the record's construction
   std::uint64_t evCount;  // evaluations counted so far

   // The default rule, bound to the record that holds it.
   struct DefaultRule {
      const StopCriteria* owner;
      bool operator()(const op<XEv>& /*best*/) const {
         return owner->timerExpired() || owner->evCountExpired();
      }
   };

   // A copied default rule must test the copy's own fields, not the original's.
   void rebindDefaultRule() {
      if (DefaultRule* rule = stopBy.template target<DefaultRule>()) rule->owner = this;
   }

public:
   explicit StopCriteria(double _timelimit)
       : timelimit(_timelimit),
         maxEvCount(0),
         target_f(),
         xshCount(0),
         stopBy(DefaultRule{this}),
         localTimer(false),
         evCount(0) {}

   // A record whose rule is `_stopBy`; no time limit.
   explicit StopCriteria(std::function<bool(const op<XEv>&)> _stopBy) : StopCriteria(0.0) {
      stopBy = std::move(_stopBy);
   }

   // A record with a time limit and, when given, a target evaluation.
   StopCriteria(double _timelimit, const op<XEv>& target) : StopCriteria(_timelimit) {
      if (target) target_f = *target;
   }

   StopCriteria(const StopCriteria& other)
       : Component(other),
         timelimit(other.timelimit),
         maxEvCount(other.maxEvCount),
         target_f(other.target_f),
         xshCount(other.xshCount),
         stopBy(other.stopBy),
         localTimer(other.localTimer),
         evCount(other.evCount) {
      rebindDefaultRule();
   }

   StopCriteria& operator=(const StopCriteria& other) {
      if (&other == this) return *this;
      Component::operator=(other);
      timelimit = other.timelimit;
      maxEvCount = other.maxEvCount;
      target_f = other.target_f;
      xshCount = other.xshCount;
      stopBy = other.stopBy;
      localTimer = other.localTimer;
      evCount = other.evCount;
      rebindDefaultRule();
      return *this;
   }

   ~StopCriteria() override {}

   std::string id() const override { return "StopCriteria"; }

   // The rule's answer for the caller's current best evaluation.
   virtual bool shouldStop(const op<XEv>& best) const { return stopBy(best); }

   // Whether a non-zero time limit has been reached on the record's own clock.
   bool timerExpired() const { return timelimit != 0 && localTimer.inSecs() >= timelimit; }

   // Whether counted evaluations reached a non-zero limit; never while none were counted.
   bool evCountExpired() const {
      if (evCount == 0) return false;
      return maxEvCount != 0 && evCount >= maxEvCount;
   }

   // Counts `count` more evaluations.
   void incEvaluationCount(long long count) { evCount += static_cast<std::uint64_t>(count); }

   // Restarts the record's clock.
   StopCriteria& start() {
      localTimer = Timer(false);
      return *this;
   }

   // Replaces the time limit.
   void updateTimeLimit(double _timelimit) { timelimit = _timelimit; }

   // A copy of this record with another time limit.
   StopCriteria newStopCriteriaWithTL(double _timelimit) const {
      StopCriteria copy(*this);
      copy.timelimit = _timelimit;
      return copy;
   }
};

// A search method's own stop rule: given the best pair, the caller's stop criteria and the
// method itself, whether the search must stop.
template <class XES, class XEv, class Method>
using SpecificMethodStop = std::function<bool(const XES&, const StopCriteria<XEv>&, Method*)>;

}  // namespace kestrel
