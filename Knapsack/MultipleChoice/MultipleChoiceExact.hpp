// SPDX-License-Identifier: MIT
// The multiple-choice knapsack's exact solver, written from Pisinger's "A minimal algorithm for
// the multiple-choice knapsack problem" (EJOR 1995): the instance reduced by Sinha and Zoltners'
// dominance (ReducedForm), the linear relaxation over each class's upper convex hull, solved by
// partitioning the hull's steps around pivot slopes (Relaxation), and a dynamic program over a
// core of classes taken in the order the relaxation ranks them, whose states are bounded by the
// relaxation's slope and which ends once no state can beat the best choice found.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Knapsack/MultipleChoice/MultipleChoiceInstance.hpp"
#include "Knapsack/Wide.hpp"

namespace knapsack::multiplechoice {

// The instance with each class's dominated items left out (an item is dominated when another
// of its class weighs no more and profits no less), the rest by increasing weight and profit,
// and every value taken relative to the class's lightest item left: weights and profits 0 or
// more, 0 for that item. A choice of the form is a choice of the instance with `baseProfit` and
// `baseWeight` more; no optimum is lost (an optimum's dominated item may be exchanged for the
// one that dominates it). Nothing fits when `capacity` (the instance's less `baseWeight`) is
// negative.
struct ReducedForm {
   struct Item {
      Profit profit;
      Weight weight;
      std::size_t index;  // within the class, in the instance
   };

   explicit ReducedForm(const MultipleChoiceInstance& instance);

   bool feasible() const { return capacity >= 0; }
   // The instance's choice of one item of the form in each class (`at`: its place in the class).
   Choice original(const std::vector<std::size_t>& at) const;

   std::vector<std::vector<Item>> classes;
   Weight capacity = 0;
   Profit baseProfit = 0;
   Weight baseWeight = 0;
};

// Each class's upper convex hull: the places of its items on it, from the lightest to the most
// profitable, their slopes strictly decreasing (compared in 128 bits).
std::vector<std::vector<std::size_t>> upperHulls(const ReducedForm& form);

// The linear relaxation of a feasible form: every class at a point of its hull (`at`, a place
// in the form's class), the steps of larger slope taken, and the first step that does not fit,
// of slope `slopeProfit / slopeWeight`, taken in the share that fills the capacity. Classes at
// their last point all fit when there is no such step (`breakClass` none): the choice is then
// optimal. Every class's point maximises profit - slope * weight over the class, which makes
// `profit + slope * (capacity - weight)` an upper bound of every choice with those points kept
// or not (the Lagrangian bound of that slope).
struct Relaxation {
   std::vector<std::size_t> at;
   std::optional<std::size_t> breakClass;
   Profit slopeProfit = 0;  // of the break step; 0 and 1 when there is none
   Weight slopeWeight = 1;
   Profit profit = 0;  // of the points `at`, in the form's values
   Weight weight = 0;

   // The bound, times slopeWeight, of a choice of profit p and weight w: slopeWeight * p +
   // slopeProfit * (capacity - w), exact in 128 bits.
   Wide scaledBound(Profit p, Weight w, Weight capacity) const {
      return Wide{slopeWeight} * p + Wide{slopeProfit} * (Wide{capacity} - w);
   }
   // The relaxation's optimum, and its floor: no choice of the form profits more.
   double value(Weight capacity) const;
   Profit bound(Weight capacity) const;
};

// The relaxation of a feasible form, in expected linear time in the number of hull steps.
Relaxation relax(const ReducedForm& form, const std::vector<std::vector<std::size_t>>& hulls);

struct ExactOptions {
   std::function<bool()> stopRequested;  // asked after each class; may be empty
   std::uint64_t maxWork = 0;            // states made before it stops (0: no limit)
   // Bytes its states and their history may take (0: no limit). Past half of it the history,
   // 8 bytes a state made, is let go and the program goes on with the states alone; a better
   // choice found then is read back at the end by a second run that seeks its profit alone.
   // Past all of it the program stops (end Memory) with the bound of the states left.
   std::size_t maxBytes = 0;
   // The states' history is rid of the entries no state descends from once it has grown to
   // twice its size after the last time and this much more.
   std::size_t compactAfter = std::size_t{64} << 20;
};

enum class ExactEnd { Proved, Stopped, Memory };

struct ExactOutcome {
   Choice choice;  // of the instance (empty when nothing fits)
   Profit profit = 0;
   Weight weight = 0;
   std::optional<Profit> bound;  // no choice that fits profits more; none when nothing fits
   ExactEnd end = ExactEnd::Proved;
   std::uint64_t work = 0;  // states made
};

// The classes of two items or more of a feasible form, by the least loss (at the relaxation's
// slope) of leaving their point for another of their items: the core's order.
std::vector<std::size_t> rankedClasses(const ReducedForm& form, const Relaxation& lp);

// The exact solver on the form and its relaxation: each class's place, its profit and bound in
// the form's values.
struct FormOutcome {
   std::vector<std::size_t> at;
   Profit profit = 0;
   Profit bound = 0;
   ExactEnd end = ExactEnd::Proved;
   std::uint64_t work = 0;
};
FormOutcome solveForm(const ReducedForm& form, const Relaxation& lp, const ExactOptions& options);

// The best choice, proved (end Proved, profit == bound) unless the stop rule, the work or the
// memory ended it first; the bound then stands, from the states left. Re-entrant.
ExactOutcome solveExactly(const MultipleChoiceInstance& instance, const ExactOptions& options);

}  // namespace knapsack::multiplechoice
