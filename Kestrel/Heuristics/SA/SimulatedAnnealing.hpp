// SPDX-License-Identifier: MIT
// SimulatedAnnealing: an annealing for any problem that prices candidate moves by their cost,
// calibrates its temperatures to the problem, spreads its cooling over a time or iteration
// budget, goes back to the best solution when stuck, and reports to observers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Kestrel/Component.hpp"
#include "Kestrel/GeneralEvaluator.hpp"
#include "Kestrel/Heuristics/SA/AnnealingObserver.hpp"
#include "Kestrel/Heuristics/SA/CoolingSchedule.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/Move.hpp"
#include "Kestrel/NS.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/SingleObjSearch.hpp"
#include "Kestrel/SingleObjValue.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

namespace detail {

// Whether a neighbourhood offers `nextMove(se)`: a pointer to a move object it owns and
// refills on every call (null when it has none). A search then allocates nothing per move,
// and calls the move's members on its own (ideally final) type, without virtual dispatch.
template <class N, class XES, class = void>
struct OffersReusedMove : std::false_type {};
template <class N, class XES>
struct OffersReusedMove<
    N, XES, std::void_t<decltype(std::declval<N&>().nextMove(std::declval<const XES&>()))>>
    : std::true_type {};

// A move drawn from `ns` for `se`: a pointer that is null when there is none.
template <class N, class XES>
auto drawMove(N& ns, const XES& se) {
   if constexpr (OffersReusedMove<N, XES>::value) {
      return ns.nextMove(se);
   } else {
      return ns.randomMove(se);
   }
}

}  // namespace detail

// XES is the solution-evaluation pair (copyable; `second` is an Evaluation-like XEv with
// evaluation(), getInfMeasure(), setters and an `outdated` flag). CoolingSchedule gives the
// temperature for the share of the budget spent (GeometricCooling, LinearCooling). Neighbourhood
// is NS<XES, XEv, XES> or any class with its randomMove(); one that also offers nextMove() (see
// detail::OffersReusedMove) is drawn from without allocation.
//
// Each iteration draws one move. A move that cannot be applied is refused. Otherwise its cost
// is taken from Move::cost() when it prices itself (and `useMoveCosts` is set), else measured on
// a copy of the current solution by applying the move and re-evaluating the copy. An improving
// or equal move is accepted; a worsening one with probability exp(-|cost| / T). Only accepted
// moves touch the current solution. Values are compared in the sense the evaluator reports
// (read once per search), with the framework's tolerance; a feasible solution (zero
// infeasibility measure) beats an infeasible one as the best, whatever their values.
//
// Parameters are checked (validate()) when the search is built and when it starts; a bad one,
// or a search without a budget, throws std::invalid_argument.
//
// Iterations are grouped in stages of `stageIterations`; after each stage the temperature is
// set by the cooling schedule from the share of the budget spent (time from the search's own
// clock, or iterations), so that the whole schedule fits the budget however fast the moves
// are. The search needs a time limit (StopCriteria::timelimit) or an iteration budget
// (StopCriteria::maxEvCount), or both. The caller's stop rule (shouldStop) is asked after every
// stage. The search prints nothing; all its randomness comes from the RandGen it is given
// (and from whatever the neighbourhood draws), so the same seed and an iteration budget give
// the same run. Random is RandGen or any class with its rand01() (Xoshiro256 draws without a
// virtual call).
//
// A worsening move whose loss exceeds `rejectBeyond` temperatures is refused without a draw:
// exp() would accept it with a probability below e^-30, and the test costs less than exp().
template <class XES, class XEv = typename XES::second_type,
          class CoolingSchedule = GeometricCooling, class Neighbourhood = NS<XES, XEv, XES>,
          class Random = RandGen>
