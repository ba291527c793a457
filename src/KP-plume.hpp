// SPDX-License-Identifier: MIT
// The 0/1 knapsack model: the instance record and its loader, the problem functions and the
// global components the driver runs the annealing with. How the program runs them is in
// KP-run.hpp.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Heuristics/SA/BasicSimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/Lexmill/Scanner.hpp"
#include "Kestrel/Move.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/myconcepts.hpp"
#include "Plumage/FConstructive.hpp"
#include "Plumage/FEvaluator.hpp"
#include "Plumage/FNS.hpp"

namespace KP_plume {

// A bad instance file: what is wrong with it, without the file name.
class InstanceError : public std::runtime_error {
public:
   using std::runtime_error::runtime_error;
};

// How an instance file lays its integers out after n and Q.
enum class InstanceLayout {
   Plain,  // the n profits, then the n weights (the program's own format)
   Pairs,  // a profit and a weight per item, item after item (the public benchmark sets)
};

// One knapsack instance: n items with profits p and weights w, and the capacity Q.
class ProblemContext {
public:
   int n = 0;           // number of items
   int Q = 0;           // capacity, in the unit of the weights
   std::vector<int> p;  // profit of each item
   std::vector<int> w;  // weight of each item

   // Reads n, Q, the n profits and the n weights, echoing them on standard output.
   // Integers after the 2 + 2n-th are never read. A malformed text throws InstanceError; the
   // echo written up to that point stays as it is.
   void load(lexmill::Scanner& scanner);

   // Reads an instance in `layout` as load() does, without the echo.
   void read(lexmill::Scanner& scanner, InstanceLayout layout);

private:
   void readInstance(lexmill::Scanner& scanner, InstanceLayout layout, bool echo);
};

// A solution (bit i set: item i is packed) with its evaluation.
using ESolutionKP = std::pair<std::vector<bool>, kestrel::Evaluation<double>>;

// Total profit of the packed items minus 1000000 per unit of weight over the capacity, read
// from the first pKP.n bits of `s` (which must have at least that many). Sums are exact in
// 64 bits; a penalty too large for them is taken in double.
double knapsackValue(const std::vector<bool>& s);

// The evaluation of `s`: knapsackValue(s) as the objective, no infeasibility measure.
kestrel::Evaluation<double> fevaluate(const std::vector<bool>& s);

// A solution of pKP.n bits, bit i set when the i-th draw of rand() is odd; `timelimit` is not
// used. Always yields a solution.
std::optional<std::vector<bool>> frandom(double timelimit);

// A flip of the item rand() % pKP.n; no move (null) for an instance without items.
kestrel::uptr<kestrel::Move<ESolutionKP>> fRandomFlip(const ESolutionKP& se);

// Flips bit k of the solution and returns k, the data of the flip that undoes it.
int fApplyFlip(const int& k, ESolutionKP& se);

// The instance every problem function reads.
extern ProblemContext pKP;
// The maximising evaluator over fevaluate.
extern kestrel::FEvaluator<ESolutionKP, false> avaliador;
// The random constructive over frandom.
extern kestrel::FConstructive<std::vector<bool>> construtivoAleatorio;
// The flip neighbourhood over fRandomFlip.
extern kestrel::FNS<ESolutionKP> nsFlip;

}  // namespace KP_plume
