// SPDX-License-Identifier: MIT
// The bound-and-bound search of the multiple knapsack, its bounds and its subset sums.
#include "Knapsack/Multiple/MultipleExact.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "Knapsack/Wide.hpp"
#include "Knapsack/ZeroOne/Exact/Minknap.hpp"

namespace knapsack::multiple {

namespace {

// An item the search may pack: profit and weight both positive, and it fits some knapsack.
struct Item {
   Profit profit;
   Weight weight;
   std::uint32_t original;
};

// Items by decreasing ratio of profit to weight, compared in 128 bits; the heavier first of
// equal ratios.
bool moreEfficient(const Item& a, const Item& b) {
   const Wide left = Wide{a.profit} * b.weight;
   const Wide right = Wide{b.profit} * a.weight;
   return left != right ? left > right : a.weight > b.weight;
}

// The budget of one solve, shared by its 0/1 and subset-sum calls.
class Budget {
public:
   explicit Budget(const MultipleExactOptions& options)
       : options(options),
         maxStates(std::max<std::size_t>(
             4096, (options.maxBytes > 0 ? options.maxBytes
                                         : Minknap::defaultMaxStates * Minknap::bytesPerState) /
                       Minknap::bytesPerState)) {}

   bool over() const {
      return (options.maxWork > 0 && work >= options.maxWork) ||
             (options.stopRequested && options.stopRequested());
   }
   ExactControl control() const {
      ExactControl control;
      control.stop = [this] { return options.stopRequested && options.stopRequested(); };
      if (options.maxWork > 0)
         control.workLimit = work < options.maxWork ? options.maxWork - work : 1;
      return control;
   }
   // Runs the 0/1 solver on `instance` within the budget; false when it was not set up.
   bool run(Minknap& solver) {
      solver.run(control());
      work += solver.work();
      if (solver.status() == ExactStatus::MemoryLimit) memoryLimit = true;
      return solver.setUp();
   }

