// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpTabu.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>

#include "Knapsack/Multidimensional/MkpClp.hpp"

namespace knapsack::mkp {

namespace {

// The relaxation's reduced costs as CLP reports them, turned to the maximisation's sign
// (positive for the items at 1, negative for those at 0) whatever its convention.
std::vector<double> reducedCostsOf(const ClpSimplex& model, const std::vector<double>& x) {
   const double* reported = model.dualColumnSolution();
   std::vector<double> costs(reported, reported + x.size());
   double agreement = 0;
   // Each item votes with its cost times +1 at x = 1, -1 at x = 0 and 0 at 1/2. Reported costs
   // (-3, 2) at x = (1, 0) give -3 - 2 = -5, below zero, so they are turned to (3, -2).
   for (std::size_t j = 0; j < x.size(); ++j) agreement += costs[j] * (2 * x[j] - 1);
   if (agreement < 0) {
      for (double& c : costs) c = -c;
   }
   return costs;
}

}  // namespace

std::vector<CardinalityCentre> cardinalityCentres(const MkpInstance& instance,
                                                  const LpRelaxation& lp, std::int64_t bestProfit,
                                                  const LpLimits& limits) {
   const std::size_t n = instance.size(), m = instance.constraints();
   std::vector<CardinalityCentre> centres;
   if (n == 0) return centres;
   ClpSimplex model;
   loadRelaxation(model, instance);
   std::vector<int> columns(n);
   std::iota(columns.begin(), columns.end(), 0);
   const std::vector<double> ones(n, 1.0);
   // The count row goes in after the capacity rows, so its index is m, which solveAt relies on.
   // Its bounds of 0 are placeholders that every solve replaces with k.
   model.addRow(static_cast<int>(n), columns.data(), ones.data(), 0.0, 0.0);
   const auto began = std::chrono::steady_clock::now();
   // The clock started once above, so the seconds limit covers the solves of all k together, not
   // each one. A limit of 0 leaves only the stop function, if there is one.
   const ClpStop handler([&] {
      const double spent =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      return (limits.seconds > 0 && spent >= limits.seconds) || (limits.stop && limits.stop());
   });
   model.passInEventHandler(&handler);
   // Each k's solve starts from the basis of the one before, next to it.
   const auto solveAt = [&](std::size_t k) -> std::optional<CardinalityCentre> {
      model.setRowBounds(static_cast<int>(m), static_cast<double>(k), static_cast<double>(k));
      model.dual();
      // The dual simplex may give up from a basis that is not dual feasible (the first one,
      // with the equality row): the primal one then takes over from where it stopped.
      if (!model.isProvenOptimal() && !stoppedByHandler(model)) model.primal(1);
      // An infeasible k and a solve cut short by the handler both come back empty, and the loops
      // below end their direction on either.
      if (!model.isProvenOptimal()) return std::nullopt;
      CardinalityCentre centre;
      centre.k = k;
      centre.value = model.objectiveValue();
      centre.x.assign(model.getColSolution(), model.getColSolution() + n);
      // The solver's tolerance may leave a value slightly outside its bounds, such as -1e-9; it is
      // put back before the sign test reads it.
      for (double& v : centre.x) v = std::clamp(v, 0.0, 1.0);
      centre.reducedCosts = reducedCostsOf(model, centre.x);
      return centre;
   };
   // Every k up to the relaxation's sum of x has a point that fits (that point scaled down);
   // past it, the first k without one ends the range.
   const double sum = std::accumulate(lp.x.begin(), lp.x.end(), 0.0);
   // The small margin keeps a whole sum that rounding left just short, so 6.9999999999 counts as 7
   // and not 6.
   const auto below = std::min(n, static_cast<std::size_t>(std::floor(sum + 1e-9)));
   // The decrement sits in the test so that the unsigned k visits below, below - 1, ... and 0, and
   // then stops without wrapping.
   for (std::size_t k = below + 1; k-- > 0;) {
      std::optional<CardinalityCentre> centre = solveAt(k);
      // Profits are whole, so only the floor matters: with a best of 100, an optimum of 100.9 ends
      // the pass and 101.2 is kept.
      if (!centre || floorOfBound(centre->value) <= bestProfit) break;
      centres.push_back(std::move(*centre));
   }
   // This pass runs even when the downward one kept nothing, since the optimum over k may lie just
   // above the relaxation's sum.
   for (std::size_t k = below + 1; k <= n; ++k) {
      std::optional<CardinalityCentre> centre = solveAt(k);
      if (!centre || floorOfBound(centre->value) <= bestProfit) break;
      centres.push_back(std::move(*centre));
   }
   std::stable_sort(
       centres.begin(), centres.end(),
       [](const CardinalityCentre& a, const CardinalityCentre& b) { return a.value > b.value; });
   return centres;
}

MkpTabuSearch::MkpTabuSearch(const MkpInstance& instance, const CardinalityCentre& centre,
                             std::size_t freeItems, std::uint64_t seed)
    : instance(instance),
      x(instance.size(), 0),
      loads(instance.constraints(), 0),
      price(instance.constraints()),
      byProfit(instance.size()),
      tenure(freeItems / 20 + 3),
      random(seed) {
   const std::size_t n = instance.size(), m = instance.constraints();
   std::vector<std::size_t> order(n);
   std::iota(order.begin(), order.end(), std::size_t{0});
   // Fractional items go first whatever their reduced cost, so that the cut to the free items
   // below takes them before any item at a bound.
   std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const bool fa = !atBound(centre.x[a]), fb = !atBound(centre.x[b]);
      if (fa != fb) return fa;
      return std::abs(centre.reducedCosts[a]) < std::abs(centre.reducedCosts[b]);
   });
   free.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min(freeItems, n)));
   std::vector<bool> isFree(n, false);
   for (std::size_t j : free) isFree[j] = true;
   std::size_t held = 0;
   // The fixed items are packed before the free ones because their number decides how many free
   // items are still needed to reach k.
   for (std::size_t j = 0; j < n; ++j) {
      if (!isFree[j] && centre.x[j] >= 0.5) {
         flip(j);
         ++held;
      }
   }
   // The free items the centre takes most of, as many as make k.
   std::stable_sort(free.begin(), free.end(),
                    [&](std::size_t a, std::size_t b) { return centre.x[a] > centre.x[b]; });
   // The test guards an unsigned subtraction when the fixed items alone reach k. With k = 12 and 9
   // held, the first 3 free items are packed.
   const std::size_t wanted = centre.k > held ? std::min(centre.k - held, free.size()) : 0;
   for (std::size_t f = 0; f < wanted; ++f) flip(free[f]);
   // This last order of the free items has to stay: step() reads it as most profitable first, and
   // tabuUntil is indexed by position in it. The starting flips are unaffected, as x is indexed by
   // item.
   std::stable_sort(free.begin(), free.end(), [&](std::size_t a, std::size_t b) {
      return instance.profit(a) > instance.profit(b);
   });
   tabuUntil.assign(free.size(), 0);
   // A unit of excess over a capacity is priced at what a unit of its weight earns on average.
   const Profit total =
       std::accumulate(instance.profits().begin(), instance.profits().end(), Profit{0});
   for (std::size_t i = 0; i < m; ++i) {
      double weight = 0;
      for (std::size_t j = 0; j < n; ++j) weight += static_cast<double>(instance.weight(i, j));
      // With a total profit of 1000 and weights summing to 500 in a constraint, a unit of excess
      // there costs 2. A constraint without weights gets 1, which avoids dividing by zero.
      price[i] = weight > 0 ? static_cast<double>(total) / weight : 1.0;
   }
   std::iota(byProfit.begin(), byProfit.end(), std::size_t{0});
   std::stable_sort(byProfit.begin(), byProfit.end(), [&](std::size_t a, std::size_t b) {
      return instance.profit(a) > instance.profit(b);
   });
   best_.assign(n, false);
   if (fits(instance, loads)) takeBest();
}

