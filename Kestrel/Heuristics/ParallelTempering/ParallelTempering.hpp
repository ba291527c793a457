// SPDX-License-Identifier: MIT
// ParallelTempering: replica exchange (Swendsen and Wang; Geyer). Replicas of the solution walk
// at a ladder of temperatures by Metropolis moves, in threads; at fixed points neighbours on
// the ladder exchange their solutions with the probability that keeps each temperature's
// distribution, so that good solutions found hot cool down and stuck cold ones heat up.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Kestrel/GeneralEvaluator.hpp"
#include "Kestrel/Heuristics/ObservedSearch.hpp"
#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/HotInline.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/NS.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/SingleObjValue.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

namespace detail {

// The threads of a run: `count` - 1 workers beside the caller's thread. round() runs
// work(0) on the caller's thread and work(t) on worker t, and returns when all are done; an
// exception of any of them leaves round() once all are done. The destructor ends and joins the
// workers, so that nothing runs after the run, whatever left it.
class Crew {
public:
   Crew(unsigned count, std::function<void(unsigned)> work) : work(std::move(work)) {
      try {
         for (unsigned t = 1; t < count; ++t) workers.emplace_back([this, t] { serve(t); });
      } catch (...) {
         stop();
         throw;
      }
   }

   ~Crew() { stop(); }

   Crew(const Crew&) = delete;
   Crew& operator=(const Crew&) = delete;

   void round() {
      {
         std::lock_guard<std::mutex> lock(mutex);
         pending = static_cast<unsigned>(workers.size());
         ++rounds;
      }
      wake.notify_all();
      run(0);
      std::exception_ptr thrown;
      {
         std::unique_lock<std::mutex> lock(mutex);
         done.wait(lock, [this] { return pending == 0; });
         std::swap(thrown, failure);
      }
      if (thrown) std::rethrow_exception(thrown);
   }

private:
   // work(t), an exception kept for round() (the first one).
   void run(unsigned t) {
      try {
         work(t);
      } catch (...) {
         std::lock_guard<std::mutex> lock(mutex);
         if (!failure) failure = std::current_exception();
      }
   }

   void serve(unsigned t) {
      std::uint64_t seen = 0;
      while (true) {
         {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return quit || rounds != seen; });
            if (quit) return;
            seen = rounds;
         }
         run(t);
         std::lock_guard<std::mutex> lock(mutex);
         if (--pending == 0) done.notify_one();
      }
   }

   void stop() {
      {
         std::lock_guard<std::mutex> lock(mutex);
         quit = true;
      }
      wake.notify_all();
      for (std::thread& w : workers) w.join();
      workers.clear();
   }

   std::function<void(unsigned)> work;
   std::vector<std::thread> workers;
   std::mutex mutex;
   std::condition_variable wake, done;
   std::uint64_t rounds = 0;  // rounds started
   unsigned pending = 0;      // workers still in the current round
   bool quit = false;
   std::exception_ptr failure;
};

}  // namespace detail

