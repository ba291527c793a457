// SPDX-License-Identifier: MIT
// Minknap, the exact solver: Pisinger's minimal-core dynamic programming (1997). States
// (weight, profit) are kept sorted and undominated; the core grows from the break item one
// item at a time on alternate sides, each state is fathomed by an upper bound over the items
// not yet added, and items are reduced by a bound before they enter. A run can be paused and
// resumed, and takes lower bounds found elsewhere (the annealing's) to prune with. When the
// states grow, the bound from a cardinality constraint (CardinalityBound.hpp) tightens the
// upper bound, and proves the answer once the lower bound meets it; Pisinger's balanced
// dynamic programming (Balknap.hpp) settles the instances of small weights where many items
// are in doubt. Equal items are merged first, when many are (EqualItems.hpp). Where the
// weights are near multiples of a unit, the bound of DivisorBound.hpp counts the units.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Knapsack/Instance.hpp"
#include "Knapsack/Wide.hpp"
#include "Knapsack/ZeroOne/Exact/EqualItems.hpp"
#include "Knapsack/ZeroOne/Exact/StateLists.hpp"

namespace knapsack {

class StandardForm;

// What a call of Minknap::run() is told.
struct ExactControl {
   // Asked after every 8192 states merged (well under a millisecond): true pauses the run.
   std::function<bool()> stop;
   // Asked inside the steps that cannot be resumed (the cardinality bound, about 128 passes
   // over the free items): true cuts them short. Empty: `stop` is asked. A caller whose `stop`
   // ends short turns gives here only what must end the run.
   std::function<bool()> deadline;
   // A profit of the original instance that some selection is known to reach, read as often as
   // `stop`; the solver then only looks for better ones. May be null.
   const std::atomic<std::int64_t>* lowerBound = nullptr;
   // Pauses after this many more states merged (a budget that does not depend on the clock);
   // 0: none.
   std::uint64_t workLimit = 0;
};

enum class ExactStatus {
   Proved,       // the lower bound is the optimum (every state fathomed, or every item added)
   Paused,       // the stop rule or the work limit: run() again to go on
   MemoryLimit,  // the states would pass the limit: the bounds stand, the search cannot go on
   NoFit,        // no selection fits the capacity
};

// The solver of one instance (of any signs; it works on the standard form). The instance must
// outlive it. Memory: two lists (the current one and the merge of its two halves) of at most
// `maxStates` states of 24 bytes each, 48 bytes for each state of the limit, plus O(n). Where
// the totals allow, states are packed into 16 bytes (StateLists.hpp), and the same memory
// holds half as many more. The recovery of a selection (ownSelection()) stays within it. An
// allocation that fails ends the run as the limit does. Every sum is exact in 64 bits and every
// bound is compared in 128. A paused merge goes on where it stopped, so that every call of run()
// with a work limit makes progress.
class Minknap {
public:
   static constexpr std::size_t defaultMaxStates = std::size_t{1} << 22;  // 192 MiB at most
   static constexpr std::size_t bytesPerState = 48;                       // both lists

   explicit Minknap(const Instance& instance, std::size_t maxStates = defaultMaxStates);
   // On a standard form made already (a PreparedInstance's), which must outlive it: the same
   // solver, without making its own.
   explicit Minknap(const StandardForm& form, std::size_t maxStates = defaultMaxStates);
   ~Minknap();
   Minknap(const Minknap&) = delete;
   Minknap& operator=(const Minknap&) = delete;

   // Goes on until the optimum is proved, or the control pauses it.
   ExactStatus run(const ExactControl& control = {});
   ExactStatus status() const { return status_; }
   // Whether its O(n) set-up is done: before, it has no bound and no selection of its own.
   bool setUp() const { return prepared_; }