// Packs or unpacks item j, keeping x, loads and profit in step, in O(m). The sign is read before x
// changes, and a second call undoes the first. Capacities are not checked and the tabu mark is not
// set: both are left to the caller.
void MkpTabuSearch::flip(std::size_t j) {
   const Weight sign = x[j] ? -1 : 1;
   const Weight* w = instance.column(j);
   for (std::size_t i = 0; i < loads.size(); ++i) loads[i] += sign * w[i];
   profit += sign * instance.profit(j);
   x[j] ^= 1;
}

// Expects a selection that fits. The filling works on copies, so the search goes on from its own
// point, and it tries every item, fixed ones too, so the best kept may hold more than k items.
void MkpTabuSearch::takeBest() {
   std::vector<bool> filled(x.begin(), x.end());
   std::vector<Weight> filledLoads = loads;
   Profit filledProfit = profit;
   const std::size_t m = instance.constraints();
   for (std::size_t j : byProfit) {
      if (filled[j]) continue;
      const Weight* w = instance.column(j);
      bool room = true;
      for (std::size_t i = 0; i < m && room; ++i)
         room = filledLoads[i] + w[i] <= instance.capacity(i);
      if (!room) continue;
      for (std::size_t i = 0; i < m; ++i) filledLoads[i] += w[i];
      filledProfit += instance.profit(j);
      filled[j] = true;
   }
   // A tie keeps the earlier selection. As the best starts at -1, even a fitting selection of
   // profit 0 is recorded.
   if (filledProfit <= bestProfit_) return;
   bestProfit_ = filledProfit;
   best_ = std::move(filled);
}

