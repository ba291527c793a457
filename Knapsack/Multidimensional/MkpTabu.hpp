// SPDX-License-Identifier: MIT
// The multidimensional knapsack's tabu search over cardinality hyperplanes, after Vasquez and
// Hao (2001) and Vasquez and Vimont (2005): the relaxation with the count of items held at
// sum x = k, for each k whose relaxation may still beat the best profit known, gives a centre
// (its optimal point); the items its reduced costs settle are fixed there, and a tabu search
// over the selections that fit swaps the others, one out and one in, so that k stays.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/Multidimensional/MkpInstance.hpp"
#include "Knapsack/Multidimensional/MkpLp.hpp"

namespace knapsack::mkp {

// The relaxation with sum x = k: its optimum, its point and its reduced costs (the cardinality
// constraint's dual value included, so that the items between 0 and 1 have them near 0).
struct CardinalityCentre {
   std::size_t k = 0;
   double value = 0;
   std::vector<double> x;
   std::vector<double> reducedCosts;
};

// The centres of every k whose relaxation exceeds `bestProfit` by 1 or more (within CLP's
// tolerance), from the relaxation's sum of x outwards (the relaxation is concave in k, so the
// range is an interval), sorted by their optimum, highest first. Stops at `limits` with the
// centres solved so far.
std::vector<CardinalityCentre> cardinalityCentres(const MkpInstance& instance,
                                                  const LpRelaxation& lp, std::int64_t bestProfit,
                                                  const LpLimits& limits = {});

// One tabu search around one centre. The free items are the `freeItems` whose reduced costs
// are nearest zero (every fractional one among them); the others stay at the centre's rounded
// values. It starts from the k items the centre takes most of; while that does not fit, a move
// unpacks the free item whose drop lowers the excess most for its profit. Then each move adds
// the most profitable free item that fits, or else makes the most profitable swap of a packed
// free item for an unpacked one that fits (possibly a loss) and is not tabu (or is, but makes a
// new best), or else unpacks the least profitable item. An item moved is tabu for a tenure
// drawn between `freeItems` / 20 + 3 and twice that. A swap is tested in O(m) from the loads
// kept. Deterministic for a seed. Holds the instance by reference.
class MkpTabuSearch {
public:
   MkpTabuSearch(const MkpInstance& instance, const CardinalityCentre& centre,
                 std::size_t freeItems, std::uint64_t seed);

   // `iterations` more moves (or fewer when the free items allow none, or `stop`, asked every
   // 64 moves, says so).
   void run(std::uint64_t iterations, const std::function<bool()>& stop = {});

   // The best selection that fits found so far (the items that still fit added to it, most
   // profitable first), and its profit; -1 before any fits.
   Profit bestProfit() const { return bestProfit_; }
   const std::vector<bool>& best() const { return best_; }
   std::uint64_t iterations() const { return iterations_; }

private:
   void flip(std::size_t j);
   void takeBest();
   bool step();
   // The priced excess of the loads over the capacities with `drop` (may be null) unpacked.
   double excessWithout(const Weight* drop) const;

   const MkpInstance& instance;
   std::vector<std::size_t> free;         // the items the moves change
   std::vector<std::uint8_t> x;           // every item's value
   std::vector<Weight> loads;             // per constraint
   std::vector<double> price;             // of a unit of excess, per constraint
   std::vector<std::uint64_t> tabuUntil;  // per free position
   Profit profit = 0;
   Profit bestProfit_ = -1;
   std::vector<bool> best_;
   std::vector<std::size_t> byProfit;  // every item, most profitable first (to fill the best)
   std::uint64_t iterations_ = 0;
   std::size_t tenure;
   kestrel::Xoshiro256 random;
   std::vector<std::size_t> packed, unpacked;  // free positions, rebuilt each move
};

// The options of tabuSchedule().
struct MkpTabuOptions {
   std::uint64_t iterations = 0;  // moves in all; 0: no limit
   std::uint64_t seed = 1;
   std::size_t freeItems = 0;        // 0: by the size (tabuFreeItems())
   std::uint64_t firstRound = 2000;  // moves per centre in the first round
   std::function<bool()> stop;       // asked every 64 moves; may be empty
   std::function<void(const std::vector<bool>&, Profit)> improved;  // each new best; may be empty
   LpLimits limits;  // on the relaxations of the centres
};

// The free items of each centre's search for n items and m constraints: n / 5 + m, and
// n / 10 + m from 30 constraints on, at least 30 (and at most n). At 10 s on the 60 OR-Library
// instances of 30 x 250 and 30 x 500, side by side with n / 5 + m: mean gap 0.554 against
// 0.557 %, ahead on 18 and behind on 12; on 10 x 500 it was behind (2 ahead, 4 behind of 10).
std::size_t tabuFreeItems(std::size_t items, std::size_t constraints);

struct MkpTabuResult {
   std::vector<bool> selection;  // fits
   Profit profit = 0;
   std::uint64_t moves = 0;  // made by every search
};

// The schedule of the tabu searches for one run: the centres of the k that may beat `start`'s
// profit (`start` fits), each searched in rounds, every round twice as long as the one before,
// the centres by their relaxation's optimum; a centre whose optimum the best profit reaches is
// dropped. Ends after the options' moves, when their stop says so, or when no centre is left.
// Gives the best selection found, `start` when none beat it. Deterministic for a seed under a
// budget of moves alone.
MkpTabuResult tabuSchedule(const MkpInstance& instance, const LpRelaxation& lp,
                           const std::vector<bool>& start, const MkpTabuOptions& options);

}  // namespace knapsack::mkp
