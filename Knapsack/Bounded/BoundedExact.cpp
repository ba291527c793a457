// SPDX-License-Identifier: MIT
// The partial ranking and the break solution, the core's dynamic programming over states, its
// bounds, and the exchanges of one copy that improve its best choice.
#include "Knapsack/Bounded/BoundedExact.hpp"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>

#include "Knapsack/Wide.hpp"

namespace knapsack::bounded {

namespace {

using Type = BoundedForm::Type;

// Whether type a is more efficient than type b, compared exactly.
bool moreEfficient(const Type& a, const Type& b) {
   return Wide(a.profit) * b.weight > Wide(b.profit) * a.weight;
}

// floor(profit + room * p / w): the most a choice of this profit can reach with `room` (of either
// sign) filled or emptied at the efficiency p / w.
Profit boundAt(Profit profit, Wide room, const Type& at) {
   return static_cast<Profit>(profit + floorDiv(room * at.profit, at.weight));
}

// Whether boundAt(profit, room, at) > beat, without the division (|profit - beat| and |room| are
// below 2^64, the profit and weight below 2^63: the sum stays within 128 bits).
bool boundAbove(Profit profit, Wide room, const Type& at, Profit beat) {
   return (Wide(profit) - beat - 1) * at.weight + room * at.profit >= 0;
}

// The standard form's types ranked by efficiency, highest first, as far as they are asked for:
// Pisinger's partial sorting. The break type (the first whose copies do not all fit after the
// whole types ranked before it) is found by partitioning, in expected O(n); the types on either
// side are sorted in blocks, from the break type outwards, when a rank past the sorted ones is
// asked. A rank's type stays in place once sorted.
class Ranking {
public:
   explicit Ranking(const BoundedForm& form) : Ranking(form.types, form.capacity) {}
   // On types of the standard form taken over (a copy of 10^4 types took a tenth of a run).
   Ranking(std::vector<Type> formTypes, Weight capacity)
       : types(std::move(formTypes)), capacity(capacity) {
      findBreak();
      rightSorted = std::min(types.size(), breakType + 1);
      leftSorted = breakType;
   }

   std::size_t size() const { return types.size(); }
   // The type of rank k.
   const Type& at(std::size_t k) {
      assert(k < types.size());
      while (k >= rightSorted) sortRight();
      while (k < leftSorted) sortLeft();
      return types[k];
   }
   // The types in whatever order they stand, for the passes that need no ranking.
   const std::vector<Type>& unranked() const { return types; }

   std::size_t breakType = 0;  // size() when every type fits whole
   Weight breakWeight = 0;     // of the whole types ranked before the break type
   Profit breakProfit = 0;

private:
   // Partitions around a pivot's efficiency; the side that holds the break type is partitioned
   // again.
   void findBreak() {
      std::size_t lo = 0, hi = types.size();
      Wide room = capacity;
      while (lo < hi) {
         const Type pivot = types[lo + (hi - lo) / 2];
         const auto more = std::partition(types.begin() + static_cast<std::ptrdiff_t>(lo),
                                          types.begin() + static_cast<std::ptrdiff_t>(hi),
                                          [&](const Type& t) { return moreEfficient(t, pivot); });
         const auto equal = std::partition(more, types.begin() + static_cast<std::ptrdiff_t>(hi),
                                           [&](const Type& t) { return !moreEfficient(pivot, t); });
         const auto mid = static_cast<std::size_t>(more - types.begin());
         const auto less = static_cast<std::size_t>(equal - types.begin());
         Wide weight = 0;
         for (std::size_t k = lo; k < mid; ++k) weight += Wide(types[k].weight) * types[k].copies;
         if (weight > room) {
            hi = mid;
            continue;
         }
         take(lo, mid, room);
         for (std::size_t k = mid; k < less; ++k) {  // equally efficient: in any order
            if (Wide(types[k].weight) * types[k].copies > room) {
               breakType = k;
               return;
            }
            take(k, k + 1, room);
         }
         lo = less;
      }
      breakType = lo;
   }

   void take(std::size_t from, std::size_t to, Wide& room) {
      for (std::size_t k = from; k < to; ++k) {
         breakWeight += types[k].weight * types[k].copies;
         breakProfit += types[k].profit * types[k].copies;
         room -= Wide(types[k].weight) * types[k].copies;
      }
   }