double MkpTabuSearch::excessWithout(const Weight* drop) const {
   double total = 0;
   for (std::size_t r = 0; r < loads.size(); ++r) {
      // Slack in one constraint does not offset excess in another. Loads 12 and 7 against
      // capacities 10 and 8, at a price of 2, give 4; dropping weights 3 and 0 gives 0.
      const Weight excess = loads[r] - (drop ? drop[r] : 0) - instance.capacity(r);
      if (excess > 0) total += price[r] * static_cast<double>(excess);
   }
   return total;
}

// Makes one move and returns false when none is left. The position lists are filled in the order
// of the free items, so both run from most to least profitable, which the swap search needs.
bool MkpTabuSearch::step() {
   const std::size_t m = instance.constraints();
   packed.clear();
   unpacked.clear();
   for (std::size_t f = 0; f < free.size(); ++f) (x[free[f]] ? packed : unpacked).push_back(f);
   if (!fits(instance, loads)) {
      // Over a capacity (the start): out goes the packed free item whose drop lowers the priced
      // excess most for its profit.
      if (packed.empty()) return false;
      const double now = excessWithout(nullptr);
      std::size_t worst = packed[0];
      double worstRatio = -1;
      for (std::size_t f : packed) {
         const std::size_t j = free[f];
         const double gain = now - excessWithout(instance.column(j));
         // The added 1 keeps an item of zero profit from dividing by zero. A gain of 6 for a
         // profit of 2 scores 2 and beats a gain of 8 for a profit of 7, which scores 1.
         const double ratio = gain / (1.0 + static_cast<double>(instance.profit(j)));
         if (ratio > worstRatio) {
            worstRatio = ratio;
            worst = f;
         }
      }
      flip(free[worst]);
      ++iterations_;
      // The count has already moved on, so a tenure of 3 set at count 10 blocks the item at counts
      // 10, 11 and 12 and frees it at 13. This phase ignores the marks itself, since it only
      // unpacks.
      tabuUntil[worst] = iterations_ + tenure;
      if (fits(instance, loads) && profit > bestProfit_) takeBest();
      return true;
   }
   // An item that fits is added, the most profitable.
   std::size_t add = free.size();
   for (std::size_t f : unpacked) {
      const std::size_t j = free[f];
      if ((add == free.size() || instance.profit(j) > instance.profit(free[add])) &&
          tabuUntil[f] <= iterations_) {
         const Weight* w = instance.column(j);
         bool room = true;
         for (std::size_t r = 0; r < m && room; ++r) room = loads[r] + w[r] <= instance.capacity(r);
         if (room) add = f;
      }
   }
   if (add < free.size()) {
      flip(free[add]);
      ++iterations_;
      tabuUntil[add] = iterations_ + tenure + random.rand(static_cast<unsigned>(tenure));
      // The filling costs a pass over all items, so it is spent only on a selection that already
      // beats the best by itself.
      if (profit > bestProfit_) takeBest();
      return true;
   }
   // The free positions run by profit, most first: the best swap out of each packed item is
   // its first unpacked one that fits and is allowed, and the packed items, least profitable
   // first, stop once none can beat the best swap found.
   Profit bestChange = std::numeric_limits<Profit>::min();
   std::size_t out = free.size(), in = 0;
   for (auto po = packed.rbegin(); po != packed.rend() && !unpacked.empty(); ++po) {
      const std::size_t i = free[*po];
      // The most profitable unpacked item bounds what any swap for this one can gain, and the
      // bound only falls for the packed items after it. With a best change of +2, profits 40 in
      // and 39 out give 1, so the search ends.
      if (instance.profit(free[unpacked.front()]) - instance.profit(i) <= bestChange) break;
      const Weight* wOut = instance.column(i);
      const bool tabuOut = tabuUntil[*po] > iterations_;
      for (std::size_t pi : unpacked) {
         const std::size_t j = free[pi];
         const Profit change = instance.profit(j) - instance.profit(i);
         if (change <= bestChange) break;
         // A swap with either item tabu passes only if it makes a new best: at profit 95 with a
         // best of 100, it has to gain at least 6.
         if ((tabuOut || tabuUntil[pi] > iterations_) && profit + change <= bestProfit_) continue;
         const Weight* wIn = instance.column(j);
         bool room = true;
         for (std::size_t r = 0; r < m && room; ++r) {
            room = loads[r] - wOut[r] + wIn[r] <= instance.capacity(r);
         }
         if (!room) continue;
         bestChange = change;
         out = *po;
         in = pi;
         // The unpacked items after this one are no more profitable, so they cannot improve the
         // swap for the same outgoing item.
         break;
      }
   }
   ++iterations_;
   if (out == free.size()) {
      // No swap fits or is allowed: the least profitable packed item out.
      if (packed.empty()) return false;
      std::size_t least = packed[0];
      for (std::size_t f : packed) {
         if (instance.profit(free[f]) < instance.profit(free[least])) least = f;
      }
      // Tabu marks are not consulted here, so a move exists as long as a free item is packed. The
      // count of items drops by one, and a later add may restore it.
      flip(free[least]);
      tabuUntil[least] = iterations_ + tenure + random.rand(static_cast<unsigned>(tenure));
      return true;
   }
   flip(free[out]);
   flip(free[in]);
   // Both items are marked, each with its own draw: the one taken out is kept from coming straight
   // back, and the one put in from leaving.
   tabuUntil[out] = iterations_ + tenure + random.rand(static_cast<unsigned>(tenure));
   tabuUntil[in] = iterations_ + tenure + random.rand(static_cast<unsigned>(tenure));
   if (profit > bestProfit_) takeBest();
   return true;
}

