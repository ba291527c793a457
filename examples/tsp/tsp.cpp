// SPDX-License-Identifier: MIT
// The tutorial's program: 30 cities at random angles on a circle, whose shortest tour goes
// round it, and each of the framework's searches run on them from the same tour, within the
// same budget, until it finds that tour. Prints what each found; exits with 1 if one did not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>

#include "Cities.hpp"
#include "Kestrel/Heuristics/IteratedLocalSearch/IteratedLocalSearch.hpp"
#include "Kestrel/Heuristics/LateAcceptance/LateAcceptance.hpp"
#include "Kestrel/Heuristics/ParallelTempering/ParallelTempering.hpp"
#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/Heuristics/TabuSearch/TabuSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Plumage/CallableEvaluator.hpp"
#include "TwoOpt.hpp"

// `n` cities at angles drawn with `seed` on the unit circle, numbered in no particular order,
// and the shortest tour through them: round the circle, by angle.
Cities onACircle(int n, std::uint64_t seed) {
   kestrel::Xoshiro256 draw(seed);
   Cities cities;
   for (int c = 0; c < n; ++c) {
      const double angle = 2 * std::acos(-1.0) * draw.rand01();
      cities.x.push_back(std::cos(angle));
      cities.y.push_back(std::sin(angle));
   }
   return cities;
}
Tour roundTheCircle(const Cities& cities) {
   Tour t(cities.count());
   std::iota(t.begin(), t.end(), 0);
   const auto angle = [&](int c) { return std::atan2(cities.y[c], cities.x[c]); };
   std::sort(t.begin(), t.end(), [&](int a, int b) { return angle(a) < angle(b); });
   return t;
}

int main(int argc, char** argv) {
   const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2026;
   const Cities cities = onACircle(30, seed);
   const double optimum = cities.length(roundTheCircle(cities));

   // What every search shares: the evaluator (true: minimise), the start, the budget.
   auto evaluator = kestrel::makeCallableEvaluator<Pair, true>(
       [&cities](const Tour& t) { return Ev(cities.length(t)); });
   Tour first(cities.count());
   std::iota(first.begin(), first.end(), 0);  // the cities in the order they were placed
   const Pair start(first, evaluator.evaluate(first));
   kestrel::StopCriteria<Ev> budget(0.0);  // no time limit
   budget.maxEvCount = 1000000;            // moves drawn

   std::cout << "optimum: " << optimum << '\n';
   int missed = 0;
   const auto report = [&](const std::string& name, const auto& search) {
      const double length = cities.length(search.best->first);  // measured afresh
      std::cout << name << ": " << length << " after " << search.getIterations() << " moves\n";
      if (std::abs(length - optimum) > 1e-9) ++missed;
   };

   {  // Simulated annealing: temperatures calibrated, the cooling spread over the budget.
      kestrel::Xoshiro256 draws(seed);
      auto reversals = randomReversals(cities, draws);
      kestrel::RandGen rg(seed);  // the acceptance's draws
      kestrel::SimulatedAnnealing<Pair>::Parameters p;
      p.target = optimum;  // stop there
      kestrel::SimulatedAnnealing<Pair> search(evaluator, reversals, rg, p);
      search.search(start, budget);
      report("simulated annealing", search);
   }
   {  // Late acceptance: a move is taken if no worse than the tour of 1000 moves ago.
      kestrel::Xoshiro256 draws(seed);
      auto reversals = randomReversals(cities, draws);
      kestrel::LateAcceptance<Pair>::Parameters p;
      p.target = optimum;
      kestrel::LateAcceptance<Pair> search(evaluator, reversals, p);
      search.search(start, budget);
      report("late acceptance", search);
   }
   {  // Tabu search: the best of 200 moves each step; a reversal of positions used in the
      // last 10 steps is tabu, unless it gives a new best.
      kestrel::Xoshiro256 draws(seed);
      auto reversals = randomReversals(cities, draws);
      const auto positions = [](const kestrel::Move<Pair>& move, const Pair&) {
         const Reversal& r = static_cast<const TwoOpt&>(move).m;
         return std::uint64_t(r.i) << 32 | std::uint64_t(r.j);
      };
      using Tabu = kestrel::TabuSearch<Pair, Ev, decltype(positions)>;
      Tabu::Parameters p;
      p.tenure = 10;
      p.sampleSize = 200;
      p.target = optimum;
      Tabu search(evaluator, reversals, positions, p);
      search.search(start, budget);
      report("tabu search", search);
   }
   {  // Iterated local search: a descent, then a kick of 3 random reversals, and again.
      kestrel::Xoshiro256 draws(seed);
      auto reversals = randomReversals(cities, draws);
      kestrel::RandGen rg(seed);  // unused by its default acceptance, AcceptBetter
      kestrel::IteratedLocalSearch<Pair>::Parameters p;
      p.target = optimum;
      kestrel::IteratedLocalSearch<Pair> search(evaluator, reversals, reversals, rg, p);
      search.search(start, budget);
      report("iterated local search", search);
   }
   {  // Parallel tempering: 8 replicas at calibrated temperatures, on 2 threads; each
      // replica draws its moves from the generator the search gives it.
      const auto neighbourhood = [&cities](kestrel::Xoshiro256& rg, std::size_t /*replica*/) {
         auto reversals = randomReversals(cities, rg);
         return std::unique_ptr<kestrel::NS<Pair>>(
             std::make_unique<decltype(reversals)>(std::move(reversals)));
      };
      kestrel::ParallelTempering<Pair>::Parameters p;
      p.threads = 2;
      p.seed = seed;
      p.target = optimum;
      kestrel::ParallelTempering<Pair> search(evaluator, neighbourhood, p);
      search.search(start, budget);
      report("parallel tempering", search);
   }
   return missed == 0 ? 0 : 1;
}