   // No selection that fits has more profit (original instance): min over the run of the best
   // bound of the live states. Proved: the optimum. NoFit: meaningless. Before the set-up is
   // done (its O(n) steps can be paused too), the largest 64-bit value.
   std::int64_t upperBound() const;
   // The best profit known reachable: the solver's own or one it was told (original instance).
   std::int64_t lowerBound() const;
   // The best profit of a selection of the solver's own (none when nothing fits).
   std::optional<std::int64_t> ownProfit() const;
   // That selection, of the original instance. When the best state was reached after more
   // items had entered the core than its history covers (32 to 64), the choices of the earlier
   // ones are found again by solving
   // the smaller instance they form for the known profit; `control.stop` may pause that search,
   // and it may run out of room. Then the answer is the best selection the solver holds
   // explicitly (the greedy fill of its break solution), of less profit: check its totals.
   std::vector<bool> ownSelection(const ExactControl& control = {}) const;
   // Once proved: finds that selection's choices (as ownSelection(control) does) and keeps them,
   // so that ownSelection() answers with them at once; false when they were not found.
   bool recover(const ExactControl& control = {});

   // Frees the state lists when no run() is to follow, so that ownSelection() has the memory:
   // the bounds, the status and the best profit stay; run() afterwards changes nothing.
   void release();

   std::size_t states() const;
   // The bytes a state takes in the lists: 24, or 16 once packed (at the limit, when the
   // totals allow).
   std::size_t stateBytes() const;
   std::uint64_t work() const { return work_; }
   // Items in the core so far, and items fixed by the reduction test.
   std::size_t coreSize() const { return steps_.size(); }
   // Whether Balknap settled the optimum (tightenByBalancing()).
   bool settledByBalancing() const { return balanced_; }
   std::size_t reduced() const { return reducedCount_; }

private:
   // A merge paused inside: the item, its direction and where the two halves stand.
   struct PendingMerge {
      std::uint32_t item = 0;
      bool removing = false;
      std::size_t kept = 0, shifted = 0;  // next state of the list unchanged, and shifted
      std::int64_t lastProfit = std::numeric_limits<std::int64_t>::min();  // last state merged
      // The largest bound numerators of the states kept so far, that fit and that do not.
      Wide fitTop = std::numeric_limits<std::int64_t>::min();
      Wide overTop = std::numeric_limits<std::int64_t>::min();
   };
   struct Best {
      std::int64_t profit = -1;  // standard form
      std::uint64_t history = 0;
      std::size_t step = 0;                 // the last step the history covers
      std::uint32_t lastItem = 0;           // its item (the step may be a merge that was paused)
      bool fromState = false;               // false: `selection` holds it
      std::optional<std::uint32_t> paired;  // an item outside the core it changes from the state's
      std::vector<bool> selection;  // the greedy fill of the break solution, kept as a fallback
      // Balknap's selection, of the standard form itself: when not empty, the best.
      std::vector<bool> formSelection;
   };

   bool prepare(const std::function<bool()>& stopped);
   bool findBreak(const std::function<bool()>& stopped);
   bool nextLeft();   // makes positions_[left_] the next left item; false when there is none
   bool nextRight();  // makes positions_[right_] the next right item; false when there is none
   bool reducible(std::uint32_t item) const;
   void hear(const ExactControl& control);  // the lower bound told, if higher
   void record(const ExactState& s, std::size_t step, std::uint32_t item);
   void setLower(std::int64_t profit);             // lower_, and wanted_ with it
   std::int64_t onStep(std::int64_t bound) const;  // rounded down to a multiple of profitStep_
   void refreshUpperBound();
   struct FreeItems {
      std::vector<std::int64_t> profits, weights;
      std::int64_t fixedProfit = 0, fixedWeight = 0;
   };
   FreeItems freeItems() const;
   void tightenByCardinality(const ExactControl& control);
   void tightenByClasses(const ExactControl& control);
   void tightenByDivisor(const ExactControl& control);
   void tightenByBalancing(const ExactControl& control);
   // Pairs states with items outside the core, until `deadline` (may be empty) says so.
   void completeStates(const std::function<bool()>& deadline);
   ExactStatus search(const ExactControl& control);
   void startMerge(std::uint32_t item, bool removing);
   ExactStatus merge(const ExactControl& control, std::uint64_t workEnd);
   template <class Layout>
   ExactStatus mergeLists(StateLists<Layout>& lists, const ExactControl& control,
                          std::uint64_t workEnd);
   void chooseLayout();
   bool packAtTheLimit();
   ExactStatus pause(ExactStatus status);
   std::optional<std::vector<bool>> recoverEarlierSteps(std::vector<bool> x, std::size_t firstKnown,
                                                        const ExactControl& control) const;