   const MultipleExactOptions& options;
   std::size_t maxStates;
   std::uint64_t work = 0;
   bool memoryLimit = false;
};

// A selection of items (positions in the search's list) with its totals.
struct Selection {
   std::vector<std::uint32_t> chosen;
   Profit profit = 0;
   Weight weight = 0;
   Weight most = 0;  // of a subset sum: no subset that fits is heavier (its weight when proved)
};

// The heaviest subset of `pool` that fits `capacity`: all of it when it fits, a table of bits
// for small ones (each row the loads reachable with the items so far), else the 0/1 solver with
// profits equal to the weights (within the budget: a heavy selection that fits, not always the
// heaviest, when it stops).
Selection subsetSum(const std::vector<Item>& items, const std::vector<std::uint32_t>& pool,
                    Weight capacity, Budget& budget) {
   Selection all;
   std::vector<std::uint32_t> fitting;
   for (std::uint32_t j : pool) {
      if (items[j].weight > capacity) continue;
      fitting.push_back(j);
      all.weight += items[j].weight;  // at most the instance's total weight
      all.profit += items[j].profit;
   }
   if (all.weight <= capacity) {
      all.chosen = std::move(fitting);
      all.most = all.weight;
      return all;
   }
   Selection best;
   const auto k = fitting.size();
   const auto width = static_cast<std::size_t>(capacity) / 64 + 1;
   budget.work += k;
   if (Wide{k} * width <= (Wide{1} << 18)) {  // 2 MiB of rows
      // rows[r] holds the loads reachable with the first r items; row k decides.
      std::vector<std::uint64_t> rows((k + 1) * width, 0);
      rows[0] = 1;
      for (std::size_t r = 0; r < k; ++r) {
         const std::uint64_t* from = &rows[r * width];
         std::uint64_t* to = &rows[(r + 1) * width];
         const auto shift = static_cast<std::size_t>(items[fitting[r]].weight);
         const std::size_t words = shift / 64, bits = shift % 64;
         for (std::size_t x = 0; x < width; ++x) {
            std::uint64_t moved = 0;
            if (x >= words) {
               moved = from[x - words] << bits;
               if (bits && x > words) moved |= from[x - words - 1] >> (64 - bits);
            }
            to[x] = from[x] | moved;
         }
      }
      const auto reachable = [&](std::size_t r, std::size_t load) {
         return (rows[r * width + load / 64] >> (load % 64)) & 1u;
      };
      std::size_t load = static_cast<std::size_t>(capacity);
      while (!reachable(k, load)) --load;
      for (std::size_t r = k; r-- > 0;) {
         if (reachable(r, load)) continue;  // reachable without item r
         const std::uint32_t j = fitting[r];
         best.chosen.push_back(j);
         best.profit += items[j].profit;
         best.weight += items[j].weight;
         load -= static_cast<std::size_t>(items[j].weight);
      }
      best.most = best.weight;
      return best;
   }
   std::vector<Profit> weights(k);
   for (std::size_t r = 0; r < k; ++r) weights[r] = items[fitting[r]].weight;
   const Instance sum(weights, weights, capacity);
   Minknap solver(sum, budget.maxStates);
   best.most = capacity;
   if (budget.run(solver)) {
      best.most = std::min(capacity, solver.upperBound());
      const std::vector<bool> x = solver.ownSelection(budget.control());
      const Totals totals = totalsOf(sum, x);
      if (totals.weight <= capacity) {
         for (std::size_t r = 0; r < k; ++r) {
            if (!x[r]) continue;
            best.chosen.push_back(fitting[r]);
            best.profit += items[fitting[r]].profit;
         }
         best.weight = totals.weight;
         return best;
      }
   }
   // Heaviest first, where the solver gave nothing that fits.
   std::sort(fitting.begin(), fitting.end(),
             [&](std::uint32_t a, std::uint32_t b) { return items[a].weight > items[b].weight; });
   for (std::uint32_t j : fitting) {
      if (items[j].weight > capacity - best.weight) continue;
      best.chosen.push_back(j);
      best.profit += items[j].profit;
      best.weight += items[j].weight;
   }
   return best;
}

// The linear relaxation's floor over `pool` (in the items' order) with capacity `capacity`.
Profit dantzigFloor(const std::vector<Item>& items, const std::vector<std::uint32_t>& pool,
                    Wide capacity) {
   Profit total = 0;
   for (std::uint32_t j : pool) {
      if (items[j].weight <= capacity) {
         capacity -= items[j].weight;
         total += items[j].profit;
      } else {
         return clampToInt64(total + Wide{items[j].profit} * capacity / items[j].weight);
      }
   }
   return total;
}

// The surrogate relaxation over `pool` with capacity `capacity`: its bound and the selection
// of the 0/1 solver (empty when it had none).
struct Surrogate {
   Profit bound = 0;
   Selection selection;
};

Surrogate surrogateOf(const std::vector<Item>& items, const std::vector<std::uint32_t>& pool,
                      Wide capacity, Budget& budget) {
   Surrogate result;
   Wide weight = 0;
   for (std::uint32_t j : pool) weight += items[j].weight;
   if (weight <= capacity) {
      for (std::uint32_t j : pool) {
         result.selection.chosen.push_back(j);
         result.selection.profit += items[j].profit;
         result.selection.weight += items[j].weight;
      }
      result.bound = result.selection.profit;
      return result;
   }
   // The pool weighs more than the capacity, which is then within 64 bits.
   const auto cap = static_cast<Weight>(capacity);
   // Profits equal to the weights (the subset-sum class): a subset sum, a table of bits where
   // it is small (the 0/1 solver's states grow as 2^n there: 93% of the time at 40 items).
   if (std::all_of(pool.begin(), pool.end(),
                   [&](std::uint32_t j) { return items[j].profit == items[j].weight; })) {
      result.selection = subsetSum(items, pool, cap, budget);
      result.bound = result.selection.most;
      return result;
   }
   result.bound = dantzigFloor(items, pool, capacity);
   std::vector<Profit> profits(pool.size());
   std::vector<Weight> weights(pool.size());
   for (std::size_t r = 0; r < pool.size(); ++r) {
      profits[r] = items[pool[r]].profit;
      weights[r] = items[pool[r]].weight;
   }
   const Instance relaxed(std::move(profits), std::move(weights), cap);
   Minknap solver(relaxed, budget.maxStates);
   budget.work += pool.size();
   if (!budget.run(solver)) return result;
   result.bound = std::min(result.bound, solver.upperBound());
   const std::vector<bool> x = solver.ownSelection(budget.control());
   const Totals totals = totalsOf(relaxed, x);
   if (totals.weight > cap) return result;
   for (std::size_t r = 0; r < pool.size(); ++r) {
      if (x[r]) result.selection.chosen.push_back(pool[r]);
   }
   result.selection.profit = totals.profit;
   result.selection.weight = totals.weight;
   return result;
}

// The working instance: the items that can be packed by efficiency, the knapsacks by
// increasing capacity, each capacity tightened to the heaviest load the weights make in it.
// Items of weight 0 and positive profit go into the largest knapsack at once (`base`).
struct Working {
   Working(const MultipleInstance& instance, Budget& budget) {
      const std::size_t m = instance.knapsacks();
      knapsackOf.resize(m);
      std::iota(knapsackOf.begin(), knapsackOf.end(), std::size_t{0});
      std::stable_sort(knapsackOf.begin(), knapsackOf.end(), [&](std::size_t a, std::size_t b) {
         return instance.capacity(a) < instance.capacity(b);
      });
      const Weight largest = instance.capacity(knapsackOf.back());
      base.assign(instance.size(), unpacked);
      for (std::size_t i = 0; i < instance.size(); ++i) {
         if (instance.profit(i) <= 0 || instance.weight(i) > largest) continue;
         if (instance.weight(i) == 0) {
            base[i] = static_cast<std::int64_t>(knapsackOf.back());
            baseProfit += instance.profit(i);
            continue;
         }
         items.push_back({instance.profit(i), instance.weight(i), static_cast<std::uint32_t>(i)});
      }
      std::stable_sort(items.begin(), items.end(), moreEfficient);
      std::vector<std::uint32_t> everything(items.size());
      std::iota(everything.begin(), everything.end(), std::uint32_t{0});
      for (std::size_t k = 0; k < m; ++k) {
         const Weight c = instance.capacity(knapsackOf[k]);
         // The same capacity as the last: the same tightening.
         if (k > 0 && c == instance.capacity(knapsackOf[k - 1])) {
            capacities.push_back(capacities.back());
            continue;
         }
         // No load in the knapsack passes the heaviest subset sum that fits it.
         capacities.push_back(budget.over() ? c : subsetSum(items, everything, c, budget).most);
      }
   }

