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
#include "Kestrel/HotInline.hpp"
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
KESTREL_HOT_INLINE auto drawMove(N& ns, const XES& se) {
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
// is taken from Move::cost() when it prices itself (and the evaluator allowsMoveCosts()), else
// measured on a copy of the current solution by applying the move and re-evaluating the copy.
// A move is worsening when it loses more than the framework's tolerance, in the acceptance as
// in the calibration; others are accepted, a worsening one with probability exp(-|cost| / T).
// Only accepted moves touch the current solution. Values are compared in the sense the
// evaluator reports (read once per search); a feasible solution (zero infeasibility measure)
// beats an infeasible one as the best, whatever their values.
//
// Parameters are checked (validate()) when the search is built and when it starts; a bad one,
// or a search without a budget, throws std::invalid_argument.
//
// Iterations are grouped in stages of `stageIterations`; after each stage the temperature is
// set by the cooling schedule from the share of the budget spent (time from the search's own
// clock, or iterations), so that the whole schedule fits the budget however fast the moves
// are. The search needs a time limit (StopCriteria::timelimit) or an iteration budget
// (StopCriteria::maxEvCount), or both. The caller's stop rule (shouldStop) is asked after every
// stage, and so is every observer (AnnealingObserver::stopAfter). The start is given to
// search(start, stop), or left in `best`, or made by the initial search the annealing was built
// with. The search prints nothing; all its randomness comes from the RandGen it is given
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
      double rejectBeyond = 30;   // losses over this many temperatures are refused outright
      op<double> target;          // stop once a feasible best reaches this value
   };

private:
   GeneralEvaluator<XES, XEv, XES>& evaluator;
   InitialSearch<XES, XEv, XES>* constructive;  // none: the start is given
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
       : SimulatedAnnealing(_evaluator, _ns, _rg, std::move(_parameters), std::move(_schedule)) {
      constructive = &_constructive;
   }

   // Without an initial search: each search starts from the solution it is given.
   SimulatedAnnealing(GeneralEvaluator<XES, XEv, XES>& _evaluator, Neighbourhood& _ns, Random& _rg,
                      Parameters _parameters = Parameters(),
                      CoolingSchedule _schedule = CoolingSchedule())
       : evaluator(_evaluator),
         constructive(nullptr),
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
         if (worsens(gain)) worsening.push_back(-gain);
      }
      if (worsening.empty()) return {1.0, 1e-6};
      return {temperatureAccepting(worsening, parameters.startAcceptance),
              temperatureAccepting(worsening, parameters.endAcceptance)};
   }

   // The temperature at which the mean of exp(-d / T) over `worsening` (all positive) is `share`.
   // The mean rises with u = log T: Newton's steps on u, kept inside a bracket that halves when
   // a step would leave it, over the distinct losses with their counts. A bisection of 100
   // steps over every sample took 1.3 ms of a 10-item solve; this takes a few passes.
   static double temperatureAccepting(std::vector<double> worsening, double share) {
      std::sort(worsening.begin(), worsening.end());
      std::vector<std::pair<double, double>> losses;  // distinct loss, how many times
      for (double d : worsening) {
         if (losses.empty() || losses.back().first != d) losses.push_back({d, 0.0});
         losses.back().second += 1;
      }
      const auto n = static_cast<double>(worsening.size());
      double lo = std::log(worsening.front()) - 30;  // accepts about exp(-e^30): nothing
      double hi = std::log(worsening.back()) + 30;   // accepts all but a share of about e^-30
      double u = std::log(worsening[worsening.size() / 2]);
      for (int step = 0; step < 200; ++step) {
         const double inverse = std::exp(-u);
         double mean = 0, slope = 0;  // of the accepted share, and its derivative in u
         for (const auto& [d, count] : losses) {
            const double x = d * inverse;
            const double accepted = count * std::exp(-x);
            mean += accepted;
            slope += accepted * x;
         }
         mean = mean / n - share;
         slope /= n;
         (mean < 0 ? lo : hi) = u;
         if (mean == 0) break;
         const double next = slope > 0 ? u - mean / slope : lo - 1;
         const double tolerance = 1e-13 * std::max(1.0, std::fabs(u));
         if (next > lo && next < hi) {
            const bool converged = std::fabs(next - u) <= tolerance;
            u = next;
            if (converged) break;
         } else {
            u = (lo + hi) / 2;
         }
         if (hi - lo <= tolerance) break;
      }
      return std::exp(u);
   }

   // Anneals from `start` until the budget is spent, the target is reached or `sosc`'s rule or
   // an observer says stop; the result is in `best`.
   SearchStatus search(XES start, const StopCriteria<XEv>& sosc) {
      this->best = std::move(start);
      return search(sosc);
   }

   // The same from `best`, or when it is empty from the initial search's solution.
   SearchStatus search(const StopCriteria<XEv>& sosc) override {
      const Timer clock(false);  // the budget covers the initial search and the calibration
      iterations = 0;
      op<XES>& star = this->best;
      if (!star && constructive) star = constructive->initialSearch(sosc).first;
      if (!star) {
         reason = AnnealingStop::NoSolution;
         return SearchStatus::NO_SOLUTION;
      }
      validate(parameters);  // getParameters() hands out a reference: checked again here
      if (!(sosc.timelimit > 0) && sosc.maxEvCount == 0) {  // the schedule is spread over a budget
         throw std::invalid_argument(
             "SimulatedAnnealing: the stop criteria need a time limit or an iteration budget");
      }

      evaluator.reevaluate(*star);
      Run run(clock, *star, sosc.timelimit, sosc.maxEvCount, senseOfImprovement(),
              evaluator.allowsMoveCosts());
      run.startT = parameters.startTemperature;
      run.endT = parameters.endTemperature;
      if (run.startT <= 0 || run.endT <= 0) {
         const auto calibrated = calibrate(run.se, ns);
         if (run.startT <= 0) run.startT = calibrated.first;
         if (run.endT <= 0) run.endT = calibrated.second;
      }
      temperature = run.startT;
      for (auto* o : observers) o->started(run.se, run.startT, run.endT);
      run.bestKey = run.sense * star->second.evaluation();
      run.bestFeasible = feasible(star->second);
      run.targetReached = reachedTarget(run.bestKey, run.bestFeasible, run.sense);

      while (!run.targetReached) {
         std::uint64_t length = parameters.stageIterations;
         if (run.iterationBudget > 0) length = std::min(length, run.iterationBudget - iterations);
         std::uint64_t accepted = 0;
         const double t = temperature;
         const double cut = -parameters.rejectBeyond * t;  // gains below it are refused
         for (std::uint64_t k = 0; k < length && !run.targetReached; ++k) {
            ++iterations;
            if (step(run, t, cut)) ++accepted;
         }
         if (endStage(run, sosc, length, accepted, t)) break;
      }
      if (run.targetReached) reason = AnnealingStop::Target;
      for (auto* o : observers) o->finished(*star, reason, iterations);
      return run.targetReached ? SearchStatus::GLOBAL_OPT : SearchStatus::NO_REPORT;
   }