   const Instance& original_;
   std::unique_ptr<StandardForm> ownForm_;  // made by prepare() when none was given
   const StandardForm* form_ = nullptr;
   std::optional<MergedItems> merging_;  // equal items of the standard form merged, if many
   bool mergeTried_ = false;
   const Instance* standard_ = nullptr;                    // the standard form, or its merged items
   std::vector<bool> unmerged(std::vector<bool> x) const;  // of standard_, to the form's
   std::int64_t capacity_ = 0;
   Wide profitReach_ = 0;  // above any state's |profit| and the lower bound
   Wide weightReach_ = 0;  // above any state's |weight| and its distance to capacity_
   std::size_t maxStates_;
   bool prepared_ = false;
   ExactStatus status_ = ExactStatus::Paused;

   // Items that can fit, arranged as [fixed in | left, unsorted | left, by decreasing ratio |
   // break | right, by decreasing ratio | right, unsorted | fixed out].
   std::vector<std::uint32_t> positions_;
   std::size_t break_ = 0;         // position of the break item
   std::size_t leftFixed_ = 0;     // [0, leftFixed_): reduced, always packed
   std::size_t leftSorted_ = 0;    // [leftSorted_, break_): sorted
   std::ptrdiff_t left_ = 0;       // next left position to add (< leftSorted_: sort more)
   std::size_t right_ = 0;         // next right position to add
   std::size_t rightSorted_ = 0;   // [break_, rightSorted_): sorted
   std::size_t rightFixed_ = 0;    // [rightFixed_, end): reduced, never packed
   std::int64_t breakProfit_ = 0;  // of the items before the break item
   std::int64_t breakWeight_ = 0;
   bool addLeftNext_ = false;
   std::size_t reducedCount_ = 0;

   AnyStateLists lists_;
   std::size_t listLimit_ = 0;            // states a list may hold in its layout
   unsigned historyBits_ = 64;            // of a state's history in its layout
   std::optional<PackedStates> packing_;  // the packed layout, where the totals allow one
   std::optional<PendingMerge> pending_;  // a step begun and paused
   bool released_ = false;
   std::vector<bool> recovered_;       // of the original instance, by recover()
   std::vector<std::uint32_t> steps_;  // the item that entered the core at each step
   Best best_;
   std::int64_t lower_ = -1;      // standard form; at least best_.profit
   std::int64_t profitStep_ = 1;  // divides every selection's profit (standard form)
   std::int64_t wanted_ = 0;      // the least multiple of profitStep_ above lower_
   std::int64_t upper_ = 0;       // standard form
   std::int64_t listBound_ = 0;   // no state of the list leads to more (standard form)
   std::uint64_t work_ = 0;
   // The cardinality bound is computed after 2^20 states, then each time the work doubles if
   // the items left free or the lower bound changed since.
   std::uint64_t nextCardinalityWork_ = std::uint64_t{1} << 20;
   std::size_t cardinalityFree_ = 0;
   // The bound of classes of nearly equal items (ClassBound.hpp) likewise, from 2^20 states.
   std::uint64_t nextClassWork_ = std::uint64_t{1} << 20;
   // The bound from a unit the weights nearly share (DivisorBound.hpp), from 2^20 states, then
   // each time the work grows fourfold while the table of a unit is too large for the work
   // done; each unit once (divisorTried_).
   std::uint64_t nextDivisorWork_ = std::uint64_t{1} << 20;
   std::vector<std::int64_t> divisorTried_;
   // The states completed by items outside the core (completeStates()), from 2^18 states merged,
   // then each time the work doubles.
   std::uint64_t nextCompletionWork_ = std::uint64_t{1} << 18;
   // Balknap (Balknap.hpp) at 2^18 states merged, then 2^20 (tightenByBalancing()).
   std::uint64_t nextBalanceWork_ = std::uint64_t{1} << 18;
   bool balanced_ = false;
   std::int64_t cardinalityLower_ = -1;
};

}  // namespace knapsack