   // The assignment of `status` (a knapsack per item, in positions) in the original terms.
   Assignment assignmentOf(const std::vector<std::int32_t>& status) const {
      Assignment assignment = base;
      for (std::size_t j = 0; j < items.size(); ++j) {
         if (status[j] >= 0) {
            assignment[items[j].original] =
                static_cast<std::int64_t>(knapsackOf[static_cast<std::size_t>(status[j])]);
         }
      }
      return assignment;
   }

   std::vector<Item> items;
   std::vector<std::size_t> knapsackOf;  // original index of each knapsack in order
   std::vector<Weight> capacities;       // tightened, in order
   Assignment base;
   Profit baseProfit = 0;
};

constexpr std::int32_t freeItem = -1;
constexpr std::int32_t keptOut = -2;  // kept out of the open knapsack (free for the later ones)

// The depth-first search. The knapsacks are filled one at a time, in order: the open one,
// `open`, takes an item or keeps it out (then only the later ones may), and is closed when no
// free item fits what is left of it. Each node is bounded by the linear relaxation, then by the
// surrogate relaxation of the free items over the room left, and gives a lower bound by
// splitting the surrogate's selection; the search goes down the lower bound's choices.
class Search {
public:
   Search(const Working& work, Budget& budget)
       : work(work),
         budget(budget),
         m(work.capacities.size()),
         room(work.capacities),
         status(work.items.size(), freeItem),
         keptAt(m),
         hint(work.items.size(), freeItem) {
      bestStatus.assign(work.items.size(), freeItem);
   }

