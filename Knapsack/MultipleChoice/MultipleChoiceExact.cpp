// SPDX-License-Identifier: MIT
// The reduced form, the hulls, the relaxation and the dynamic program over the core.
#include "Knapsack/MultipleChoice/MultipleChoiceExact.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace knapsack::multiplechoice {

ReducedForm::ReducedForm(const MultipleChoiceInstance& instance) {
   classes.resize(instance.classCount());
   Wide capacityLeft = instance.capacity();
   for (std::size_t k = 0; k < instance.classCount(); ++k) {
      const std::vector<std::size_t>& members = instance.members(k);
      std::vector<std::size_t> order(members.size());
      std::iota(order.begin(), order.end(), std::size_t{0});
      // By weight, the most profitable first among equal weights.
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
         const std::size_t i = members[a], j = members[b];
         if (instance.weight(i) != instance.weight(j))
            return instance.weight(i) < instance.weight(j);
         if (instance.profit(i) != instance.profit(j))
            return instance.profit(i) > instance.profit(j);
         return a < b;
      });
      const Profit lightProfit = instance.profit(members[order[0]]);
      const Weight lightWeight = instance.weight(members[order[0]]);
      baseProfit += lightProfit;
      baseWeight += lightWeight;
      capacityLeft -= lightWeight;
      std::vector<Item>& items = classes[k];
      for (std::size_t a : order) {
         const Profit p = instance.profit(members[a]);
         // Heavier than the items kept so far: kept only when it profits more than all.
         if (!items.empty() && p - lightProfit <= items.back().profit) continue;
         items.push_back({p - lightProfit, instance.weight(members[a]) - lightWeight, a});
      }
   }
   capacity = clampToInt64(capacityLeft);  // within 2^63: |capacity| <= 2^62, the weights' 2^61
}

Choice ReducedForm::original(const std::vector<std::size_t>& at) const {
   Choice choice(at.size());
   for (std::size_t k = 0; k < at.size(); ++k) choice[k] = classes[k][at[k]].index;
   return choice;
}

std::vector<std::vector<std::size_t>> upperHulls(const ReducedForm& form) {
   std::vector<std::vector<std::size_t>> hulls(form.classes.size());
   for (std::size_t k = 0; k < form.classes.size(); ++k) {
      const auto& items = form.classes[k];
      std::vector<std::size_t>& hull = hulls[k];
      for (std::size_t j = 0; j < items.size(); ++j) {
         // The last point leaves the hull when the step to j is as steep as the step to it.
         while (hull.size() >= 2) {
            const auto& a = items[hull[hull.size() - 2]];
            const auto& b = items[hull.back()];
            const auto& c = items[j];
            if (Wide{b.profit - a.profit} * (c.weight - b.weight) >
                Wide{c.profit - b.profit} * (b.weight - a.weight))
               break;
            hull.pop_back();
         }
         hull.push_back(j);
      }
   }
   return hulls;
}

double Relaxation::value(Weight capacity) const {
   if (!breakClass) return static_cast<double>(profit);
   return static_cast<double>(profit) + static_cast<double>(slopeProfit) *
                                            static_cast<double>(capacity - weight) /
                                            static_cast<double>(slopeWeight);
}

Profit Relaxation::bound(Weight capacity) const {
   if (!breakClass) return profit;
   return clampToInt64(floorDiv(scaledBound(profit, weight, capacity), slopeWeight));
}

namespace {

// A step of a class's hull, from its point `from` (a place in the hull) to the next.
struct Step {
   std::size_t cls;
   Profit profit;
   Weight weight;
};

// Whether step a is steeper than step b.
bool steeper(const Step& a, const Step& b) {
   return Wide{a.profit} * b.weight > Wide{b.profit} * a.weight;
}

}  // namespace