// XES is the solution-evaluation pair, XEv its evaluation. Neighbourhood is NS<XES, XEv, XES>
// or any class with its randomMove() (nextMove() is used when offered). Random is a generator
// built from a 64-bit seed with its rand01() (Xoshiro256 by default; RandGen takes the low 32
// bits).
//
// Each search builds its replicas afresh: replica r (0 the coldest) gets a generator seeded
// from the run's seed and r (streamSeed()), and a neighbourhood of its own made by the factory
// from that generator, which the neighbourhood should draw from. The replicas start from the
// start solution. Rounds follow: every replica makes `exchangeEvery` Metropolis moves at its
// temperature (priced as the annealing prices them, with the same cut-off), then, on the
// caller's thread, neighbours on the ladder may exchange their solutions: the pairs (0, 1),
// (2, 3), ... after even rounds and (1, 2), (3, 4), ... after odd ones, each with probability
// min(1, exp((1/T_cold - 1/T_hot) * (gain of the hot one over the cold one))), drawn from a
// generator of the run (stream ~0). So the same seed, parameters and iteration budget give the
// same run for any number of threads: threads only decide who moves which replicas within a
// round. The best is taken from the replicas at the end of each round, the coldest first (a new
// best is reported with the iterations counted at the end of its round).
//
// With more than one thread, replicas move at the same time: the evaluator's reevaluate() and
// the moves must be safe to call from several threads on different solutions (no shared
// mutable state outside each replica's neighbourhood).
//
// The temperatures are the ladder given, or `replicas` temperatures spaced geometrically from
// the cold one to the hot one; a temperature of 0 there is calibrated at the start as the
// annealing does, as the temperature at which the share `coldAcceptance` (`hotAcceptance`) of
// the worsening moves met on a random walk from the start by replica 0's neighbourhood would be
// accepted. A round is a block
// of ObservedSearch (its current value is the coldest replica's); an iteration is one replica
// move, and the iteration budget counts them over all replicas (the last round shares what is
// left). Parameters are checked (validate()) when the search is built and when it starts.
template <class XES, class XEv = typename XES::second_type, class Neighbourhood = NS<XES, XEv, XES>,
          class Random = Xoshiro256>
class ParallelTempering : public ObservedSearch<XES, XEv> {
   using Base = ObservedSearch<XES, XEv>;
   using Run = typename Base::Run;

public:
   struct Parameters {
      std::vector<double> temperatures;       // the ladder, coldest first; empty: spaced
      std::size_t replicas = 8;               // the spaced ladder's length
      double coldTemperature = 0;             // 0: calibrated
      double hotTemperature = 0;              // 0: calibrated
      double coldAcceptance = 1e-3;           // shares of worsening moves accepted, for the
      double hotAcceptance = 0.3;             // calibration
      std::uint64_t calibrationMoves = 1000;  // moves sampled (not applied) to calibrate
      std::uint64_t exchangeEvery = 1000;     // moves of each replica between exchanges
      unsigned threads = 1;                   // threads moving the replicas (at most replicas)
      std::uint64_t seed = 0;                 // the seed of the replicas and exchanges
      double rejectBeyond = 30;  // losses over this many temperatures are refused outright
      op<double> target;         // stop once a feasible best reaches this value
   };

   // Makes replica `index`'s neighbourhood, drawing from `rg`.
   using NeighbourhoodFactory =
       std::function<std::unique_ptr<Neighbourhood>(Random& rg, std::size_t index)>;

   ParallelTempering(GeneralEvaluator<XES, XEv, XES>& _evaluator,
                     InitialSearch<XES, XEv, XES>& _constructive, NeighbourhoodFactory _factory,
                     Parameters _parameters = Parameters())
       : ParallelTempering(_evaluator, std::move(_factory), std::move(_parameters)) {
      this->constructive = &_constructive;
   }

   // Without an initial search: each search starts from the solution it is given.
   ParallelTempering(GeneralEvaluator<XES, XEv, XES>& _evaluator, NeighbourhoodFactory _factory,
                     Parameters _parameters = Parameters())
       : Base(_evaluator, nullptr),
         factory(std::move(_factory)),
         parameters(std::move(_parameters)) {
      if (!factory) throw std::invalid_argument("ParallelTempering: no neighbourhood factory");
      validate(parameters);
   }