   // Takes an assignment known to fit (of the working items) as the best so far.
   void offer(Profit profit, const std::vector<std::int32_t>& assigned) {
      if (profit <= best) return;
      best = profit;
      bestStatus = assigned;
   }

   // Runs until every node is settled (true) or the budget ends (false).
   bool run() {
      std::vector<Decision> path;
      while (true) {
         if (budget.over()) return false;
         ++nodes;
         std::optional<std::uint32_t> item;
         if (explore(item)) {
            if (item) {
               put(*item, open);
               path.push_back({Decision::Put, *item});
            } else {
               close();
               path.push_back({Decision::Close, 0});
            }
            continue;
         }
         // Back to the last item put: keep it out instead.
         bool resumed = false;
         while (!path.empty() && !resumed) {
            Decision& last = path.back();
            if (last.kind == Decision::Put) {
               take(last.item);
               keepOut(last.item);
               last.kind = Decision::Out;
               resumed = true;
            } else if (last.kind == Decision::Out) {
               letIn(last.item);
               path.pop_back();
            } else {
               reopen();
               path.pop_back();
            }
         }
         if (!resumed) return true;
      }
   }

   Profit best = -1;
   std::vector<std::int32_t> bestStatus;
   std::uint64_t nodes = 0;
   Profit rootBound = 0;  // set by the first node
   bool atRoot = true;

private:
   struct Decision {
      enum Kind : std::uint8_t { Put, Out, Close } kind;
      std::uint32_t item;
   };

   void put(std::uint32_t j, std::size_t k) {
      status[j] = static_cast<std::int32_t>(k);
      room[k] -= work.items[j].weight;
      packed += work.items[j].profit;
   }
   void take(std::uint32_t j) {
      const auto k = static_cast<std::size_t>(status[j]);
      room[k] += work.items[j].weight;
      packed -= work.items[j].profit;
      status[j] = freeItem;
   }
   void keepOut(std::uint32_t j) {
      status[j] = keptOut;
      keptAt[open].push_back(j);
   }
   void letIn(std::uint32_t j) {
      status[j] = freeItem;
      keptAt[open].pop_back();
   }
   void close() {
      for (std::uint32_t j : keptAt[open]) status[j] = freeItem;
      ++open;
   }
   void reopen() {
      --open;
      for (std::uint32_t j : keptAt[open]) status[j] = keptOut;
   }

   // Bounds the node and offers its lower bound; true when it must be branched, with the item
   // to put into the open knapsack next (none: close it).
   bool explore(std::optional<std::uint32_t>& item) {
      if (open == m) {
         offer(packed, status);
         return false;
      }
      Weight laterRoom = 0;  // the most room in a later knapsack
      Wide total = room[open];
      for (std::size_t k = open + 1; k < m; ++k) {
         laterRoom = std::max(laterRoom, room[k]);
         total += room[k];
      }
      const Weight anyRoom = std::max(laterRoom, room[open]);
      pool.clear();
      for (std::uint32_t j = 0; j < status.size(); ++j) {
         const Weight w = work.items[j].weight;
         if ((status[j] == freeItem && w <= anyRoom) || (status[j] == keptOut && w <= laterRoom))
            pool.push_back(j);
      }
      budget.work += status.size();
      if (pool.empty()) {
         offer(packed, status);
         return false;
      }
      if (!atRoot && packed + dantzigFloor(work.items, pool, total) <= best) return false;
      if (!atRoot && pool.size() <= tightenedPool) total = tightenedRoom();
      const Surrogate surrogate = surrogateOf(work.items, pool, total, budget);
      const Profit upper = packed + surrogate.bound;
      if (atRoot) rootBound = upper;
      atRoot = false;
      if (upper <= best) return false;
      Profit lower = split(surrogate.selection.chosen);
      // Few items: also each knapsack's heaviest fill from all the free items, where the
      // surrogate's selection does not split (its items may not share out among the knapsacks
      // while other items would fill them); the better of the two leads.
      if (lower < upper && pool.size() <= tightenedPool) {
         std::vector<std::int32_t> first(pool.size());
         for (std::size_t r = 0; r < pool.size(); ++r) first[r] = hint[pool[r]];
         const Profit filled = split(pool);
         if (filled > lower) {
            lower = filled;
         } else {
            for (std::size_t r = 0; r < pool.size(); ++r) hint[pool[r]] = first[r];
         }
      }
      if (lower > best) {
         std::vector<std::int32_t> assigned = status;
         for (std::uint32_t j : pool) {
            if (hint[j] >= 0) assigned[j] = hint[j];
         }
         offer(lower, assigned);
      }
      if (upper <= best) return false;
      for (std::uint32_t j : pool) {
         if (status[j] == freeItem && hint[j] == static_cast<std::int32_t>(open)) {
            item = j;
            return true;
         }
      }
      for (std::uint32_t j : pool) {
         if (status[j] == freeItem && work.items[j].weight <= room[open]) {
            item = j;
            return true;
         }
      }
      return !dominated();  // nothing fits the open knapsack: close it
   }