// The steps steeper than the break step are taken whole, the break step is the first of its
// slope that does not fit. Partitioning the steps around a pivot's slope, as a weighted median
// is found, finds it in expected linear time; the pivots are drawn from a fixed stream, so that
// the relaxation is the same on every run.
Relaxation relax(const ReducedForm& form, const std::vector<std::vector<std::size_t>>& hulls) {
   Relaxation lp;
   const std::size_t K = form.classes.size();
   std::vector<std::size_t> taken(K, 0);  // steps taken of each class's hull
   std::vector<Step> steps;
   for (std::size_t k = 0; k < K; ++k) {
      const auto& items = form.classes[k];
      for (std::size_t h = 1; h < hulls[k].size(); ++h) {
         const auto& a = items[hulls[k][h - 1]];
         const auto& b = items[hulls[k][h]];
         steps.push_back({k, b.profit - a.profit, b.weight - a.weight});
      }
   }
   Weight room = form.capacity;
   std::uint64_t state = 0x9e3779b97f4a7c15ull;
   std::size_t lo = 0, hi = steps.size();
   std::optional<Step> cut;
   while (lo < hi && !cut) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      const Step pivot = steps[lo + static_cast<std::size_t>((state >> 33) % (hi - lo))];
      // [lo, steep) steeper than the pivot, [steep, flat) as steep, [flat, hi) less steep.
      const auto first = steps.begin() + static_cast<std::ptrdiff_t>(lo);
      const auto last = steps.begin() + static_cast<std::ptrdiff_t>(hi);
      const auto mid =
          std::partition(first, last, [&](const Step& s) { return steeper(s, pivot); });
      const auto end = std::partition(mid, last, [&](const Step& s) { return !steeper(pivot, s); });
      Wide steepWeight = 0;
      for (auto s = first; s != mid; ++s) steepWeight += s->weight;
      if (steepWeight > room) {
         hi = static_cast<std::size_t>(mid - steps.begin());
         continue;
      }
      room -= static_cast<Weight>(steepWeight);
      for (auto s = first; s != mid; ++s) ++taken[s->cls];
      for (auto s = mid; s != end; ++s) {
         if (s->weight > room) {
            cut = *s;
            break;
         }
         room -= s->weight;
         ++taken[s->cls];
      }
      lo = static_cast<std::size_t>(end - steps.begin());
   }
   lp.at.resize(K);
   for (std::size_t k = 0; k < K; ++k) {
      lp.at[k] = hulls[k][taken[k]];
      lp.profit += form.classes[k][lp.at[k]].profit;
      lp.weight += form.classes[k][lp.at[k]].weight;
   }
   if (cut) {
      lp.breakClass = cut->cls;
      lp.slopeProfit = cut->profit;
      lp.slopeWeight = cut->weight;
   }
   return lp;
}

namespace {

// A state of the dynamic program: the totals of a choice (the classes not yet taken into the
// core at their relaxation's points), and its place in the history.
struct State {
   Weight weight;
   Profit profit;
   std::uint32_t parent;  // the state it came from: its place in the previous stage's history
   std::uint32_t item;    // the item of the stage's class it took, a place in the form's class
};

// A slope p / w of a step (w > 0); `none` where there is no step.
struct Slope {
   Profit profit = 0;
   Weight weight = 1;
   bool none = true;
};

// Whether slope a is steeper than b (both steps).
bool steeperSlope(const Slope& a, const Slope& b) {
   return Wide{a.profit} * b.weight > Wide{b.profit} * a.weight;
}

// The bound of a state while the classes after a stage are still at their points: each class's
// hull from its point rises at most as steeply as its first step up, and falls at least as
// steeply as its first step down, so a state of room r >= 0 gains at most r times the steepest
// step up of those classes, and one of excess -r > 0 loses at least -r times the least steep
// step down (none: it can never fit). Both slopes are nearer the break slope than the
// relaxation's, and come nearer as the core grows: the bound tightens. Nor can a state gain
// more than those classes' largest rises of profit together, or shed more weight than their
// points weigh above their lightest items.
struct StateBound {
   Slope up, down;
   Profit rise = 0;
   Weight shed = 0;
   Weight capacity = 0;

