// SPDX-License-Identifier: MIT
// The framework's cost in the searches beside the annealing, measured as bench/tsp_bench
// measures the annealing's: the guide's TSP (free functions through the adapters, a swap of two
// positions, the tour valued afresh on a copy after every move), each search against a
// hand-written loop of the same moves, the same acceptance and the same draws, so that both
// find the same tour. Moves per second of the two, run alternately in one process, and the
// framework's share of the loop's. Then parallel tempering's replica moves per second on 1 and
// on T threads, side by side, and their ratio over T (its scaling), with the same best tour for
// both thread counts. Last, every search at equal time on the tutorial's problem (its cities,
// its 2-opt move that prices itself): the mean tour length each reaches on a few city counts
// and seeds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "../examples/tsp/TwoOpt.hpp"
#include "BenchSupport.hpp"
#include "CheckedMain.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Heuristics/IteratedLocalSearch/IteratedLocalSearch.hpp"
#include "Kestrel/Heuristics/LateAcceptance/LateAcceptance.hpp"
#include "Kestrel/Heuristics/ParallelTempering/ParallelTempering.hpp"
#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/Heuristics/TabuSearch/TabuSearch.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Plumage/CallableEvaluator.hpp"
#include "Plumage/CallableNS.hpp"
#include "Plumage/FEvaluator.hpp"
#include "Plumage/FMove.hpp"
#include "Plumage/FNS.hpp"
#include "TspCities.hpp"