   // The next block after the sorted ranks on the right: the most efficient of the rest, sorted.
   void sortRight() {
      const auto begin = types.begin() + static_cast<std::ptrdiff_t>(rightSorted);
      const std::size_t end = std::min(types.size(), rightSorted + block(rightSorted - breakType));
      const auto stop = types.begin() + static_cast<std::ptrdiff_t>(end);
      std::nth_element(begin, stop - 1, types.end(), moreEfficient);
      std::sort(begin, stop, moreEfficient);
      rightSorted = end;
   }
   // The next block before the sorted ranks on the left: the least efficient of the rest.
   void sortLeft() {
      const std::size_t from = leftSorted - std::min(leftSorted, block(breakType - leftSorted));
      const auto begin = types.begin() + static_cast<std::ptrdiff_t>(from);
      const auto stop = types.begin() + static_cast<std::ptrdiff_t>(leftSorted);
      std::nth_element(types.begin(), begin, stop, moreEfficient);
      std::sort(begin, stop, moreEfficient);
      leftSorted = from;
   }
   // Blocks double with the ranks sorted already: O(n) passes in all while the core stays small.
   static std::size_t block(std::size_t sorted) { return std::max<std::size_t>(32, sorted); }

   std::vector<Type> types;
   Weight capacity;
   std::size_t rightSorted = 0;  // ranks breakType .. rightSorted - 1 are sorted
   std::size_t leftSorted = 0;   // and ranks leftSorted .. breakType - 1
};

Profit dantzigOf(Ranking& ranks, Weight capacity) {
   const std::size_t k = ranks.breakType;
   if (k == ranks.size()) return ranks.breakProfit;
   return boundAt(ranks.breakProfit, capacity - ranks.breakWeight, ranks.at(k));
}

Profit martelloTothOf(Ranking& ranks, Weight capacity) {
   const std::size_t k = ranks.breakType;
   if (k == ranks.size()) return ranks.breakProfit;
   const Type& t = ranks.at(k);
   const Count fit = (capacity - ranks.breakWeight) / t.weight;  // below t.copies
   const Weight left = capacity - ranks.breakWeight - fit * t.weight;
   const Profit taken = ranks.breakProfit + fit * t.profit;
   Profit best = k + 1 < ranks.size() ? boundAt(taken, left, ranks.at(k + 1)) : taken;
   if (k > 0) best = std::max(best, boundAt(taken + t.profit, left - t.weight, ranks.at(k - 1)));
   return best;
}

// cardinalityBound()'s; `stop` (may be empty), asked between two multipliers, ends the search
// with the least bound seen.
Profit cardinalityOf(const std::vector<Type>& types, Weight capacity,
                     const std::function<bool()>& stop);

// The best exchange of one copy for one of another type within the room `counts` (a choice of
// `types`, by instance type) leaves: the profit it gains (0 when none gains), and it is applied to
// `counts`. O(n log n): the types with a copy taken sorted by weight, with the least profit among
// those of at least each weight.
Profit exchangeOne(const std::vector<Type>& types, std::vector<Count>& counts, Weight room,
                   Weight& weight) {
   std::vector<const Type*> out;
   for (const Type& t : types) {
      if (counts[t.original] > 0) out.push_back(&t);
   }
   std::sort(out.begin(), out.end(),
             [](const Type* a, const Type* b) { return a->weight < b->weight; });
   std::vector<const Type*> cheapest(out.size());  // least profit of out[i..]
   for (std::size_t i = out.size(); i-- > 0;) {
      cheapest[i] =
          i + 1 < out.size() && cheapest[i + 1]->profit < out[i]->profit ? cheapest[i + 1] : out[i];
   }
   Profit gain = 0;
   const Type *give = nullptr, *take = nullptr;
   for (const Type& t : types) {
      if (counts[t.original] >= t.copies) continue;
      const auto at = std::lower_bound(out.begin(), out.end(), t.weight - room,
                                       [](const Type* a, Weight w) { return a->weight < w; });
      if (at == out.end()) continue;
      const Type* o = cheapest[static_cast<std::size_t>(at - out.begin())];
      if (t.profit - o->profit > gain) {
         gain = t.profit - o->profit;
         give = o;
         take = &t;
      }
   }
   if (gain > 0) {
      --counts[give->original];
      ++counts[take->original];
      weight += take->weight - give->weight;
   }
   return gain;
}

// One state: a choice that differs from the break solution on the core, and the last entry of
// its trail (none for the break solution itself).
constexpr std::uint32_t noStep = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t maxTrail = noStep / 2;  // a merge records at most twice the states
struct State {
   Weight weight;
   Profit profit;
   std::uint32_t step;
};

// A change of the count of one ranked type, and the step before it.
struct Step {
   std::uint32_t before;
   std::uint32_t type;
   Count change;
};

class CoreSearch {
public:
   // `greedy` (by instance type, of weight `greedyWeight`) is the choice of profit `known`.
   CoreSearch(const BoundedForm& form, Ranking& ranks, const ExactOptions& options, Profit known,
              Profit ceiling, std::vector<Count> greedy, Weight greedyWeight)
       : ceiling(ceiling),
         best(known),
         form(&form),
         ranks(ranks),
         capacity(form.capacity),
         options(options),
         first(ranks.breakType),
         last(ranks.breakType) {
      states.push_back({ranks.breakWeight, ranks.breakProfit, noStep});
      explicitCounts = std::move(greedy);
      explicitWeight = greedyWeight;
      greedyProfit = known;
   }