   // Throws std::invalid_argument, naming the field, for parameters no search can use.
   static void validate(const Parameters& p) {
      const auto refuse = [](const std::string& what) {
         throw std::invalid_argument("ParallelTempering: " + what);
      };
      const auto temperature = [](double t) { return t >= 0 && std::isfinite(t); };
      for (double t : p.temperatures) {
         if (!temperature(t))
            refuse("temperatures must be finite and not negative (0: calibrated)");
      }
      if (p.temperatures.empty() && p.replicas == 0) refuse("replicas must be at least 1");
      if (!temperature(p.coldTemperature) || !temperature(p.hotTemperature)) {
         refuse(
             "coldTemperature and hotTemperature must be finite and not negative (0: calibrated)");
      }
      if (p.coldTemperature > 0 && p.hotTemperature > 0 && p.hotTemperature < p.coldTemperature) {
         refuse("hotTemperature must not be below coldTemperature");
      }
      if (!(p.coldAcceptance > 0 && p.coldAcceptance < 1)) {
         refuse("coldAcceptance must be between 0 and 1");
      }
      if (!(p.hotAcceptance > 0 && p.hotAcceptance < 1)) {
         refuse("hotAcceptance must be between 0 and 1");
      }
      if (p.exchangeEvery == 0) refuse("exchangeEvery must be at least 1");
      if (p.threads == 0) refuse("threads must be at least 1");
      if (!(p.rejectBeyond >= 0)) refuse("rejectBeyond must not be negative");
   }

   ~ParallelTempering() override {}

   static std::string idComponent() {
      return identity(SingleObjSearch<XES, XEv>::idComponent(), ":PT:ParallelTempering");
   }
   std::string id() const override { return idComponent(); }

   Parameters& getParameters() { return parameters; }
   // The ladder of the last search, coldest first.
   const std::vector<double>& getTemperatures() const { return temperatures; }
   // For each neighbouring pair (r, r + 1) of the last search: exchanges tried and made.
   const std::vector<std::uint64_t>& getExchangesTried() const { return tried; }
   const std::vector<std::uint64_t>& getExchangesMade() const { return made; }

   // The seed of stream `stream` of a run seeded with `seed`: replica r's generator is seeded
   // with streamSeed(seed, r), the exchanges' with streamSeed(seed, ~0). A splitmix64 step, so
   // nearby streams get unrelated seeds.
   static std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t stream) {
      std::uint64_t z = seed + 0x9e3779b97f4a7c15 * (stream + 1);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
      z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
      return z ^ (z >> 31);
   }

   using Base::search;

   // The same from `best`, or when it is empty from the initial search's solution.
   SearchStatus search(const StopCriteria<XEv>& sosc) override {
      const Timer clock(false);  // the budget covers the initial search and the calibration
      if (!this->begin(sosc, "ParallelTempering")) return SearchStatus::NO_SOLUTION;
      validate(parameters);  // getParameters() hands out a reference: checked again here
      Run run(clock, sosc, this->senseOfImprovement(), this->evaluator.allowsMoveCosts(),
              parameters.target);
      this->startRun(run);
      const std::size_t count =
          parameters.temperatures.empty() ? parameters.replicas : parameters.temperatures.size();
      std::vector<Replica> replicas = makeReplicas(count);
      temperatures = ladder(run, replicas.front());
      for (std::size_t r = 0; r < count; ++r) replicas[r].temperature = temperatures[r];
      tried.assign(count > 0 ? count - 1 : 0, 0);
      made.assign(tried.size(), 0);
      Random exchanges(streamSeed(parameters.seed, ~std::uint64_t{0}));
      for (auto* o : this->observers) o->started(*this->best);

      const unsigned threads =
          static_cast<unsigned>(std::min<std::size_t>(parameters.threads, count));
      // Set when a replica's walk raises: the others end their round at their next move rather
      // than walk it whole (from Python, Ctrl-C waited for every replica's round).
      std::atomic<bool> cut{false};
      detail::Crew crew(threads, [&](unsigned t) {
         try {
            for (std::size_t r = t; r < replicas.size() && !cut.load(std::memory_order_relaxed);
                 r += threads)
               walk(run, replicas[r], cut);
         } catch (...) {
            cut.store(true, std::memory_order_relaxed);
            throw;
         }
      });
      while (!run.targetReached) {
         const std::uint64_t before = this->iterations;
         share(run, replicas);
         for (Replica& replica : replicas) {
            replica.bestKey = run.bestKey;
            replica.bestFeasible = run.bestFeasible;
            replica.improved = false;
            replica.applied = 0;
         }
         try {
            crew.round();
         } catch (...) {
            // A round cut short (a move or a neighbourhood that raised; from Python, Ctrl-C): its
            // moves and its replicas' bests are kept, for a caller that takes the best so far.
            for (Replica& replica : replicas) {
               this->iterations += replica.walked;
               if (replica.improved) this->offer(run, replica.best);
            }
            throw;
         }
         std::uint64_t applied = 0;
         for (Replica& replica : replicas) {
            this->iterations += replica.length;
            applied += replica.applied;
         }
         for (Replica& replica : replicas) {
            if (replica.improved) this->offer(run, replica.best);
         }
         exchange(run, replicas, exchanges);
         if (this->endBlock(run, sosc, this->iterations - before, applied,
                            replicas.front().se.second.evaluation()))
            break;
      }
      return this->finish(run);
   }