   // Whether the open knapsack, about to be closed, holds what another assignment betters
   // (bin completion's dominance): an item kept out of it fits what is left, or replaces a
   // lighter item of no more profit in it. Moving it in (and the replaced item to where it
   // was) packs as much profit with a heavier knapsack, and the branch that put it there holds
   // that assignment: among the optimal assignments, the one whose loads are the largest in
   // the knapsacks' order is never cut here. The pairs are tried where they are few.
   bool dominated() const {
      const std::vector<std::uint32_t>& kept = keptAt[open];
      for (std::uint32_t j : kept) {
         if (work.items[j].weight <= room[open]) return true;
      }
      if (kept.empty() || kept.size() > 64) return false;
      const auto here = static_cast<std::int32_t>(open);
      for (std::uint32_t s = 0; s < status.size(); ++s) {
         if (status[s] != here) continue;
         const Item& in = work.items[s];
         for (std::uint32_t j : kept) {
            const Item& out = work.items[j];
            if (out.weight > in.weight && out.profit >= in.profit &&
                out.weight - in.weight <= room[open])
               return true;
         }
      }
      return false;
   }

   // The pools up to this size have each knapsack's room tightened, and a second lower bound,
   // at every node: m subset sums each, cheap where items are few a knapsack (the hard cases,
   // 20 to 60 items), where they are what proves; the large instances close at the root, whose
   // capacities are tightened over every item.
   static constexpr std::size_t tightenedPool = 256;

   // The room of the open knapsack and the later ones, each tightened to the heaviest load the
   // node's free items make in it (those kept out of the open one only in the later ones).
   Wide tightenedRoom() {
      Wide total = 0;
      std::vector<std::uint32_t> candidates;
      for (std::size_t k = open; k < m; ++k) {
         candidates.clear();
         for (std::uint32_t j : pool) {
            if (k > open || status[j] == freeItem) candidates.push_back(j);
         }
         total += subsetSum(work.items, candidates, room[k], budget).most;
      }
      return total;
   }

   // The lower bound of the node: `chosen` (the surrogate's items, or all the free ones) split
   // among the open knapsack and the later ones by one subset sum each, then the other free items
   // put greedily where they fit best; the knapsack of each in `hint`. Its profit, with what is
   // packed already.
   Profit split(const std::vector<std::uint32_t>& chosen) {
      for (std::uint32_t j : pool) hint[j] = freeItem;
      std::vector<Weight> left(room);
      Profit profit = packed;
      std::vector<std::uint32_t> rest = chosen;
      for (std::size_t k = open; k < m && !rest.empty(); ++k) {
         std::vector<std::uint32_t> candidates;
         for (std::uint32_t j : rest) {
            if (k > open || status[j] == freeItem) candidates.push_back(j);
         }
         const Selection packedHere = subsetSum(work.items, candidates, left[k], budget);
         for (std::uint32_t j : packedHere.chosen) hint[j] = static_cast<std::int32_t>(k);
         left[k] -= packedHere.weight;
         profit += packedHere.profit;
         rest.erase(std::remove_if(rest.begin(), rest.end(),
                                   [&](std::uint32_t j) { return hint[j] != freeItem; }),
                    rest.end());
      }
      for (std::uint32_t j : pool) {
         if (hint[j] != freeItem) continue;
         const Weight w = work.items[j].weight;
         std::size_t into = m;
         for (std::size_t k = status[j] == freeItem ? open : open + 1; k < m; ++k) {
            if (left[k] >= w && (into == m || left[k] < left[into])) into = k;
         }
         if (into == m) continue;
         hint[j] = static_cast<std::int32_t>(into);
         left[into] -= w;
         profit += work.items[j].profit;
      }
      return profit;
   }