   // Grows the core, alternately after and before it, until no state is left, every type is in
   // it, or the run must stop; false when stopped (`end` says why).
   bool run() {
      improveNearBreak();
      bool addition = true;  // the break type is added first
      while (!states.empty() && best < ceiling) {
         const bool canAdd = last < ranks.size();
         const bool canRemove = first > 0;
         if (!canAdd && !canRemove) break;
         addition = canAdd && (addition || !canRemove);
         if (!enter(addition ? last : first - 1, addition)) return false;
         if (addition) {
            ++last;
         } else {
            --first;
         }
         addition = !addition;
      }
      return true;
   }

   ExactEnd end = ExactEnd::Proved;
   std::uint64_t work = 0;
   Profit ceiling;  // no choice has more profit: the best known reaching it ends the search
   Profit best;     // the best profit known: at first the caller's, then raised by states that fit
   std::uint32_t bestStep = noStep;
   bool improved = false;     // the best is a state's, or the explicit choice bettered
   bool explicitBest = true;  // the best is the explicit choice

   // The largest bound of a state left (the best known profit when none is).
   Profit openBound() {
      Profit top = best;
      for (const State& s : states) top = std::max(top, boundOf(s, last, first));
      return top;
   }

   // The counts of the best state found, by instance type: the break solution's, changed by its
   // trail (whose ranks are sorted, and so in place).
   std::vector<Count> countsOfBest(const Ranking& ranks) const {
      if (explicitBest) return explicitCounts;
      const std::vector<Type>& types = ranks.unranked();
      std::vector<Count> counts(form->baseCounts.size(), 0);
      for (std::size_t k = 0; k < ranks.breakType; ++k) counts[types[k].original] = types[k].copies;
      for (std::uint32_t at = bestStep; at != noStep; at = trail[at].before)
         counts[types[trail[at].type].original] += trail[at].change;
      return counts;
   }

   std::size_t coreSize() const { return last - first; }

private:
   // Where the search grows long: exchanges of one copy for another on the greedy choice and on
   // the best one, which for strongly correlated types often fill the capacity with the most
   // copies (the greedy choice has them): the cardinality bound then proves it at once.
   void improveExplicitChoice() {
      std::vector<Count> counts = explicitCounts;
      Weight weight = explicitWeight;
      Profit profit = greedyProfit;
      exchangeFrom(ranks.unranked(), counts, weight, profit);
      if (!explicitBest) {
         std::vector<Count> fromBest = countsOfBest(ranks);
         Weight bestWeight = 0;
         for (const Type& t : ranks.unranked()) bestWeight += t.weight * fromBest[t.original];
         Profit bestProfit = best;
         exchangeFrom(ranks.unranked(), fromBest, bestWeight, bestProfit);
         if (bestProfit > profit) {
            counts = std::move(fromBest);
            weight = bestWeight;
            profit = bestProfit;
         }
      }
      if (profit <= best) return;
      best = profit;
      explicitCounts = std::move(counts);
      explicitWeight = weight;
      explicitBest = true;
      improved = true;
   }

   // Once, where the search grows long: the best known raised by exchanges, the ceiling lowered to
   // the cardinality bound.
   void raiseBestLowerCeiling() {
      cardinalityTried = true;
      improveExplicitChoice();
      if (best < ceiling) {
         ceiling =
             std::min(ceiling, cardinalityOf(ranks.unranked(), capacity, options.stopRequested));
      }
   }