class SimulatedAnnealing : public SingleObjSearch<XES, XEv> {
public:
   struct Parameters {
      double startTemperature = 0;            // 0: calibrated at the start of the search
      double endTemperature = 0;              // 0: calibrated at the start of the search
      double startAcceptance = 0.01;          // share of worsening moves accepted at the start
      double endAcceptance = 1e-6;            // and at the end, for the calibration
      std::uint64_t calibrationMoves = 1000;  // moves sampled (not applied) to calibrate
      std::uint64_t stageIterations = 1000;   // iterations per temperature stage
      double restartShare = 0.1;  // back to the best after this share of the budget without a
                                  // new best; 0 never
      bool useMoveCosts = true;   // price moves by Move::cost() when they can
      double rejectBeyond = 30;   // losses over this many temperatures are refused outright
      op<double> target;          // stop once a feasible best reaches this value
   };

private:
   GeneralEvaluator<XES, XEv, XES>& evaluator;
   InitialSearch<XES, XEv, XES>& constructive;
   Neighbourhood& ns;
   Random& rg;
   Parameters parameters;
   CoolingSchedule schedule;
   std::vector<AnnealingObserver<XES>*> observers;

   double temperature = 0;
   std::uint64_t iterations = 0;
   AnnealingStop reason = AnnealingStop::NoSolution;

public:
   SimulatedAnnealing(GeneralEvaluator<XES, XEv, XES>& _evaluator,
                      InitialSearch<XES, XEv, XES>& _constructive, Neighbourhood& _ns, Random& _rg,
                      Parameters _parameters = Parameters(),
                      CoolingSchedule _schedule = CoolingSchedule())
       : evaluator(_evaluator),
         constructive(_constructive),
         ns(_ns),
         rg(_rg),
         parameters(std::move(_parameters)),
         schedule(std::move(_schedule)) {
      validate(parameters);
   }

   // Throws std::invalid_argument, naming the field, for parameters no search can use: no stage
   // length, acceptance shares outside (0, 1), negative or non-finite temperatures, a restart
   // share outside [0, 1], a negative cut-off.
   static void validate(const Parameters& p) {
      const auto refuse = [](const std::string& what) {
         throw std::invalid_argument("SimulatedAnnealing: " + what);
      };
      if (p.stageIterations == 0) refuse("stageIterations must be at least 1");
      if (!(p.startAcceptance > 0 && p.startAcceptance < 1)) {
         refuse("startAcceptance must be between 0 and 1");
      }
      if (!(p.endAcceptance > 0 && p.endAcceptance < 1)) {
         refuse("endAcceptance must be between 0 and 1");
      }
      if (!(p.startTemperature >= 0 && std::isfinite(p.startTemperature))) {
         refuse("startTemperature must be finite and not negative (0: calibrated)");
      }
      if (!(p.endTemperature >= 0 && std::isfinite(p.endTemperature))) {
         refuse("endTemperature must be finite and not negative (0: calibrated)");
      }
      if (!(p.restartShare >= 0 && p.restartShare <= 1)) refuse("restartShare must be in [0, 1]");
      if (!(p.rejectBeyond >= 0)) refuse("rejectBeyond must not be negative");
   }

   ~SimulatedAnnealing() override {}

   static std::string idComponent() {
      return identity(SingleObjSearch<XES, XEv>::idComponent(), ":SA:SimulatedAnnealing");
   }
   std::string id() const override { return idComponent(); }

   // The observer is told of every later event; it must outlive the searches.
   void addObserver(AnnealingObserver<XES>& observer) { observers.push_back(&observer); }

   Parameters& getParameters() { return parameters; }
   // The temperature of the current (or last) stage.
   double getT() const { return temperature; }
   // Moves drawn by the last search.
   std::uint64_t getIterations() const { return iterations; }
   // Why the last search ended.
   AnnealingStop getStopReason() const { return reason; }

