// SPDX-License-Identifier: MIT
// BasicSimulatedAnnealing: random moves from one or more neighbourhoods, Metropolis
// acceptance, geometric cooling after every SAmax counted iterations, and a time limit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "Kestrel/Component.hpp"
#include "Kestrel/GeneralEvaluator.hpp"
#include "Kestrel/Heuristics/SA/AnnealingObserver.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/Move.hpp"
#include "Kestrel/NS.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/SingleObjSearch.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// XES is the solution-evaluation pair (copyable; `second` is XEv with evaluation() and an
// `outdated` flag), XEv its evaluation. The search holds its collaborators by reference and
// owns only `best`, its stop rule, its clock and the list of neighbourhood pointers.
template <class XES, class XEv = typename XES::second_type>
class BasicSimulatedAnnealing : public SingleObjSearch<XES, XEv> {
private:
   GeneralEvaluator<XES, XEv, XES>& evaluator;  // evaluates and compares candidates
   InitialSearch<XES, XEv, XES>& constructive;  // source of the first pair
   std::vector<NS<XES, XEv, XES>*> neighbors;   // never empty
   RandGen& rg;                                 // every random draw of the search
   double alpha;                                // cooling factor per stage
   int SAmax;                                   // counted iterations per stage
   double Ti;                                   // initial temperature

public:
   // The temperature at which the method's own stop rule ends a search.
   static constexpr double temperatureFloor = 0.000001;

   // The method's own stop rule: the temperature floor, or its clock at the caller's limit.
   SpecificMethodStop<XES, XEv, BasicSimulatedAnnealing> specificStopBy =
       [](const XES& /*best*/, const StopCriteria<XEv>& sosc, BasicSimulatedAnnealing* me) {
          if (me->getT() <= temperatureFloor) return true;
          return me->getTimer().inSecs() >= sosc.timelimit;
       };

private:
   double T;                                        // current temperature
   Timer tnow;                                      // restarted by every search
   std::vector<AnnealingObserver<XES>*> observers;  // told of the start, new bests and stages

public:
   BasicSimulatedAnnealing(GeneralEvaluator<XES, XEv, XES>& _evaluator,
                           InitialSearch<XES, XEv, XES>& _constructive,
                           NS<XES, XEv, XES>& _neighbors, double _alpha, int _SAmax, double _Ti,
                           RandGen& _rg)
       : BasicSimulatedAnnealing(_evaluator, _constructive,
                                 std::vector<NS<XES, XEv, XES>*>{&_neighbors}, _alpha, _SAmax, _Ti,
                                 _rg) {}

   // `_neighbors` must hold at least one neighbourhood.
   BasicSimulatedAnnealing(GeneralEvaluator<XES, XEv, XES>& _evaluator,
                           InitialSearch<XES, XEv, XES>& _constructive,
                           std::vector<NS<XES, XEv, XES>*> _neighbors, double _alpha, int _SAmax,
                           double _Ti, RandGen& _rg)
       : evaluator(_evaluator),
         constructive(_constructive),
         neighbors(std::move(_neighbors)),
         rg(_rg),
         alpha(_alpha),
         SAmax(_SAmax),
         Ti(_Ti),
         T(_Ti),
         tnow(false) {}

   ~BasicSimulatedAnnealing() override {}

   static std::string idComponent() {
      return identity(SingleObjSearch<XES, XEv>::idComponent(), ":SA:BasicSA");
   }
   std::string id() const override { return idComponent(); }

   // The current temperature.
   double getT() { return T; }

   // The method's clock.
   Timer& getTimer() { return tnow; }

   // `observer` is told of the search's start, each new best and the end of each temperature
   // stage (it must outlive the searches; the annealing does not own it). Observing changes
   // nothing of the search.
   void addObserver(AnnealingObserver<XES>& observer) { observers.push_back(&observer); }

   // Anneals from `best` (or from the initial search when `best` is empty) until the method's
   // own rule or `sosc` says stop; the result stays in `best`.
   SearchStatus search(const StopCriteria<XEv>& sosc) override {
      op<XES>& star = this->best;
      const double timelimit = sosc.timelimit;
      std::cout << "SA search(" << timelimit << ")" << std::endl;
      tnow = Timer(false);

      if (!star) star = constructive.initialSearch(sosc).first;
      if (!star) return SearchStatus::NO_SOLUTION;

      XES se = *star;
      XEv& e = se.second;
      T = Ti;
      XEv& eStar = star->second;
      op<XEv> opEvStar = eStar;

      // The candidate's storage is reused by every iteration: assigning a solution of the same
      // size allocates nothing.
      XES current = se;
      XEv& eCurrent = current.second;
      for (auto* o : observers) o->started(*star, Ti, temperatureFloor);
      std::uint64_t iterations = 0;
      std::uint64_t stage = 0;

      while (true) {
         opEvStar = eStar;  // a replacement stop rule sees the best evaluation as it is now
         if (specificStopBy(*star, sosc, this) || sosc.shouldStop(opEvStar)) break;

         int iterT = 0;
         std::uint64_t accepted = 0;
         while (iterT < SAmax && tnow.now() < timelimit) {
            const unsigned n = rg.rand(static_cast<unsigned>(neighbors.size()));
            uptr<Move<XES, XEv, XES>> move = neighbors[n]->validRandomMove(se);
            if (!move) {
               if (this->warning) {
                  std::cout << "SA warning: no move in iter=" << iterT << " T=" << T
                            << "! continue..." << std::endl;
               }
               continue;  // not counted: only the clock bounds a run without moves
            }

            current = se;
            move->applyUpdate(current);  // the reverse move is dropped at once
            evaluator.reevaluate(current);

            if (evaluator.betterStrict(eCurrent, e)) {
               se = current;
               ++accepted;
               if (evaluator.betterStrict(e, eStar)) {
                  *star = se;
                  std::cout << "Best fo: " << e.evaluation() << " Found on Iter = " << iterT
                            << " and T = " << T << std::endl;
                  for (auto* o : observers) o->newBest(*star, iterations + iterT + 1, T);
               }
            } else {
               const double x = rg.rand01();
               const double delta = std::abs(eCurrent.evaluation() - e.evaluation());
               if (x < std::exp(-delta / T)) {
                  se = current;
                  ++accepted;
               }
            }
            ++iterT;
         }
         iterations += static_cast<std::uint64_t>(iterT);
         if (!observers.empty()) {
            AnnealingStage report;
            report.stage = ++stage;
            report.iterations = iterations;
            report.seconds = tnow.inSecs();
            report.progress = timelimit > 0 ? std::min(1.0, report.seconds / timelimit) : 0;
            report.temperature = T;
            report.acceptance = iterT > 0 ? static_cast<double>(accepted) / iterT : 0;
            report.current = e.evaluation();
            report.best = eStar.evaluation();
            for (auto* o : observers) o->stageEnded(report);
         }
         T = T * alpha;
      }

      std::cout << "T=" << T << std::endl;
      return SearchStatus::NO_REPORT;
   }
};

}  // namespace kestrel