   // Whether a state of profit p and weight w may reach `target`, in 128 bits.
   bool reaches(Profit p, Weight w, Profit target) const {
      const Wide room = Wide{capacity} - w;
      if (room < 0 && -room > shed) return false;
      if (room >= 0 && Wide{p} + rise < target) return false;
      const Slope& slope = room >= 0 ? up : down;
      if (slope.none) return p >= target;
      return (Wide{p} - target) * slope.weight + Wide{slope.profit} * room >= 0;
   }
   // The largest profit a state of profit p and weight w may reach; none when it cannot fit.
   std::optional<Profit> top(Profit p, Weight w) const {
      const Wide room = Wide{capacity} - w;
      if (room < 0 && -room > shed) return std::nullopt;
      const Slope& slope = room >= 0 ? up : down;
      if (slope.none) return p;
      Wide reach = floorDiv(Wide{p} * slope.weight + Wide{slope.profit} * room, slope.weight);
      if (room >= 0) reach = std::min(reach, Wide{p} + rise);
      return clampToInt64(reach);
   }
};

// Class k's first step up and first step down from its point: the steepest rise to a heavier
// item, the least steep fall to a lighter one (the hull's steps beside the point).
std::pair<Slope, Slope> stepsBeside(const ReducedForm& form, const Relaxation& lp, std::size_t k) {
   const auto& items = form.classes[k];
   const auto& point = items[lp.at[k]];
   Slope up, down;
   for (const auto& item : items) {
      if (item.weight > point.weight) {
         const Slope s{item.profit - point.profit, item.weight - point.weight, false};
         if (up.none || steeperSlope(s, up)) up = s;
      } else if (item.weight < point.weight) {
         const Slope s{point.profit - item.profit, point.weight - item.weight, false};
         if (down.none || steeperSlope(down, s)) down = s;
      }
   }
   return {up, down};
}

// Merges two lists by increasing weight, leaving out a state that another weighs no more than
// and profits no less than, and one whose bound cannot reach `target`.
void mergeInto(const std::vector<State>& a, const std::vector<State>& b, std::vector<State>& out,
               const StateBound& bound, Profit target) {
   out.clear();
   out.reserve(a.size() + b.size());
   std::size_t i = 0, j = 0;
   while (i < a.size() || j < b.size()) {
      const bool fromA =
          j == b.size() ||
          (i < a.size() && (a[i].weight < b[j].weight ||
                            (a[i].weight == b[j].weight && a[i].profit >= b[j].profit)));
      const State& s = fromA ? a[i++] : b[j++];
      if (!out.empty() && s.profit <= out.back().profit) continue;
      if (!bound.reaches(s.profit, s.weight, target)) continue;
      out.push_back(s);
   }
}

// The class's items other than its point that a choice beating `best` may take: their bound,
// the relaxation's less what leaving the point costs at the slope, beats it.
std::vector<std::size_t> alternatives(const ReducedForm& form, const Relaxation& lp, std::size_t k,
                                      Wide floor) {
   const auto& items = form.classes[k];
   const auto& point = items[lp.at[k]];
   const Wide top = lp.scaledBound(lp.profit, lp.weight, form.capacity);
   std::vector<std::size_t> kept;
   for (std::size_t j = 0; j < items.size(); ++j) {
      if (j == lp.at[k]) continue;
      const Wide loss = Wide{point.profit - items[j].profit} * lp.slopeWeight -
                        Wide{point.weight - items[j].weight} * lp.slopeProfit;
      if (top - loss >= floor) kept.push_back(j);
   }
   return kept;
}

// The dynamic program over the core. Its states start as the relaxation's points; each stage
// takes one more class into the core, every state with each item of the class that a better
// choice may take, leaving out the dominated states and those whose bound cannot beat the best
// choice found. The classes enter by their least loss of leaving their point; a class whose
// items cannot beat the best stays at its point. With no state left, or every class taken, the
// best is proved.
class CoreProgram {
public:
   // With `known`, the program only seeks a choice of that profit, which a run of it found.
   CoreProgram(const ReducedForm& form, const Relaxation& lp, const ExactOptions& options,
               std::optional<Profit> known = std::nullopt)
       : form(form), lp(lp), options(options), best(lp.at), bestProfit(lp.profit), known(known) {}