   // Temperatures at which the shares `startAcceptance` and `endAcceptance` of the worsening
   // moves among `calibrationMoves` drawn from `sampler` for `se` would be accepted (the mean
   // of exp(-cost / T) over them). The moves are priced, never applied. Without any worsening
   // move, 1 and 10^-6.
   template <class Sampler>
   std::pair<double, double> calibrate(XES& se, Sampler& sampler) {
      evaluator.reevaluate(se);
      const double sense = senseOfImprovement();
      std::vector<double> worsening;
      for (std::uint64_t i = 0; i < parameters.calibrationMoves; ++i) {
         auto drawn = detail::drawMove(sampler, se);
         if (!drawn || !drawn->canBeApplied(se)) continue;
         const op<XEv> cost = priced(*drawn, se);
         const double gain = sense * cost->evaluation();
         if (gain < -numeric_tolerance) worsening.push_back(-gain);
      }
      if (worsening.empty()) return {1.0, 1e-6};
      return {temperatureAccepting(worsening, parameters.startAcceptance),
              temperatureAccepting(worsening, parameters.endAcceptance)};
   }

   // The temperature at which the mean of exp(-d / T) over `worsening` (all positive) is `share`.
   static double temperatureAccepting(const std::vector<double>& worsening, double share) {
      const auto [low, high] = std::minmax_element(worsening.begin(), worsening.end());
      double lo = std::log(*low) - 30;   // accepts about exp(-e^30): nothing
      double hi = std::log(*high) + 30;  // accepts all but a share of about e^-30
      for (int step = 0; step < 100; ++step) {
         const double mid = (lo + hi) / 2;
         const double t = std::exp(mid);
         double accepted = 0;
         for (double d : worsening) accepted += std::exp(-d / t);
         (accepted / static_cast<double>(worsening.size()) < share ? lo : hi) = mid;
      }
      return std::exp((lo + hi) / 2);
   }