private:
   // One walker of the ladder: its generator, neighbourhood and solution, and what its last
   // round did. Each on cache lines of its own, as threads write their replicas side by side:
   // on the TSP benchmark (8 replicas, 4 threads) the scaling rose from about 0.75 to 0.79 of
   // the thread count.
   struct alignas(64) Replica {
      Replica(std::uint64_t seed, const XES& start)
          : rg(seed), se(start), candidate(start), best(start) {}
      Random rg;
      std::unique_ptr<Neighbourhood> ns;
      XES se;         // its current solution
      XES candidate;  // its re-evaluation copy
      double temperature = 1;
      std::uint64_t length = 0;   // moves of the round
      std::uint64_t walked = 0;   // of them drawn so far
      std::uint64_t applied = 0;  // of them applied
      double bestKey = 0;         // the best known when the round began, then its own
      bool bestFeasible = false;
      bool improved = false;  // whether `best` beats the best known when the round began
      XES best;
   };

   std::vector<Replica> makeReplicas(std::size_t count) {
      std::vector<Replica> replicas;
      replicas.reserve(count);
      for (std::size_t r = 0; r < count; ++r) {
         replicas.emplace_back(streamSeed(parameters.seed, r), *this->best);
         replicas.back().ns = factory(replicas.back().rg, r);
         if (!replicas.back().ns) {
            throw std::invalid_argument("ParallelTempering: the factory made no neighbourhood");
         }
      }
      return replicas;
   }

   // The ladder: given, or spaced geometrically; temperatures of 0 calibrated on `probe`.
   std::vector<double> ladder(const Run& run, Replica& probe) {
      std::vector<double> ts = parameters.temperatures;
      double cold = parameters.coldTemperature, hot = parameters.hotTemperature;
      const bool calibrate =
          ts.empty() ? (cold <= 0 || hot <= 0) : std::find(ts.begin(), ts.end(), 0.0) != ts.end();
      if (calibrate) {
         const auto calibrated = calibration(run, probe);
         if (cold <= 0) cold = calibrated.first;
         if (hot <= 0) hot = std::max(cold, calibrated.second);
      }
      if (ts.empty()) {
         ts.resize(parameters.replicas);
         for (std::size_t r = 0; r < ts.size(); ++r) {
            const double share = ts.size() > 1 ? static_cast<double>(r) / (ts.size() - 1) : 0.0;
            ts[r] = cold * std::pow(hot / cold, share);
         }
      } else {
         for (std::size_t r = 0; r < ts.size(); ++r) {
            if (ts[r] <= 0) ts[r] = r == 0 ? cold : hot;
         }
      }
      return ts;
   }

   // The temperatures accepting the shares coldAcceptance and hotAcceptance of the worsening
   // moves met on a random walk of `calibrationMoves` moves from `probe`'s solution (on a copy,
   // every move applied): the hot replicas must leave the start, where the moves met may all
   // improve (an empty knapsack). Without a worsening move, 10^-6 and 1.
   std::pair<double, double> calibration(const Run& run, Replica& probe) {
      std::vector<double> worsening;
      XES walker = probe.se;
      for (std::uint64_t i = 0; i < parameters.calibrationMoves; ++i) {
         auto drawn = detail::drawMove(*probe.ns, walker);
         if (!drawn || !drawn->canBeApplied(walker)) continue;
         op<XEv> price;
         if (run.moveCosts) price = drawn->cost(walker, false);
         const double before = walker.second.evaluation();
         if (price) {
            drawn->applyUpdateWithoutReverse(walker);
            walker.second.setObjFunction(walker.second.getObjFunction() + price->getObjFunction());
            walker.second.setInfMeasure(walker.second.getInfMeasure() + price->getInfMeasure());
            walker.second.outdated = false;
         } else {
            drawn->applyUpdateWithoutReverse(walker);
            this->evaluator.reevaluate(walker);
         }
         const double gain = run.sense * (walker.second.evaluation() - before);
         if (gain < -numeric_tolerance) worsening.push_back(-gain);
      }
      if (worsening.empty()) return {1e-6, 1.0};
      using Annealing = SimulatedAnnealing<XES, XEv>;
      return {Annealing::temperatureAccepting(worsening, parameters.coldAcceptance),
              Annealing::temperatureAccepting(worsening, parameters.hotAcceptance)};
   }

   // Each replica's moves of the next round: exchangeEvery, or the rest of the iteration
   // budget shared out, the first replicas taking one more when it does not divide.
   void share(const Run& run, std::vector<Replica>& replicas) const {
      std::uint64_t each = parameters.exchangeEvery, extra = 0;
      if (run.iterationBudget > 0) {
         const std::uint64_t left = run.iterationBudget - this->iterations;
         if (left / replicas.size() < each) {
            each = left / replicas.size();
            extra = left % replicas.size();
         }
      }
      for (std::size_t r = 0; r < replicas.size(); ++r) {
         replicas[r].length = each + (r < extra ? 1 : 0);
      }
   }

   // A round of one replica: its Metropolis moves, and its own best when it beats the best
   // known when the round began. Runs on a worker thread: it touches nothing but the replica.
   void walk(const Run& run, Replica& replica, const std::atomic<bool>& raised) {
      const double t = replica.temperature;
      const double cut = -parameters.rejectBeyond * t;
      replica.walked = 0;
      for (std::uint64_t k = 0; k < replica.length && !raised.load(std::memory_order_relaxed);
           ++k) {
         ++replica.walked;
         auto drawn = detail::drawMove(*replica.ns, replica.se);
         if (!drawn) continue;
         const bool applied =
             detail::tryMove(this->evaluator, run.moveCosts, run.sense, replica.se,
                             replica.candidate, *drawn, [&](double gain) {
                                return gain >= -numeric_tolerance ||
                                       (gain >= cut && replica.rg.rand01() < std::exp(gain / t));
                             });
         if (!applied) continue;
         ++replica.applied;
         const XEv& e = replica.se.second;
         const bool isFeasible = Base::feasible(e);
         const double key = run.sense * e.evaluation();
         if ((isFeasible && !replica.bestFeasible) ||
             (isFeasible == replica.bestFeasible && key - replica.bestKey > numeric_tolerance)) {
            replica.best = replica.se;
            replica.bestKey = key;
            replica.bestFeasible = isFeasible;
            replica.improved = true;
         }
      }
   }

   // The exchanges after a round, on the caller's thread.
   void exchange(const Run& run, std::vector<Replica>& replicas, Random& rg) {
      for (std::size_t r = run.block % 2; r + 1 < replicas.size(); r += 2) {
         Replica& cold = replicas[r];
         Replica& hot = replicas[r + 1];
         ++tried[r];
         const double hotGain =
             run.sense * (hot.se.second.evaluation() - cold.se.second.evaluation());
         const double exponent = (1 / cold.temperature - 1 / hot.temperature) * hotGain;
         if (exponent >= 0 || rg.rand01() < std::exp(exponent)) {
            using std::swap;
            swap(cold.se, hot.se);
            ++made[r];
         }
      }
   }

   NeighbourhoodFactory factory;
   Parameters parameters;
   std::vector<double> temperatures;
   std::vector<std::uint64_t> tried, made;
};

}  // namespace kestrel