namespace {

using benchsupport::median;
using benchsupport::rateOf;

constexpr std::uint64_t kIterations = 1000000;
constexpr int kRounds = 3;
constexpr unsigned kSeed = 7;
constexpr double kTolerance = 0.0001;  // the framework's

using namespace benchsupport::tsp;
using Ev = kestrel::Evaluation<double>;
using SwapMove = kestrel::FMove<Swap, ESolutionTSP>;
bool valid(const Swap& s) { return s.i != s.j && s.i > 0 && s.j > 0; }

kestrel::StopCriteria<Ev> budget() {
   kestrel::StopCriteria<Ev> stop(0.0);  // no time limit
   stop.maxEvCount = kIterations;
   return stop;
}

ESolutionTSP start() {
   const Tour t = firstTour();
   return ESolutionTSP(t, tourLength(t));
}

// --- late acceptance ------------------------------------------------------------------------

constexpr std::uint64_t kHistory = 500;

double frameworkLateAcceptance() {
   cities.moves.seed(kSeed);
   kestrel::FEvaluator<ESolutionTSP, true> evaluator(tourLength);
   kestrel::FNS<ESolutionTSP> swaps(randomSwap);
   kestrel::LateAcceptance<ESolutionTSP>::Parameters parameters;
   parameters.historyLength = kHistory;
   kestrel::LateAcceptance<ESolutionTSP> search(evaluator, swaps, parameters);
   search.search(start(), budget());
   return search.best->second.evaluation();
}

// Late acceptance by hand, on values in the sense of improvement (minus the length), as the
// framework keeps them.
double handWrittenLateAcceptance() {
   cities.moves.seed(kSeed);
   Tour current = firstTour(), candidate = current;
   double currentLength = lengthOf(current), bestLength = currentLength;
   std::vector<double> history(kHistory, -currentLength);
   std::size_t position = 0;
   for (std::uint64_t k = 0; k < kIterations; ++k) {
      const double before = -currentLength;
      const Swap s = drawSwap();
      if (valid(s)) {
         candidate = current;
         std::swap(candidate[s.i], candidate[s.j]);
         const double candidateLength = lengthOf(candidate);
         const double key = before + -(candidateLength - currentLength);
         if (key >= before - kTolerance || key >= history[position] - kTolerance) {
            current.swap(candidate);
            currentLength = candidateLength;
            if (bestLength - currentLength > kTolerance) bestLength = currentLength;
         }
      }
      history[position] = -currentLength;
      if (++position == kHistory) position = 0;
   }
   return bestLength;
}

// The diversified variant, framework and by hand.
double frameworkDiversified() {
   cities.moves.seed(kSeed);
   kestrel::FEvaluator<ESolutionTSP, true> evaluator(tourLength);
   kestrel::FNS<ESolutionTSP> swaps(randomSwap);
   using Search = kestrel::DiversifiedLateAcceptance<ESolutionTSP>;
   Search::Parameters parameters;
   parameters.historyLength = kHistory;
   Search search(evaluator, swaps, parameters);
   search.search(start(), budget());
   return search.best->second.evaluation();
}

double handWrittenDiversified() {
   cities.moves.seed(kSeed);
   Tour current = firstTour(), candidate = current;
   double currentLength = lengthOf(current), bestLength = currentLength;
   std::vector<double> history(kHistory, -currentLength);
   double worst = -currentLength;
   std::size_t worstCount = kHistory, position = 0;
   const auto replace = [&](double value) {
      double& entry = history[position];
      if (entry == worst) --worstCount;
      entry = value;
      if (value < worst) {
         worst = value;
         worstCount = 1;
      } else if (value == worst) {
         ++worstCount;
      }
      if (worstCount == 0) {
         worst = *std::min_element(history.begin(), history.end());
         worstCount = static_cast<std::size_t>(std::count(history.begin(), history.end(), worst));
      }
   };
   for (std::uint64_t k = 0; k < kIterations; ++k) {
      const double before = -currentLength;
      const Swap s = drawSwap();
      if (valid(s)) {
         candidate = current;
         std::swap(candidate[s.i], candidate[s.j]);
         const double candidateLength = lengthOf(candidate);
         const double key = before + -(candidateLength - currentLength);
         if (std::abs(key - before) <= kTolerance || key - worst > kTolerance) {
            current.swap(candidate);
            currentLength = candidateLength;
            if (bestLength - currentLength > kTolerance) bestLength = currentLength;
         }
      }
      const double now = -currentLength;
      const double entry = history[position];
      if (entry - now > kTolerance || (now - entry > kTolerance && now - before > kTolerance)) {
         replace(now);
      }
      if (++position == kHistory) position = 0;
   }
   return bestLength;
}

// --- tabu search ----------------------------------------------------------------------------

constexpr std::uint64_t kTenure = 10, kSample = 20;

// The attribute of a swap: its two positions, in one word.
struct SwapAttribute {
   std::uint64_t operator()(const kestrel::Move<ESolutionTSP>& m, const ESolutionTSP&) const {
      const Swap& s = static_cast<const SwapMove&>(m).m;
      return key(s);
   }
   static std::uint64_t key(const Swap& s) {
      return static_cast<std::uint64_t>(std::min(s.i, s.j)) << 32 |
             static_cast<std::uint64_t>(std::max(s.i, s.j));
   }
};

double frameworkTabu() {
   cities.moves.seed(kSeed);
   kestrel::FEvaluator<ESolutionTSP, true> evaluator(tourLength);
   kestrel::FNS<ESolutionTSP> swaps(randomSwap);
   using Search = kestrel::TabuSearch<ESolutionTSP, Ev, SwapAttribute>;
   Search::Parameters parameters;
   parameters.tenure = kTenure;
   parameters.sampleSize = kSample;
   Search search(evaluator, swaps, SwapAttribute(), parameters);
   search.search(start(), budget());
   return search.best->second.evaluation();
}

double handWrittenTabu() {
   cities.moves.seed(kSeed);
   Tour current = firstTour(), candidate = current, chosen = current;
   double currentLength = lengthOf(current), bestLength = currentLength;
   std::vector<std::uint64_t> tabu(kTenure);
   std::size_t held = 0, next = 0;
   for (std::uint64_t done = 0; done < kIterations;) {
      const std::uint64_t sample = std::min(kSample, kIterations - done);
      done += sample;
      bool found = false;
      double bestGain = 0, chosenLength = 0;
      std::uint64_t chosenKey = 0;
      for (std::uint64_t d = 0; d < sample; ++d) {
         const Swap s = drawSwap();
         if (!valid(s)) continue;
         const std::uint64_t key = SwapAttribute::key(s);
         candidate = current;
         std::swap(candidate[s.i], candidate[s.j]);
         const double candidateLength = lengthOf(candidate);
         const double gain = -(candidateLength - currentLength);
         const bool isTabu =
             std::find(tabu.begin(), tabu.begin() + held, key) != tabu.begin() + held;
         if (isTabu && !(-candidateLength - -bestLength > kTolerance)) continue;
         if (found && !(gain > bestGain)) continue;
         found = true;
         bestGain = gain;
         chosenKey = key;
         chosenLength = candidateLength;
         std::swap(chosen, candidate);
      }
      if (!found) continue;
      current.swap(chosen);
      currentLength = chosenLength;
      tabu[next] = chosenKey;
      if (++next == kTenure) next = 0;
      held = std::min<std::size_t>(held + 1, kTenure);
      if (bestLength - currentLength > kTolerance) bestLength = currentLength;
   }
   return bestLength;
}

// --- iterated local search ------------------------------------------------------------------

constexpr std::uint64_t kStrength = 3, kPatience = 200;

double frameworkIteratedLocalSearch() {
   cities.moves.seed(kSeed);
   kestrel::FEvaluator<ESolutionTSP, true> evaluator(tourLength);
   kestrel::FNS<ESolutionTSP> swaps(randomSwap);
   kestrel::RandGen rg(kSeed);  // AcceptBetter draws nothing
   using Search = kestrel::IteratedLocalSearch<ESolutionTSP>;
   Search::Parameters parameters;
   parameters.strength = kStrength;
   parameters.patience = kPatience;
   Search search(evaluator, swaps, swaps, rg, parameters);
   search.search(start(), budget());
   return search.best->second.evaluation();
}

double handWrittenIteratedLocalSearch() {
   cities.moves.seed(kSeed);
   Tour current = firstTour(), candidate = current, accepted = current;
   double currentLength = lengthOf(current), bestLength = currentLength, acceptedLength = 0;
   bool haveAccepted = false;
   std::uint64_t idle = 0, kicksLeft = 0;
   for (std::uint64_t k = 0; k < kIterations; ++k) {
      if (kicksLeft > 0) {
         --kicksLeft;
         const Swap s = drawSwap();
         if (valid(s)) {
            std::swap(current[s.i], current[s.j]);
            currentLength = lengthOf(current);
         }
         if (kicksLeft == 0 && bestLength - currentLength > kTolerance) bestLength = currentLength;
         continue;
      }
      const Swap s = drawSwap();
      bool improved = false;
      if (valid(s)) {
         candidate = current;
         std::swap(candidate[s.i], candidate[s.j]);
         const double candidateLength = lengthOf(candidate);
         if (-(candidateLength - currentLength) > kTolerance) {
            current.swap(candidate);
            currentLength = candidateLength;
            improved = true;
         }
      }
      if (improved) {
         idle = 0;
         if (bestLength - currentLength > kTolerance) bestLength = currentLength;
      } else if (++idle >= kPatience) {
         if (!haveAccepted || -currentLength >= -acceptedLength - kTolerance) {
            accepted = current;
            acceptedLength = currentLength;
            haveAccepted = true;
         } else {
            current = accepted;
            currentLength = acceptedLength;
         }
         idle = 0;
         kicksLeft = kStrength;
      }
   }
   return bestLength;
}

// --- parallel tempering ---------------------------------------------------------------------

constexpr std::size_t kReplicas = 8;
constexpr std::uint64_t kExchangeEvery = 1000;
constexpr double kColdT = 1e-3, kHotT = 0.5;
constexpr double kRejectBeyond = 30;

// A swap drawn from a replica's generator.
Swap drawSwapFrom(kestrel::Xoshiro256& rg) {
   const auto n = static_cast<unsigned>(cities.x.size());
   const int i = static_cast<int>(rg.rand(n));
   return Swap{i, static_cast<int>(rg.rand(n))};
}

std::vector<double> ladder() {
   std::vector<double> t(kReplicas);
   for (std::size_t r = 0; r < kReplicas; ++r) {
      t[r] = kColdT * std::pow(kHotT / kColdT, static_cast<double>(r) / (kReplicas - 1));
   }
   return t;
}

using Tempering = kestrel::ParallelTempering<ESolutionTSP>;

double frameworkTempering(unsigned threads, std::uint64_t iterations = kIterations) {
   kestrel::FEvaluator<ESolutionTSP, true> evaluator(tourLength);
   Tempering::Parameters parameters;
   parameters.temperatures = ladder();
   parameters.exchangeEvery = kExchangeEvery;
   parameters.threads = threads;
   parameters.seed = kSeed;
   parameters.rejectBeyond = kRejectBeyond;
   Tempering search(
       evaluator,
       [](kestrel::Xoshiro256& rg, std::size_t) -> std::unique_ptr<kestrel::NS<ESolutionTSP>> {
          auto draw = [&rg](const ESolutionTSP&) -> kestrel::uptr<kestrel::Move<ESolutionTSP>> {
             return std::make_unique<SwapMove>(drawSwapFrom(rg), applySwap, swapApplies);
          };
          return std::make_unique<kestrel::CallableNS<ESolutionTSP, decltype(draw)>>(draw);
       },
       parameters);
   kestrel::StopCriteria<Ev> stop(0.0);
   stop.maxEvCount = iterations;
   search.search(start(), stop);
   return search.best->second.evaluation();
}

// Parallel tempering by hand, on one thread: the replicas' generators seeded as the framework
// seeds them (its streamSeed()), Metropolis moves with the same cut-off, the best taken after
// each round, the exchanges of even and odd pairs in turn.
double handWrittenTempering() {
   struct Replica {
      kestrel::Xoshiro256 rg;
      Tour tour, candidate;
      double length, t;
   };
   const std::vector<double> t = ladder();
   std::vector<Replica> replicas;
   for (std::size_t r = 0; r < kReplicas; ++r) {
      const Tour first = firstTour();
      replicas.push_back({kestrel::Xoshiro256(Tempering::streamSeed(kSeed, r)), first, first,
                          lengthOf(first), t[r]});
   }
   kestrel::Xoshiro256 exchanges(Tempering::streamSeed(kSeed, ~std::uint64_t{0}));
   double bestLength = replicas[0].length;
   const std::uint64_t rounds = kIterations / (kReplicas * kExchangeEvery);
   for (std::uint64_t round = 0; round < rounds; ++round) {
      std::vector<double> roundBest(kReplicas, bestLength);
      for (std::size_t r = 0; r < kReplicas; ++r) {
         Replica& p = replicas[r];
         const double cut = -kRejectBeyond * p.t;
         for (std::uint64_t k = 0; k < kExchangeEvery; ++k) {
            const Swap s = drawSwapFrom(p.rg);
            if (!valid(s)) continue;
            p.candidate = p.tour;
            std::swap(p.candidate[s.i], p.candidate[s.j]);
            const double candidateLength = lengthOf(p.candidate);
            const double gain = -(candidateLength - p.length);
            if (!(gain >= -kTolerance || (gain >= cut && p.rg.rand01() < std::exp(gain / p.t))))
               continue;
            p.tour.swap(p.candidate);
            p.length = candidateLength;
            if (roundBest[r] - p.length > kTolerance) roundBest[r] = p.length;
         }
      }
      for (double b : roundBest) {
         if (bestLength - b > kTolerance) bestLength = b;
      }
      for (std::size_t r = round % 2; r + 1 < kReplicas; r += 2) {
         Replica& cold = replicas[r];
         Replica& hot = replicas[r + 1];
         const double exponent = (1 / cold.t - 1 / hot.t) * -(hot.length - cold.length);
         if (exponent >= 0 || exchanges.rand01() < std::exp(exponent)) {
            std::swap(cold.tour, hot.tour);
            std::swap(cold.length, hot.length);
         }
      }
   }
   return bestLength;
}

// --- the cases ------------------------------------------------------------------------------

struct Pairing {
   std::function<double()> framework, loop;
};

const Pairing pairings[] = {
    {frameworkLateAcceptance, handWrittenLateAcceptance},
    {frameworkDiversified, handWrittenDiversified},
    {frameworkTabu, handWrittenTabu},
    {frameworkIteratedLocalSearch, handWrittenIteratedLocalSearch},
    {[] { return frameworkTempering(1); }, handWrittenTempering},
};

// Args: the search (0 late acceptance, 1 its diversified variant, 2 tabu search, 3 iterated
// local search, 4 parallel tempering on one thread) and the number of cities.
void SearchAgainstHandWrittenLoop(benchmark::State& state) {
   const Pairing& pairing = pairings[state.range(0)];
   placeCities(static_cast<int>(state.range(1)));
   std::vector<double> framework, loop;
   double frameworkBest = 0, loopBest = 0;
   for (auto _ : state) {
      for (int round = 0; round < kRounds; ++round) {
         loop.push_back(rateOf([&] {
            loopBest = pairing.loop();
            return kIterations;
         }));
         framework.push_back(rateOf([&] {
            frameworkBest = pairing.framework();
            return kIterations;
         }));
      }
   }
   state.counters["framework_per_s"] = median(framework);
   state.counters["loop_per_s"] = median(loop);
   state.counters["framework_over_loop"] = median(framework) / median(loop);
   // The same draws and decisions: the same best tour, or the loop times another search.
   if (frameworkBest != loopBest)
      state.SkipWithError("the loop's best tour is not the framework's");
}

BENCHMARK(SearchAgainstHandWrittenLoop)
    ->ArgNames({"search", "cities"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {8, 64}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Arg: the number of threads T. Replica moves per second on T threads and on one, alternately,
// and scaling = (rate on T / rate on 1) / T.
void ParallelTemperingThreads(benchmark::State& state) {
   const auto threads = static_cast<unsigned>(state.range(0));
   placeCities(64);
   constexpr std::uint64_t moves = 4 * kIterations;
   std::vector<double> one, many;
   double oneBest = 0, manyBest = 0;
   for (auto _ : state) {
      for (int round = 0; round < kRounds; ++round) {
         one.push_back(rateOf([&] {
            oneBest = frameworkTempering(1, moves);
            return moves;
         }));
         many.push_back(rateOf([&] {
            manyBest = frameworkTempering(threads, moves);
            return moves;
         }));
      }
   }
   state.counters["one_thread_per_s"] = median(one);
   state.counters["threads_per_s"] = median(many);
   state.counters["scaling"] = median(many) / median(one) / threads;
   if (oneBest != manyBest) state.SkipWithError("the thread counts found different tours");
}

BENCHMARK(ParallelTemperingThreads)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// --- the searches at equal time on the tutorial's problem -----------------------------------

// The tutorial's types are in the global namespace, the other cases' TSP in benchsupport::tsp.
namespace equaltime {

using ::Cities;
using ::Ev;
using ::Pair;
using ::Reversal;
using ::Tour;
using ::TwoOpt;

constexpr int kSeeds = 5;  // instances (and draws) per city count

// `n` cities placed uniformly in the unit square, instance `seed`.
Cities inTheSquare(int n, std::uint64_t seed) {
   kestrel::Xoshiro256 place(seed * 1000 + static_cast<std::uint64_t>(n));
   Cities cities;
   for (int c = 0; c < n; ++c) {
      cities.x.push_back(place.rand01());
      cities.y.push_back(place.rand01());
   }
   return cities;
}

// What one run left: the best tour's length measured afresh, whether the search's own value of
// it (the start's length plus the prices of the moves made) agrees, and the moves drawn.
struct Outcome {
   double length = 0;
   bool agrees = false;
   std::uint64_t moves = 0;
};

enum Search : int {
   Annealing,
   LateAcceptanceSearch,
   DiversifiedSearch,
   Tabu,
   IteratedLocal,
   Tempering1,
   Tempering4,
};

// The search's tour from the cities in the order they were placed, for `seconds` of wall time.
// The knobs are the defaults but where a few tries (mean lengths over 3 instances of 100 cities
// in 0.5 s, but where said) found better ones. The annealing starts accepting 0.3 of the
// worsening moves: its default, 0.01, suits the knapsack (8.38 against 7.78; 11.64 against
// 10.95 on 200 cities). Late acceptance's history is 5n moves (200: 8.12, 500: 7.95, 2000:
// 7.99; 10^4 in 0.3 s: 12.86). The diversified history is 5 moves (10: 7.92, 30: 14.34, 200:
// 33.54, near a random tour's length). Tabu search draws 10n moves a step with a tenure of 30
// (2n with 10: 7.97; 10n with 30: 7.84). Iterated local search kicks by 2 moves and calls a tour
// a local optimum after n^2 / 2 draws in a row without a gain (3 moves after 3n draws: 8.34;
// 2 after n^2 / 2: 7.75). Parallel tempering keeps its calibrated ladder of 8 replicas.
Outcome runFor(Search search, const Cities& cities, std::uint64_t seed, double seconds) {
   const int n = cities.count();
   const auto un = static_cast<std::uint64_t>(n);
   auto evaluator = kestrel::makeCallableEvaluator<Pair, true>(
       [&cities](const Tour& t) { return Ev(cities.length(t)); });
   Tour first(cities.count());
   std::iota(first.begin(), first.end(), 0);
   const Pair start(first, evaluator.evaluate(first));
   const kestrel::StopCriteria<Ev> budget(seconds);
   kestrel::Xoshiro256 draws(seed);
   auto reversals = randomReversals(cities, draws);
   kestrel::RandGen rg(static_cast<unsigned>(seed));
   Outcome outcome;
   const auto finish = [&](auto& run) {
      run.search(start, budget);
      outcome.length = cities.length(run.best->first);
      outcome.agrees = std::abs(outcome.length - run.best->second.evaluation()) < 1e-6;
      outcome.moves = run.getIterations();
   };
   switch (search) {
      case Annealing: {
         kestrel::SimulatedAnnealing<Pair>::Parameters p;
         p.startAcceptance = 0.3;
         kestrel::SimulatedAnnealing<Pair> run(evaluator, reversals, rg, p);
         finish(run);
         break;
      }
      case LateAcceptanceSearch: {
         kestrel::LateAcceptance<Pair>::Parameters p;
         p.historyLength = 5 * un;
         kestrel::LateAcceptance<Pair> run(evaluator, reversals, p);
         finish(run);
         break;
      }
      case DiversifiedSearch: {
         kestrel::DiversifiedLateAcceptance<Pair>::Parameters p;
         p.historyLength = 5;
         kestrel::DiversifiedLateAcceptance<Pair> run(evaluator, reversals, p);
         finish(run);
         break;
      }
      case Tabu: {
         const auto positions = [](const kestrel::Move<Pair>& move, const Pair&) {
            const Reversal& r = static_cast<const TwoOpt&>(move).m;
            return std::uint64_t(r.i) << 32 | std::uint64_t(r.j);
         };
         using TabuSearch = kestrel::TabuSearch<Pair, Ev, decltype(positions)>;
         TabuSearch::Parameters p;
         p.tenure = 30;
         p.sampleSize = 10 * un;
         TabuSearch run(evaluator, reversals, positions, p);
         finish(run);
         break;
      }
      case IteratedLocal: {
         kestrel::IteratedLocalSearch<Pair>::Parameters p;
         p.strength = 2;
         p.patience = un * un / 2;
         kestrel::IteratedLocalSearch<Pair> run(evaluator, reversals, reversals, rg, p);
         finish(run);
         break;
      }
      case Tempering1:
      case Tempering4: {
         const auto neighbourhood = [&cities](kestrel::Xoshiro256& replicaDraws, std::size_t) {
            auto own = randomReversals(cities, replicaDraws);
            return std::unique_ptr<kestrel::NS<Pair>>(
                std::make_unique<decltype(own)>(std::move(own)));
         };
         kestrel::ParallelTempering<Pair>::Parameters p;
         p.threads = search == Tempering1 ? 1 : 4;
         p.seed = seed;
         kestrel::ParallelTempering<Pair> run(evaluator, neighbourhood, p);
         finish(run);
         break;
      }
   }
   return outcome;
}

// Args: the search (0 the annealing, 1 late acceptance, 2 its diversified variant, 3 tabu
// search, 4 iterated local search, 5 parallel tempering on one thread, 6 on four), the number of
// cities and each run's wall time in milliseconds. The mean, least and largest tour lengths over
// kSeeds instances, and the mean moves drawn in a run.
void SearchesAtEqualTime(benchmark::State& state) {
   const auto search = static_cast<Search>(state.range(0));
   const int n = static_cast<int>(state.range(1));
   const double seconds = static_cast<double>(state.range(2)) / 1000;
   std::vector<double> lengths;
   double moves = 0;
   bool agree = true;
   for (auto _ : state) {
      for (int seed = 1; seed <= kSeeds; ++seed) {
         const Outcome o = runFor(search, inTheSquare(n, static_cast<std::uint64_t>(seed)),
                                  static_cast<std::uint64_t>(seed), seconds);
         lengths.push_back(o.length);
         moves += static_cast<double>(o.moves) / kSeeds;
         agree = agree && o.agrees;
      }
   }
   state.counters["mean_length"] =
       std::accumulate(lengths.begin(), lengths.end(), 0.0) / static_cast<double>(lengths.size());
   state.counters["least"] = *std::min_element(lengths.begin(), lengths.end());
   state.counters["largest"] = *std::max_element(lengths.begin(), lengths.end());
   state.counters["moves"] = moves;
   // The priced moves add up to the length a full evaluation gives, or a price is wrong.
   if (!agree) state.SkipWithError("a best tour's value is not its length");
}

BENCHMARK(SearchesAtEqualTime)
    ->ArgNames({"search", "cities", "ms"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {50, 100, 200}, {100, 500}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace equaltime

// Exits with 1 when a loop's best tour is not the framework's, thread counts disagree, or a
// priced tour's value is not its length.
int main(int argc, char** argv) { return benchsupport::runCheckedBenchmarks(argc, argv); }