   // Up to four exchanges among `types`, each the best, on `counts` of that weight and profit.
   void exchangeFrom(const std::vector<Type>& types, std::vector<Count>& counts, Weight& weight,
                     Profit& profit) const {
      for (int round = 0; round < 4; ++round) {
         const Profit gain = exchangeOne(types, counts, capacity - weight, weight);
         if (gain == 0) return;
         profit += gain;
      }
   }

   // Before the search: the greedy choice improved by exchanges among the types ranked within
   // 32 of the break type, at the cost of a merge or two (a better start prunes more: uncorrelated
   // 10^4 types, seeds 1 and 4, 113470 -> 68622 and 123306 -> 1618 states merged).
   void improveNearBreak() {
      const std::size_t from = ranks.breakType > 32 ? ranks.breakType - 32 : 0;
      const std::size_t to = std::min(ranks.size(), ranks.breakType + 33);
      std::vector<Type> near;
      for (std::size_t k = from; k < to; ++k) near.push_back(ranks.at(k));
      Profit profit = best;
      exchangeFrom(near, explicitCounts, explicitWeight, profit);
      if (profit > best) {
         best = greedyProfit = profit;
         improved = true;
      }
   }

   // The bound of state `s` when the types from rank `addable` on may still be added and those
   // before rank `removable` given back (ranks past either end: none).
   Profit boundOf(const State& s, std::size_t addable, std::size_t removable) {
      const Wide room = Wide(capacity) - s.weight;
      if (room >= 0)
         return addable < ranks.size() ? boundAt(s.profit, room, ranks.at(addable)) : s.profit;
      if (removable == 0) return std::numeric_limits<Profit>::min();  // can never fit
      return boundAt(s.profit, room, ranks.at(removable - 1));
   }

   // What a side of the core still offers a state: up to `left` copies of type `now` (when
   // given), then any of types at most as efficient as `then` (adding) or at least (giving back).
   struct Side {
      const Type* now = nullptr;
      Count left = 0;
      const Type* then = nullptr;
   };

   // Whether the bound of state `s` beats `beat`: a state within the capacity fills its room from
   // the addition side, one over it sheds its excess to the removal side, each at the
   // efficiencies that side offers; the test of every state merged, without a division.
   static bool boundBeats(const State& s, Weight capacity, const Side& add, const Side& remove,
                          Profit beat) {
      const Wide room = Wide(capacity) - s.weight;
      const Side& side = room >= 0 ? add : remove;
      Wide profit = s.profit, rest = room;
      if (side.now && side.left > 0) {
         const Wide most = Wide(side.now->weight) * side.left;
         if ((room >= 0 ? room : -room) <= most) {
            return boundAbove(s.profit, room, *side.now, beat);
         }
         const Wide sign = room >= 0 ? 1 : -1;
         profit += sign * side.now->profit * side.left;
         rest -= sign * most;
      }
      if (side.then) return boundAbove(static_cast<Profit>(profit), rest, *side.then, beat);
      return room >= 0 && profit > beat;
   }

   // Adds (or, when `addition` is false, gives back) any count of the copies of ranked type `k`
   // to every state, in parts of 1, 2, 4, ... copies.
   bool enter(std::size_t k, bool addition) {
      Count left = ranks.at(k).copies;
      for (Count part = 1; left > 0; part *= 2) {
         const Count copies = std::min(part, left);
         left -= copies;
         // The copies of `k` still to come, then the next type, bound the side it enters from.
         const Side entering{&ranks.at(k), left,
                             addition ? (k + 1 < ranks.size() ? &ranks.at(k + 1) : nullptr)
                                      : (k > 0 ? &ranks.at(k - 1) : nullptr)};
         const Side other{nullptr, 0,
                          addition ? (first > 0 ? &ranks.at(first - 1) : nullptr)
                                   : (last < ranks.size() ? &ranks.at(last) : nullptr)};
         merge(static_cast<std::uint32_t>(k), addition ? copies : -copies,
               addition ? entering : other, addition ? other : entering);
         if (!cardinalityTried && work >= options.cardinalityWork) raiseBestLowerCeiling();
         if (states.empty() || best >= ceiling) return true;  // settled: no stop to report
         if (options.stopRequested && options.stopRequested()) return stop(ExactEnd::Stopped);
         if (options.maxWork > 0 && work >= options.maxWork) return stop(ExactEnd::Stopped);
         if ((options.maxBytes > 0 && bytes() > options.maxBytes) || trail.size() >= maxTrail)
            return stop(ExactEnd::Memory);
      }
      return true;
   }