private:
   // The state of one search between its stages.
   struct Run {
      Run(const Timer& clock, const XES& start, double timeLimit, std::uint64_t iterationBudget,
          double sense, bool moveCosts)
          : clock(clock),
            timeLimit(timeLimit),
            iterationBudget(iterationBudget),
            sense(sense),
            moveCosts(moveCosts),
            se(start),
            candidate(start) {}
      const Timer& clock;  // since the search began
      const double timeLimit;
      const std::uint64_t iterationBudget;
      const double sense;    // +1 when a larger evaluation is better, -1 when a smaller one is
      const bool moveCosts;  // moves priced by Move::cost() when they can
      double startT = 0, endT = 0;
      XES se;         // the current solution
      XES candidate;  // the re-evaluation path's copy; its storage is reused
      double bestKey = 0;
      bool bestFeasible = false;
      double lastBestProgress = 0;  // share of the budget spent at the last new best
      bool targetReached = false;
      std::uint64_t stage = 0;
   };

   // A loss beyond the tolerance, in the sense of improvement.
   static bool worsens(double gain) { return gain < -numeric_tolerance; }

   // Metropolis at temperature t: a move that does not worsen is taken; a worsening one with
   // probability exp(gain / t), and never below the cut-off (where that is below e^-30).
   bool accept(double gain, double t, double cut) {
      return !worsens(gain) || (gain >= cut && rg.rand01() < std::exp(gain / t));
   }

   // One iteration: a move drawn, priced and, when accepted, applied to the current solution,
   // which becomes the best when it beats it. Whether it was accepted. Inlined into the loop:
   // as a call, the knapsack solver ran 9 % more instructions (callgrind, kp-solve --method
   // anneal, 2 * 10^6 iterations on 10^4 items: 764 against 700 million).
   KESTREL_HOT_INLINE bool step(Run& run, double t, double cut) {
      XES& se = run.se;
      auto drawn = detail::drawMove(ns, se);
      if (!drawn) return false;
      auto& move = *drawn;
      if (!move.canBeApplied(se)) return false;
      op<XEv> cost;
      if (run.moveCosts) cost = move.cost(se, false);
      if (cost) {
         if (!accept(run.sense * cost->evaluation(), t, cut)) return false;
         move.applyUpdateWithoutReverse(se);
         se.second.setObjFunction(se.second.getObjFunction() + cost->getObjFunction());
         se.second.setInfMeasure(se.second.getInfMeasure() + cost->getInfMeasure());
         se.second.outdated = false;
      } else {
         XES& candidate = run.candidate;
         candidate.first = se.first;
         candidate.second = se.second;
         move.applyUpdateWithoutReverse(candidate);
         evaluator.reevaluate(candidate);
         if (!accept(run.sense * (candidate.second.evaluation() - se.second.evaluation()), t, cut))
            return false;
         using std::swap;
         swap(se.first, candidate.first);
         se.second = candidate.second;
      }
      const double key = run.sense * se.second.evaluation();
      const bool isFeasible = feasible(se.second);
      if ((isFeasible && !run.bestFeasible) ||
          (isFeasible == run.bestFeasible && key - run.bestKey > numeric_tolerance)) {
         *this->best = se;
         run.bestKey = key;
         run.bestFeasible = isFeasible;
         run.lastBestProgress = progress(run);
         for (auto* o : observers) o->newBest(*this->best, iterations, t);
         run.targetReached = reachedTarget(run.bestKey, run.bestFeasible, run.sense);
      }
      return true;
   }

   // The end of a stage of `length` moves at temperature t: the observers told, and then
   // whether the search ends (its reason set); otherwise a restart from the best when none was
   // found for the restart share, and the next stage's temperature.
   bool endStage(Run& run, const StopCriteria<XEv>& sosc, std::uint64_t length,
                 std::uint64_t accepted, double t) {
      const double spent = progress(run);
      AnnealingStage report;
      report.stage = ++run.stage;
      report.iterations = iterations;
      report.seconds = run.clock.inSecs();
      report.progress = spent;
      report.temperature = t;
      report.acceptance = length > 0 ? static_cast<double>(accepted) / length : 0;
      report.current = run.se.second.evaluation();
      report.best = this->best->second.evaluation();
      for (auto* o : observers) o->stageEnded(report);

      if (run.targetReached) return true;
      if (run.iterationBudget > 0 && iterations >= run.iterationBudget) {
         reason = AnnealingStop::IterationBudget;
         return true;
      }
      if (run.timeLimit > 0 && report.seconds >= run.timeLimit) {
         reason = AnnealingStop::TimeBudget;
         return true;
      }
      if (sosc.shouldStop(op<XEv>(this->best->second))) {
         reason = sosc.timerExpired() ? AnnealingStop::TimeBudget : AnnealingStop::Requested;
         return true;
      }
      bool observerStop = false;
      for (auto* o : observers) observerStop = o->stopAfter(report) || observerStop;
      if (observerStop) {
         reason = AnnealingStop::Observer;
         return true;
      }
      if (parameters.restartShare > 0 && spent - run.lastBestProgress >= parameters.restartShare) {
         run.se = *this->best;
         run.lastBestProgress = spent;
      }
      temperature = schedule.temperature(run.startT, run.endT, std::min(1.0, spent));
      return false;
   }

   // +1 when a positive cost improves (maximisation), -1 when a negative one does.
   double senseOfImprovement() { return evaluator.isStrictImprovement(XEv(1.0)) ? 1.0 : -1.0; }

   static bool feasible(const XEv& e) { return numeric_is_zero(e.getInfMeasure()); }

   bool reachedTarget(double bestKey, bool bestFeasible, double sense) const {
      return parameters.target && bestFeasible &&
             bestKey - sense * *parameters.target >= -numeric_tolerance;
   }

   // The share of the budget spent: the larger of the time and iteration shares.
   double progress(const Run& run) const {
      double spent = 0;
      if (run.timeLimit > 0) spent = run.clock.inSecs() / run.timeLimit;
      if (run.iterationBudget > 0) {
         spent = std::max(spent, static_cast<double>(iterations) / run.iterationBudget);
      }
      return spent;
   }

   // The move's own cost, or the one measured by re-evaluation.
   template <class M>
   op<XEv> priced(M& move, XES& se) {
      if (evaluator.allowsMoveCosts()) {
         if (op<XEv> cost = move.cost(se, false)) return cost;
      }
      return evaluator.costByReevaluation(move, se);
   }
};

}  // namespace kestrel