   ExactEnd run(std::uint64_t& work, Profit& bound) {
      const std::vector<std::size_t> order = rankedClasses(form, lp);
      const std::vector<StateBound> after = boundsAfter(order);
      fillRoom(order);
      if (known && bestProfit >= *known) return ExactEnd::Proved;  // the filling found it
      if (known) bestProfit = *known - 1;                          // what it seeks beats this
      const ExactEnd end = search(order, after, work, bound);
      // A second run does not try a third. Where it fails, the best choice held profits less
      // than the bound found: a proof is ended by the memory, a run stopped stays stopped.
      if (unread && !known && !readBack(work) && end == ExactEnd::Proved) return ExactEnd::Memory;
      return end;
   }

   const std::vector<std::size_t>& choice() const { return best; }

private:
   struct Link {
      std::uint32_t parent, item;
   };

   // The program's stages. Once the history would pass half the memory it may take, it is let
   // go and the program goes on with the states alone: a better choice found then is known by
   // its profit only (`unread`) and read back at the end by readBack().
   ExactEnd search(const std::vector<std::size_t>& order, const std::vector<StateBound>& after,
                   std::uint64_t& work, Profit& bound) {
      // A state's `parent` is its place in the last stage's history once the stage is done.
      std::vector<State> states{{lp.weight, lp.profit, 0, 0}}, next, merged, shifted;
      for (std::size_t t = 0; t < order.size(); ++t) {
         const std::size_t k = order[t];
         if (states.empty()) break;
         if ((options.stopRequested && options.stopRequested()) ||
             (options.maxWork > 0 && work >= options.maxWork)) {
            bound = boundOf(states, after[t]);
            return ExactEnd::Stopped;
         }
         const std::vector<std::size_t> alts =
             alternatives(form, lp, k, Wide{bestProfit + 1} * lp.slopeWeight);
         if (alts.empty()) continue;  // at its point in every better choice
         const std::size_t most = states.size() * (alts.size() + 1);
         if (recording && options.maxBytes > 0 &&
             historyBytes + 3 * most * sizeof(State) > options.maxBytes / 2) {
            recording = false;
            history.clear();
            history.shrink_to_fit();
            historyBytes = 0;
         }
         if (most > std::numeric_limits<std::uint32_t>::max() ||
             (options.maxBytes > 0 && historyBytes + 3 * most * sizeof(State) > options.maxBytes)) {
            bound = boundOf(states, after[t]);
            return ExactEnd::Memory;
         }
         work += most;
         const auto& point = form.classes[k][lp.at[k]];
         next = states;
         for (State& s : next) s.item = static_cast<std::uint32_t>(lp.at[k]);
         for (std::size_t j : alts) {
            // A stage merges the states once an alternative, each pass as long as the states:
            // 10^7 of them made a stage past a budget of 0.05 s 30 times over. The last whole
            // stage's states bound what is left.
            if (options.stopRequested && options.stopRequested()) {
               bound = boundOf(states, after[t]);
               return ExactEnd::Stopped;
            }
            const auto& item = form.classes[k][j];
            shifted.resize(states.size());
            for (std::size_t s = 0; s < states.size(); ++s) {
               shifted[s] = {states[s].weight + (item.weight - point.weight),
                             states[s].profit + (item.profit - point.profit), states[s].parent,
                             static_cast<std::uint32_t>(j)};
            }
            mergeInto(next, shifted, merged, after[t + 1], bestProfit + 1);
            std::swap(next, merged);
         }
         stages.push_back(k);
         if (recording) {
            history.emplace_back();
            history.back().reserve(next.size());
            for (const State& s : next) history.back().push_back({s.parent, s.item});
            historyBytes += next.size() * sizeof(Link);
         }
         takeBest(next);
         if (known && bestProfit >= *known) return ExactEnd::Proved;  // found what it sought
         states.clear();
         for (std::size_t s = 0; s < next.size(); ++s) {
            if (!after[t + 1].reaches(next[s].profit, next[s].weight, bestProfit + 1)) continue;
            states.push_back({next[s].weight, next[s].profit, static_cast<std::uint32_t>(s), 0});
         }
         if (recording && historyBytes > 2 * keptBytes + options.compactAfter) compact(states);
      }
      bound = bestProfit;
      return ExactEnd::Proved;
   }