   bool stop(ExactEnd why) {
      end = why;
      return false;
   }

   std::size_t bytes() const {
      return trail.capacity() * sizeof(Step) +
             (states.capacity() + next.capacity()) * sizeof(State);
   }

   // The states, and each changed by `change` copies of type `k`, merged by weight; a state is
   // kept when its profit rises over the one before and its bound beats the best known profit.
   void merge(std::uint32_t k, Count change, const Side& add, const Side& remove) {
      const Weight dw = ranks.at(k).weight * change;
      const Profit dp = ranks.at(k).profit * change;
      next.clear();
      next.reserve(2 * states.size());
      Profit top = std::numeric_limits<Profit>::min();  // profit of the last state kept
      std::size_t i = 0, j = 0;
      const std::size_t n = states.size();
      // One candidate a pass, in scalars: a call that took the state by value went through the
      // stack and stalled on it (two thirds of an uncorrelated run).
      while (i < n || j < n) {
         const bool changed = j < n && (i == n || states[j].weight + dw < states[i].weight ||
                                        (states[j].weight + dw == states[i].weight &&
                                         states[j].profit + dp > states[i].profit));
         State s = changed ? states[j++] : states[i++];
         if (changed) {
            s.weight += dw;
            s.profit += dp;
         }
         if (s.profit <= top) continue;  // dominated by the state before (less weight, more profit)
         top = s.profit;
         const bool better = s.weight <= capacity && s.profit > best;
         const bool open = boundBeats(s, capacity, add, remove, better ? s.profit : best);
         if (!better && !open) continue;
         if (changed) s.step = record(s.step, k, change);
         if (better) {
            best = s.profit;
            bestStep = s.step;
            improved = true;
            explicitBest = false;
         }
         if (open) next.push_back(s);
      }
      work += 2 * n;
      states.swap(next);
   }

   std::uint32_t record(std::uint32_t before, std::uint32_t k, Count change) {
      trail.push_back({before, k, change});
      return static_cast<std::uint32_t>(trail.size() - 1);
   }

   const BoundedForm* form;
   Ranking& ranks;
   const Weight capacity;
   bool cardinalityTried = false;
   const ExactOptions& options;
   std::size_t first, last;  // the core: ranks first..last - 1
   std::vector<State> states, next;
   std::vector<Step> trail;
   std::vector<Count> explicitCounts;  // a choice by instance type (the greedy one at first)
   Weight explicitWeight = 0;
   Profit greedyProfit = 0;  // of explicitCounts until a state beats it
};

}  // namespace

std::optional<Profit> dantzigBound(const BoundedInstance& instance) {
   const BoundedForm form(instance);
   if (!form.feasible()) return std::nullopt;
   Ranking ranks(form);
   return form.baseProfit + dantzigOf(ranks, form.capacity);
}

std::optional<Profit> martelloTothBound(const BoundedInstance& instance) {
   const BoundedForm form(instance);
   if (!form.feasible()) return std::nullopt;
   Ranking ranks(form);
   return form.baseProfit + martelloTothOf(ranks, form.capacity);
}

namespace {

// The relaxation's bound, floored, with every weight raised by `s` and the capacity by s * k.
Wide surrogateBound(const std::vector<Type>& types, Weight capacity, Wide s, Count k,
                    std::vector<std::size_t>& order) {
   std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return Wide(types[a].profit) * (types[b].weight + s) >
             Wide(types[b].profit) * (types[a].weight + s);
   });
   Wide room = Wide(capacity) + s * k, profit = 0;
   for (std::size_t j : order) {
      const Wide w = types[j].weight + s;
      const Wide all = w * types[j].copies;
      if (all > room) return profit + floorDiv(room * types[j].profit, w);
      room -= all;
      profit += Wide(types[j].profit) * types[j].copies;
   }
   return profit;
}

