// SPDX-License-Identifier: MIT
// A travelling-salesman tour of eight cities on a circle, minimised by the framework's basic
// simulated annealing: the problem is four free functions plugged into the adapters.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Heuristics/SA/BasicSimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Plumage/FConstructive.hpp"
#include "Plumage/FEvaluator.hpp"
#include "Plumage/FMove.hpp"
#include "Plumage/FNS.hpp"

using Tour = std::vector<int>;  // the cities in visiting order; the tour returns to the first
using ESolutionTSP = std::pair<Tour, kestrel::Evaluation<double>>;

// The instance: city i sits at angle 2*pi*i/8 on the unit circle, so the best tour goes round.
const int cities = 8;
const double pi = std::acos(-1.0);
double x(int c) { return std::cos(2 * pi * c / cities); }
double y(int c) { return std::sin(2 * pi * c / cities); }
const double optimum = cities * 2 * std::sin(pi / cities);

std::mt19937 problemRandom;  // the problem functions' own random source

// 1. Evaluate: the length of the closed tour.
kestrel::Evaluation<double> tourLength(const Tour& t) {
   double length = 0;
   for (int i = 0; i < cities; ++i) {
      const int a = t[i], b = t[(i + 1) % cities];
      length += std::hypot(x(a) - x(b), y(a) - y(b));
   }
   return kestrel::Evaluation<double>(length);
}

// 2. Construct: a random tour that starts at city 0.
std::optional<Tour> randomTour(double /*timelimit*/) {
   Tour t(cities);
   std::iota(t.begin(), t.end(), 0);
   std::shuffle(t.begin() + 1, t.end(), problemRandom);
   return t;
}

// 3. Move data: swap the cities at two positions. The adapter prints it, so it needs <<.
struct Swap {
   int i, j;
};
std::ostream& operator<<(std::ostream& os, const Swap& s) { return os << s.i << ' ' << s.j; }

Swap applySwap(const Swap& s, ESolutionTSP& se) {
   std::swap(se.first[s.i], se.first[s.j]);
   return s;  // swapping again undoes it
}

// City 0 stays first, and a swap of a position with itself changes nothing: such moves are
// refused, and the annealing simply draws again next iteration.
bool swapApplies(const Swap& s, const ESolutionTSP&) { return s.i != s.j && s.i > 0 && s.j > 0; }

// 4. Neighbourhood: a random swap of two positions.
kestrel::uptr<kestrel::Move<ESolutionTSP>> randomSwap(const ESolutionTSP&) {
   std::uniform_int_distribution<int> position(0, cities - 1);
   const Swap s{position(problemRandom), position(problemRandom)};
   return std::make_unique<kestrel::FMove<Swap, ESolutionTSP>>(s, applySwap, swapApplies);
}

int main(int argc, char** argv) {
   const unsigned seed =
       argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 2026;
   problemRandom.seed(seed);

   kestrel::FEvaluator<ESolutionTSP, true> evaluator(tourLength);  // true: minimise
   kestrel::FConstructive<Tour> constructive(randomTour);
   kestrel::FNS<ESolutionTSP> swaps(randomSwap);
   kestrel::BasicInitialSearch<ESolutionTSP> initial(constructive, evaluator);
   kestrel::RandGen rg(seed);
   kestrel::BasicSimulatedAnnealing<ESolutionTSP> sa(evaluator, initial, swaps, 0.95, 200, 2.0, rg);
   sa.setMessageLevel(1);  // errors only: a refused swap is routine here, not worth a warning
   sa.search(kestrel::StopCriteria<kestrel::Evaluation<double>>(5.0));

   const ESolutionTSP& best = *sa.best;
   std::cout << "best tour:";
   for (int c : best.first) std::cout << ' ' << c;
   std::cout << "\nbest length = " << best.second.evaluation() << ", optimum = " << optimum
             << std::endl;
   return std::abs(best.second.evaluation() - optimum) < 1e-9 ? 0 : 1;
}