   const Working& work;
   Budget& budget;
   std::size_t m;
   std::vector<Weight> room;
   std::vector<std::int32_t> status;
   std::vector<std::vector<std::uint32_t>> keptAt;  // items kept out of each knapsack
   std::vector<std::int32_t> hint;                  // the lower bound's knapsack of each item
   std::vector<std::uint32_t> pool;                 // the node's free items
   std::size_t open = 0;
   Profit packed = 0;
};

}  // namespace

Assignment greedyAssignment(const MultipleInstance& instance) {
   std::vector<Item> items;
   for (std::size_t i = 0; i < instance.size(); ++i) {
      if (instance.profit(i) > 0) {
         items.push_back({instance.profit(i), instance.weight(i), static_cast<std::uint32_t>(i)});
      }
   }
   std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      // Weightless items first; the others by ratio.
      if ((a.weight == 0) != (b.weight == 0)) return a.weight == 0;
      return a.weight != 0 && moreEfficient(a, b);
   });
   std::vector<Weight> left = instance.capacities();
   Assignment assignment(instance.size(), unpacked);
   for (const Item& item : items) {
      std::size_t into = left.size();
      for (std::size_t k = 0; k < left.size(); ++k) {
         if (left[k] >= item.weight && (into == left.size() || left[k] < left[into])) into = k;
      }
      if (into == left.size()) continue;
      left[into] -= item.weight;
      assignment[item.original] = static_cast<std::int64_t>(into);
   }
   return assignment;
}

MultipleExactOutcome solveMultipleExactly(const MultipleInstance& instance,
                                          const MultipleExactOptions& options) {
   Budget budget(options);
   MultipleExactOutcome outcome;
   const Assignment greedy = greedyAssignment(instance);
   const Profit greedyProfit = packingOf(instance, greedy).profit;
   const Working working(instance, budget);
   Search search(working, budget);
   const bool settled = search.run();
   outcome.nodes = search.nodes;
   outcome.work = budget.work;
   outcome.memoryLimit = budget.memoryLimit;
   const Profit found = search.best < 0 ? 0 : search.best + working.baseProfit;
   if (search.best >= 0 && found >= greedyProfit) {
      outcome.assignment = working.assignmentOf(search.bestStatus);
      outcome.profit = found;
   } else {
      outcome.assignment = greedy;
      outcome.profit = greedyProfit;
   }
   if (settled) {
      outcome.end = MultipleExactEnd::Proved;
      outcome.bound = outcome.profit;
   } else {
      // The root's bound when the first node was bounded, else the items' total.
      Profit all = 0;
      for (const Item& item : working.items) all += item.profit;
      outcome.bound = (search.atRoot ? all : search.rootBound) + working.baseProfit;
      outcome.bound = std::max(outcome.bound, outcome.profit);
   }
   return outcome;
}

Profit surrogateBound(const MultipleInstance& instance, const std::function<bool()>& stop) {
   MultipleExactOptions options;
   options.stopRequested = stop;
   Budget budget(options);
   const Working working(instance, budget);
   std::vector<std::uint32_t> everything(working.items.size());
   std::iota(everything.begin(), everything.end(), std::uint32_t{0});
   const Wide total =
       std::accumulate(working.capacities.begin(), working.capacities.end(), Wide{0});
   return working.baseProfit + surrogateOf(working.items, everything, total, budget).bound;
}

}  // namespace knapsack::multiple