   // The choice of the profit found while the history was let go: the program again, seeking
   // that profit alone, which prunes at least as much as the first run did by then. Where it
   // cannot finish, the best choice held stays (its profit below the bound found): false.
   bool readBack(std::uint64_t& work) {
      CoreProgram again(form, lp, options, bestProfit);
      Profit ignored = 0;
      if (again.run(work, ignored) != ExactEnd::Proved || again.unread ||
          again.bestProfit < bestProfit)
         return false;
      best = again.best;
      unread = false;
      return true;
   }

   // The first best choice: the relaxation's points, then the room they leave filled class by
   // class in the core's order, each taking the most profitable of its items that still fits.
   // Where many items lie on the break slope (subset sums), it often fills the room exactly and
   // proves the relaxation's bound before any state is made.
   void fillRoom(const std::vector<std::size_t>& order) {
      Weight room = form.capacity - lp.weight;
      for (std::size_t k : order) {
         const auto& items = form.classes[k];
         const auto& point = items[lp.at[k]];
         std::size_t take = lp.at[k];
         for (std::size_t j = 0; j < items.size(); ++j) {
            if (items[j].weight - point.weight <= room && items[j].profit > items[take].profit)
               take = j;
         }
         room -= items[take].weight - point.weight;
         bestProfit += items[take].profit - point.profit;
         best[k] = take;
      }
   }

   // Leaves out of the history the entries no state left descends from, stage by stage from
   // the last, and renumbers the rest. Run when the history has doubled since the last time, it
   // costs a constant share of the program: on seed 2 of the strongly correlated 10^4 x 10 at
   // R = 10^4 the peak memory fell from 1.13 GB to 0.61 GB at the same time (4.4 s).
   void compact(std::vector<State>& states) {
      std::vector<char> live(history.back().size(), 0);
      for (const State& s : states) live[s.parent] = 1;
      std::vector<std::uint32_t> renumbered;
      for (std::size_t t = history.size(); t-- > 0;) {
         std::vector<Link>& stage = history[t];
         renumbered.assign(stage.size(), 0);
         std::size_t kept = 0;
         for (std::size_t i = 0; i < stage.size(); ++i) {
            if (!live[i]) continue;
            renumbered[i] = static_cast<std::uint32_t>(kept);
            stage[kept++] = stage[i];
         }
         stage.resize(kept);
         stage.shrink_to_fit();
         if (t + 1 == history.size()) {
            for (State& s : states) s.parent = renumbered[s.parent];
         } else {
            for (Link& link : history[t + 1]) link.parent = renumbered[link.parent];
         }
         if (t == 0) break;
         live.assign(history[t - 1].size(), 0);
         for (const Link& link : stage) live[link.parent] = 1;
      }
      historyBytes = 0;
      for (const auto& stage : history) historyBytes += stage.size() * sizeof(Link);
      keptBytes = historyBytes;
   }

   // The bound of each stage's states: after[t] while the classes of order[t] on are at their
   // points (after[order.size()]: every class in the core).
   std::vector<StateBound> boundsAfter(const std::vector<std::size_t>& order) const {
      std::vector<StateBound> after(order.size() + 1);
      after.back().capacity = form.capacity;
      for (std::size_t t = order.size(); t-- > 0;) {
         after[t] = after[t + 1];
         const auto [up, down] = stepsBeside(form, lp, order[t]);
         const auto& items = form.classes[order[t]];
         const auto& point = items[lp.at[order[t]]];
         Profit rise = 0;
         for (const auto& item : items) rise = std::max(rise, item.profit - point.profit);
         after[t].rise += rise;
         after[t].shed += point.weight;  // the class's lightest item weighs 0
         if (!up.none && (after[t].up.none || steeperSlope(up, after[t].up))) after[t].up = up;
         if (!down.none && (after[t].down.none || steeperSlope(after[t].down, down)))
            after[t].down = down;
      }
      return after;
   }