Profit cardinalityOf(const std::vector<Type>& types, Weight capacity,
                     const std::function<bool()>& stop) {
   std::vector<std::size_t> order(types.size());
   for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
   // The most copies that fit: the lightest first.
   std::sort(order.begin(), order.end(),
             [&](std::size_t a, std::size_t b) { return types[a].weight < types[b].weight; });
   Count k = 0;
   Weight room = capacity;
   Profit top = 1;
   for (std::size_t j : order) {
      const Count take = std::min(types[j].copies, room / types[j].weight);
      k += take;
      room -= take * types[j].weight;
      top = std::max(top, types[j].profit);
   }
   // The bound is taken as unimodal in s: a ternary search over 0 .. 2 * max profit, every
   // point of which gives a valid bound.
   const auto at = [&](Wide s) { return surrogateBound(types, capacity, s, k, order); };
   Wide lo = 0, hi = 2 * Wide(top), best = at(0);
   while (hi - lo > 2) {
      if (stop && stop()) return static_cast<Profit>(best);
      const Wide a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
      const Wide boundA = at(a), boundB = at(b);
      best = std::min({best, boundA, boundB});
      (boundA <= boundB ? hi : lo) = boundA <= boundB ? b : a;
   }
   for (Wide s = lo; s <= hi; ++s) best = std::min(best, at(s));
   return static_cast<Profit>(best);
}

}  // namespace

Profit cardinalityBound(const BoundedForm& form) {
   return cardinalityOf(form.types, form.capacity, {});
}

std::vector<std::size_t> coreTypes(const BoundedForm& form, std::size_t radius) {
   // Ranked only around the break type, as the exact solver ranks: a full sort took 0.2 s at
   // 10^6 types, past short budgets. Each type is named by its index in the form.
   std::vector<Type> types = form.types;
   for (std::size_t k = 0; k < types.size(); ++k) types[k].original = k;
   Ranking ranks(std::move(types), form.capacity);
   const std::size_t from = ranks.breakType > radius ? ranks.breakType - radius : 0;
   const std::size_t to = std::min(ranks.size(), ranks.breakType + radius + 1);
   std::vector<std::size_t> core;
   for (std::size_t k = from; k < to; ++k) core.push_back(ranks.at(k).original);
   return core;
}

ExactOutcome solveExactly(const BoundedInstance& instance, const ExactOptions& options) {
   ExactOutcome outcome;
   BoundedForm form(instance);
   if (!form.feasible()) return outcome;
   Ranking ranks(std::move(form.types), form.capacity);
   // The break solution, then the greedy one: the copies of the break type that fit, then those
   // of the other types after it (in rank order as far as they are ranked), by instance type.
   std::vector<Count> greedy(instance.size(), 0);
   if (ranks.breakType + 1 < ranks.size()) ranks.at(ranks.breakType + 1);  // the first block
   const std::vector<Type>& types = ranks.unranked();
   for (std::size_t k = 0; k < ranks.breakType; ++k) greedy[types[k].original] = types[k].copies;
   Weight room = form.capacity - ranks.breakWeight;
   Profit known = ranks.breakProfit;
   for (std::size_t k = ranks.breakType; k < types.size(); ++k) {
      const Count take = std::min(types[k].copies, room / types[k].weight);
      greedy[types[k].original] = take;
      room -= take * types[k].weight;
      known += take * types[k].profit;
   }
   Profit bound = martelloTothOf(ranks, form.capacity);
   std::vector<Count> chosen = std::move(greedy);
   outcome.end = ExactEnd::Proved;
   if (known < bound) {
      CoreSearch search(form, ranks, options, known, bound, chosen, form.capacity - room);
      const bool settled = search.run();
      outcome.work = search.work;
      outcome.coreSize = search.coreSize();
      if (search.improved) chosen = search.countsOfBest(ranks);
      known = search.best;
      if (settled) {
         bound = known;
      } else {
         outcome.end = search.end;
         bound = std::min({bound, search.ceiling, search.openBound()});
      }
   } else {
      bound = known;
   }
   // Back from the instance's types (the standard form's counts) to its counts.
   outcome.counts = form.baseCounts;
   for (const Type& t : ranks.unranked())
      outcome.counts[t.original] += t.givenBack ? -chosen[t.original] : chosen[t.original];
   const Totals totals = totalsOf(instance, outcome.counts);
   outcome.profit = totals.profit;
   outcome.weight = totals.weight;
   assert(outcome.profit == form.baseProfit + known);
   outcome.bound = form.baseProfit + bound;
   return outcome;
}

}  // namespace knapsack::bounded