   // Anneals from `best` (or from the initial search when `best` is empty) until the budget is
   // spent, the target is reached or `sosc`'s rule says stop; the result stays in `best`.
   SearchStatus search(const StopCriteria<XEv>& sosc) override {
      const Timer clock(false);
      iterations = 0;
      op<XES>& star = this->best;
      if (!star) star = constructive.initialSearch(sosc).first;
      if (!star) {
         reason = AnnealingStop::NoSolution;
         return SearchStatus::NO_SOLUTION;
      }
      const double timeLimit = sosc.timelimit;
      const std::uint64_t iterationBudget = sosc.maxEvCount;
      validate(parameters);  // getParameters() hands out a reference: checked again here
      if (!(timeLimit > 0) && iterationBudget == 0) {  // the schedule is spread over a budget
         throw std::invalid_argument(
             "SimulatedAnnealing: the stop criteria need a time limit or an iteration budget");
      }

      evaluator.reevaluate(*star);
      XES se = *star;
      const double sense = senseOfImprovement();
      double startT = parameters.startTemperature;
      double endT = parameters.endTemperature;
      if (startT <= 0 || endT <= 0) {
         const auto calibrated = calibrate(se, ns);
         if (startT <= 0) startT = calibrated.first;
         if (endT <= 0) endT = calibrated.second;
      }
      temperature = startT;
      for (auto* o : observers) o->started(se, startT, endT);

      XES candidate = se;  // the re-evaluation path's copy; its storage is reused
      double bestKey = sense * star->second.evaluation();
      bool bestFeasible = feasible(star->second);
      double lastBestProgress = 0;
      bool targetReached = reachedTarget(bestKey, bestFeasible, sense);
      std::uint64_t stage = 0;

      while (!targetReached) {
         std::uint64_t length = parameters.stageIterations;
         if (iterationBudget > 0) length = std::min(length, iterationBudget - iterations);
         std::uint64_t accepted = 0;
         const double t = temperature;
         const double cut = -parameters.rejectBeyond * t;  // gains below it are refused
         const auto accepts = [&](double gain) {
            return gain >= 0 || (gain >= cut && rg.rand01() < std::exp(gain / t));
         };
         for (std::uint64_t k = 0; k < length; ++k) {
            ++iterations;
            auto drawn = detail::drawMove(ns, se);
            if (!drawn) continue;
            auto& move = *drawn;
            if (!move.canBeApplied(se)) continue;
            op<XEv> cost;
            if (parameters.useMoveCosts) cost = move.cost(se, false);
            if (cost) {
               const double gain = sense * cost->evaluation();
               if (!accepts(gain)) continue;
               move.applyUpdate(se);
               se.second.setObjFunction(se.second.getObjFunction() + cost->getObjFunction());
               se.second.setInfMeasure(se.second.getInfMeasure() + cost->getInfMeasure());
               se.second.outdated = false;
            } else {
               candidate.first = se.first;
               candidate.second = se.second;
               move.applyUpdate(candidate);
               evaluator.reevaluate(candidate);
               const double gain = sense * (candidate.second.evaluation() - se.second.evaluation());
               if (!accepts(gain)) continue;
               using std::swap;
               swap(se.first, candidate.first);
               se.second = candidate.second;
            }
            ++accepted;
            const double key = sense * se.second.evaluation();
            const bool isFeasible = feasible(se.second);
            if ((isFeasible && !bestFeasible) ||
                (isFeasible == bestFeasible && key - bestKey > numeric_tolerance)) {
               *star = se;
               bestKey = key;
               bestFeasible = isFeasible;
               lastBestProgress = progress(clock, timeLimit, iterationBudget);
               for (auto* o : observers) o->newBest(*star, iterations, t);
               if (reachedTarget(bestKey, bestFeasible, sense)) {
                  targetReached = true;
                  break;
               }
            }
         }

         ++stage;
         const double spent = progress(clock, timeLimit, iterationBudget);
         AnnealingStage report;
         report.stage = stage;
         report.iterations = iterations;
         report.seconds = clock.inSecs();
         report.progress = spent;
         report.temperature = t;
         report.acceptance = length > 0 ? static_cast<double>(accepted) / length : 0;
         report.current = se.second.evaluation();
         report.best = star->second.evaluation();
         for (auto* o : observers) o->stageEnded(report);

         if (targetReached) break;
         if (iterationBudget > 0 && iterations >= iterationBudget) {
            reason = AnnealingStop::IterationBudget;
            break;
         }
         if (timeLimit > 0 && report.seconds >= timeLimit) {
            reason = AnnealingStop::TimeBudget;
            break;
         }
         if (sosc.shouldStop(op<XEv>(star->second))) {
            reason = sosc.timerExpired() ? AnnealingStop::TimeBudget : AnnealingStop::Requested;
            break;
         }
         if (parameters.restartShare > 0 && spent - lastBestProgress >= parameters.restartShare) {
            se = *star;
            lastBestProgress = spent;
         }
         temperature = schedule.temperature(startT, endT, std::min(1.0, spent));
      }
      if (targetReached) reason = AnnealingStop::Target;
      for (auto* o : observers) o->finished(*star, reason, iterations);
      return targetReached ? SearchStatus::GLOBAL_OPT : SearchStatus::NO_REPORT;
   }

private:
   // +1 when a positive cost improves (maximisation), -1 when a negative one does.
   double senseOfImprovement() { return evaluator.isStrictImprovement(XEv(1.0)) ? 1.0 : -1.0; }

   static bool feasible(const XEv& e) { return numeric_is_zero(e.getInfMeasure()); }

   bool reachedTarget(double bestKey, bool bestFeasible, double sense) const {
      return parameters.target && bestFeasible &&
             bestKey - sense * *parameters.target >= -numeric_tolerance;
   }

   // The share of the budget spent: the larger of the time and iteration shares.
   double progress(const Timer& clock, double timeLimit, std::uint64_t iterationBudget) const {
      double spent = 0;
      if (timeLimit > 0) spent = clock.inSecs() / timeLimit;
      if (iterationBudget > 0) {
         spent = std::max(spent, static_cast<double>(iterations) / iterationBudget);
      }
      return spent;
   }

   // The move's own cost, or the one measured by re-evaluation.
   template <class M>
   op<XEv> priced(M& move, XES& se) {
      if (parameters.useMoveCosts) {
         if (op<XEv> cost = move.cost(se, false)) return cost;
      }
      return evaluator.costByReevaluation(move, se);
   }
};

}  // namespace kestrel