   // The bound that stands when the program stops: the largest of the states' and the best's.
   Profit boundOf(const std::vector<State>& states, const StateBound& stateBound) const {
      Profit top = bestProfit;
      for (const State& s : states) {
         if (const std::optional<Profit> reach = stateBound.top(s.profit, s.weight)) {
            top = std::max(top, *reach);
         }
      }
      return top;
   }

   // Takes the most profitable state of the stage that fits, when it beats the best, with its
   // choice read back through the history.
   void takeBest(const std::vector<State>& next) {
      std::optional<std::size_t> found;
      for (std::size_t s = 0; s < next.size(); ++s) {
         if (next[s].weight <= form.capacity && next[s].profit > bestProfit) {
            bestProfit = next[s].profit;
            found = s;
         }
      }
      if (!found) return;
      if (!recording) {
         unread = true;
         return;
      }
      unread = false;
      best = lp.at;
      std::size_t place = *found;
      for (std::size_t t = stages.size(); t-- > 0;) {
         best[stages[t]] = history[t][place].item;
         place = history[t][place].parent;
      }
   }

   const ReducedForm& form;
   const Relaxation& lp;
   const ExactOptions& options;
   std::vector<std::size_t> best;
   Profit bestProfit;
   std::vector<std::size_t> stages;         // the class of each stage
   std::vector<std::vector<Link>> history;  // each stage's states: where each came from
   std::size_t historyBytes = 0;
   std::size_t keptBytes = 0;  // the history's after the last compact()
   std::optional<Profit> known;
   bool recording = true;  // the history is kept
   bool unread = false;    // bestProfit is of a choice not read back: `best` profits less
};

}  // namespace

std::vector<std::size_t> rankedClasses(const ReducedForm& form, const Relaxation& lp) {
   std::vector<std::size_t> order;
   std::vector<Wide> loss(form.classes.size(), std::numeric_limits<Wide>::max());
   for (std::size_t k = 0; k < form.classes.size(); ++k) {
      const auto& items = form.classes[k];
      if (items.size() < 2) continue;
      const auto& point = items[lp.at[k]];
      for (std::size_t j = 0; j < items.size(); ++j) {
         if (j == lp.at[k]) continue;
         loss[k] = std::min(loss[k], Wide{point.profit - items[j].profit} * lp.slopeWeight -
                                         Wide{point.weight - items[j].weight} * lp.slopeProfit);
      }
      order.push_back(k);
   }
   // The break class first, whose step up a better choice most often takes.
   std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (loss[a] != loss[b]) return loss[a] < loss[b];
      return a == lp.breakClass && b != lp.breakClass;
   });
   return order;
}

FormOutcome solveForm(const ReducedForm& form, const Relaxation& lp, const ExactOptions& options) {
   FormOutcome outcome;
   outcome.at = lp.at;
   outcome.profit = lp.profit;
   outcome.bound = lp.profit;
   if (!lp.breakClass) return outcome;  // every class at its most profitable item fits
   CoreProgram program(form, lp, options);
   outcome.end = program.run(outcome.work, outcome.bound);
   outcome.at = program.choice();
   outcome.profit = 0;
   for (std::size_t k = 0; k < outcome.at.size(); ++k) {
      outcome.profit += form.classes[k][outcome.at[k]].profit;
   }
   return outcome;
}

ExactOutcome solveExactly(const MultipleChoiceInstance& instance, const ExactOptions& options) {
   ExactOutcome outcome;
   const ReducedForm form(instance);
   if (!form.feasible()) return outcome;
   const FormOutcome found = solveForm(form, relax(form, upperHulls(form)), options);
   outcome.choice = form.original(found.at);
   outcome.bound = found.bound + form.baseProfit;
   outcome.end = found.end;
   outcome.work = found.work;
   const Totals totals = totalsOf(instance, outcome.choice);
   outcome.profit = totals.profit;
   outcome.weight = totals.weight;
   return outcome;
}

}  // namespace knapsack::multiplechoice