// The search state is kept between calls, so a later call continues the same walk. The stop
// function is first asked before the 64th move, and a shorter call does not ask it.
void MkpTabuSearch::run(std::uint64_t moves, const std::function<bool()>& stop) {
   for (std::uint64_t done = 0; done < moves; ++done) {
      if (done % 64 == 63 && stop && stop()) return;
      if (!step()) return;
   }
}

std::size_t tabuFreeItems(std::size_t items, std::size_t constraints) {
   // For 250 items and 30 constraints this gives 25 + 30 = 55; for 100 items and 5 constraints, 20
   // + 5 = 25 is raised to 30.
   const std::size_t share = constraints >= 30 ? items / 10 : items / 5;
   return std::min(items, std::max<std::size_t>(30, share + constraints));
}

MkpTabuResult tabuSchedule(const MkpInstance& instance, const LpRelaxation& lp,
                           const std::vector<bool>& start, const MkpTabuOptions& options) {
   MkpTabuResult result;
   result.selection = start;
   for (std::size_t j = 0; j < start.size(); ++j)
      result.profit += start[j] ? instance.profit(j) : 0;
   // These references write straight into the result, so every early return below hands back the
   // current best and move count.
   std::vector<bool>& best = result.selection;
   Profit& bestProfit = result.profit;
   std::uint64_t& used = result.moves;
   const std::vector<CardinalityCentre> centres =
       cardinalityCentres(instance, lp, bestProfit, options.limits);
   const std::size_t freeItems = options.freeItems > 0
                                     ? options.freeItems
                                     : tabuFreeItems(instance.size(), instance.constraints());
   // A search is built only when its centre's turn first comes, so a centre the best profit has
   // already overtaken costs nothing.
   std::vector<std::unique_ptr<MkpTabuSearch>> searches(centres.size());
   std::vector<bool> stuck(centres.size(), false);
   const auto stopped = [&] { return options.stop && options.stop(); };
   for (unsigned round = 0;; ++round) {
      bool searched = false;
      for (std::size_t c = 0; c < centres.size(); ++c) {
         // The centres were chosen against the start's profit. The test is repeated because a
         // better selection found around one centre can rule out others.
         if (stuck[c] || floorOfBound(centres[c].value) <= bestProfit) continue;
         if (!searches[c]) {
            // Adding the centre's index gives each search its own random stream, repeatable from
            // the one seed.
            searches[c] = std::make_unique<MkpTabuSearch>(instance, centres[c], freeItems,
                                                          options.seed * 1000003 + c);
         }
         // From 2000 moves the rounds go 2000, 4000, 8000 and so on; the cap at 20 doublings keeps
         // the shift in range.
         std::uint64_t budget = options.firstRound << std::min(round, 20u);
         // A search never makes more moves than its budget, so used stays within the limit and
         // this unsigned difference cannot wrap. Once it is 0, the schedule ends.
         if (options.iterations > 0) budget = std::min(budget, options.iterations - used);
         if (budget == 0) return result;
         MkpTabuSearch& search = *searches[c];
         const std::uint64_t before = search.iterations();
         search.run(budget, options.stop);
         used += search.iterations() - before;
         // Falling short of the budget without a stop means step() found no move, so later rounds
         // skip this centre.
         stuck[c] = search.iterations() - before < budget && !stopped();
         searched = true;
         if (search.bestProfit() > bestProfit) {
            bestProfit = search.bestProfit();
            best = search.best();
            if (options.improved) options.improved(best, bestProfit);
         }
         if (stopped()) return result;
      }
      // A whole pass without a search means every centre is stuck or overtaken. With no centres at
      // all, this returns the start in the first round.
      if (!searched) return result;
   }
}

}  // namespace knapsack::mkp
