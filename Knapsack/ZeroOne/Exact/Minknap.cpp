// SPDX-License-Identifier: MIT
// The minimal-core dynamic programming: the break item by weighted selection, the core sorted
// lazily outward from it, the merge of the state list with its shifted copy, and the choices
// recovered from the states' histories.
#include "Knapsack/ZeroOne/Exact/Minknap.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <numeric>

#include "Knapsack/Wide.hpp"
#include "Knapsack/ZeroOne/ByWeight.hpp"
#include "Knapsack/ZeroOne/Core.hpp"
#include "Knapsack/ZeroOne/Exact/Balknap.hpp"
#include "Knapsack/ZeroOne/Exact/CardinalityBound.hpp"
#include "Knapsack/ZeroOne/Exact/ClassBound.hpp"
#include "Knapsack/ZeroOne/Exact/DivisorBound.hpp"
#include "Knapsack/ZeroOne/StandardForm.hpp"

namespace knapsack {

namespace {

constexpr std::size_t pollInterval = 8192;         // states merged between two looks at the control
constexpr std::size_t firstChunk = 64;             // items sorted the first time a side runs out
constexpr std::uint64_t cardinalityPassCost = 64;  // states merged for each free item bounded
constexpr std::size_t setUpPoll = std::size_t{1} << 16;  // items between two looks in the set-up
constexpr std::size_t classBoundItems = std::size_t{1} << 16;      // free items, at most
constexpr std::uint64_t lastBalanceWork = std::uint64_t{1} << 20;  // Balknap's second try
constexpr std::size_t balanceKinds = 1024;  // merged items, at most, where Balknap is tried
// The divisor bound: units of which at most 2^14 fit, four of them, each table of at most
// eight cells for each state merged so far (a cell costs about 0.5 ns, a state 14).
constexpr std::int64_t divisorMaxUnits = std::int64_t{1} << 14;
constexpr std::size_t divisorTries = 4;
constexpr std::uint64_t divisorCellsPerState = 8;

// What ends the steps that cannot be resumed: the control's deadline, else its stop rule.
const std::function<bool()>& mustEnd(const ExactControl& control) {
   return control.deadline ? control.deadline : control.stop;
}

}  // namespace

Minknap::Minknap(const Instance& instance, std::size_t maxStates)
    : original_(instance), maxStates_(std::max<std::size_t>(maxStates, 2)) {}

Minknap::Minknap(const StandardForm& form, std::size_t maxStates)
    : original_(form.getOriginal()),
      form_(&form),
      maxStates_(std::max<std::size_t>(maxStates, 2)) {}

Minknap::~Minknap() = default;

std::int64_t Minknap::upperBound() const {
   return prepared_ ? upper_ + form_->baseProfit() : std::numeric_limits<std::int64_t>::max();
}

std::int64_t Minknap::lowerBound() const { return lower_ + (prepared_ ? form_->baseProfit() : 0); }

std::optional<std::int64_t> Minknap::ownProfit() const {
   if (!prepared_ || best_.profit < 0) return std::nullopt;
   return best_.profit + form_->baseProfit();
}

// False when `stopped` cut it short: nothing of it is kept but the standard form.
bool Minknap::prepare(const std::function<bool()>& stopped) {
   if (!form_) {
      ownForm_ = std::make_unique<StandardForm>(original_);
      form_ = ownForm_.get();
   }
   if (!mergeTried_) {
      bool cut = false;
      merging_ = MergedItems::of(form_->reduced(), stopped, cut);
      if (cut) return false;
      mergeTried_ = true;
   }
   standard_ = merging_ ? &merging_->merged() : &form_->reduced();
   capacity_ = standard_->capacity();
   if (capacity_ < 0) {
      status_ = ExactStatus::NoFit;
      prepared_ = true;
      return true;
   }
   const std::size_t n = standard_->size();
   std::int64_t divisor = 0, profitStep = 0;
   positions_.clear();
   // Bounds on any state's |profit| and |weight| and on the lower bound: the totals of the
   // items that can fit, and the capacity (in 128 bits: together they may pass 2^63).
   profitReach_ = 1;
   weightReach_ = static_cast<Wide>(capacity_) + 1;
   for (std::size_t i = 0; i < n; ++i) {
      if (i > 0 && i % setUpPoll == 0 && stopped && stopped()) return false;
      if (standard_->weight(i) <= capacity_) {
         positions_.push_back(static_cast<std::uint32_t>(i));
         divisor = std::gcd(divisor, standard_->weight(i));
         profitStep = std::gcd(profitStep, standard_->profit(i));
         profitReach_ += standard_->profit(i);
         weightReach_ += standard_->weight(i);
      }
   }
   // Every selection weighs a multiple of the weights' common divisor: the rest of the room
   // is never used, and leaving it out tightens every bound.
   if (divisor > 1) capacity_ -= capacity_ % divisor;
   // Likewise every selection's profit is a multiple of the profits' common divisor: a bound
   // rounds down to one, and a better selection has at least the next one.
   profitStep_ = std::max<std::int64_t>(profitStep, 1);
   if (!findBreak(stopped)) return false;
   best_.selection.assign(n, false);
   for (std::size_t k = 0; k < break_; ++k) best_.selection[positions_[k]] = true;
   prepared_ = true;
   if (break_ == positions_.size()) {  // everything fits
      best_.profit = breakProfit_;
      setLower(breakProfit_);
      upper_ = breakProfit_;
      status_ = ExactStatus::Proved;
      return true;
   }
   // The greedy fill of the break solution: a first lower bound, with its selection.
   std::int64_t weight = breakWeight_;
   std::int64_t profit = breakProfit_;
   for (std::size_t k = break_; k < positions_.size(); ++k) {
      const std::uint32_t item = positions_[k];
      if (weight + standard_->weight(item) <= capacity_) {
         weight += standard_->weight(item);
         profit += standard_->profit(item);
         best_.selection[item] = true;
      }
   }
   best_.profit = profit;
   setLower(profit);
   // Dantzig's bound: the break item taken in part.
   const std::uint32_t b = positions_[break_];
   upper_ = onStep(breakProfit_ + clampToInt64(static_cast<Wide>(capacity_ - breakWeight_) *
                                               standard_->profit(b) / standard_->weight(b)));
   listBound_ = upper_;
   left_ = static_cast<std::ptrdiff_t>(break_) - 1;
   leftSorted_ = break_;
   right_ = break_;
   rightSorted_ = break_ + 1;
   rightFixed_ = positions_.size();
   chooseLayout();
   std::visit(
       [this](auto& lists) {
          lists.states.push_back(lists.layout.encode({breakWeight_, breakProfit_, 0}));
       },
       lists_);
   return true;
}

// Weighted selection: partitions around a pivot ratio and keeps the side that holds the first
// item that no longer fits, so that positions before the break item hold ratios at least its
// own and positions after it at most, in O(n) expected time. False when `stopped` cut it short.
bool Minknap::findBreak(const std::function<bool()>& stopped) {
   const Instance& in = *standard_;
   const auto compare = [&in](std::uint32_t a, std::uint32_t b) {
      const Wide l = static_cast<Wide>(in.profit(a)) * in.weight(b);
      const Wide r = static_cast<Wide>(in.profit(b)) * in.weight(a);
      return l > r ? 1 : (l < r ? -1 : 0);
   };
   std::size_t lo = 0;
   std::size_t hi = positions_.size();
   std::int64_t room = capacity_;
   breakProfit_ = 0;
   while (lo < hi) {
      if (hi - lo > setUpPoll && stopped && stopped()) return false;
      // Median of three as the pivot.
      std::uint32_t a = positions_[lo], b = positions_[lo + (hi - lo) / 2], c = positions_[hi - 1];
      if (compare(a, b) < 0) std::swap(a, b);
      if (compare(b, c) < 0) std::swap(b, c);
      if (compare(a, b) < 0) std::swap(a, b);
      const std::uint32_t pivot = b;
      // [lo, high): higher ratio; [high, equal): equal; [more, hi): lower.
      std::size_t high = lo, equal = lo, more = hi;
      while (equal < more) {
         const int order = compare(positions_[equal], pivot);
         if (order > 0) {
            std::swap(positions_[high++], positions_[equal++]);
         } else if (order < 0) {
            std::swap(positions_[equal], positions_[--more]);
         } else {
            ++equal;
         }
      }
      std::int64_t highWeight = 0;
      for (std::size_t k = lo; k < high && highWeight <= room; ++k)
         highWeight += in.weight(positions_[k]);
      if (highWeight > room) {
         hi = high;
         continue;
      }
      for (std::size_t k = lo; k < high; ++k) breakProfit_ += in.profit(positions_[k]);
      room -= highWeight;
      for (std::size_t k = high; k < more; ++k) {
         const std::uint32_t item = positions_[k];
         if (in.weight(item) > room) {
            break_ = k;
            breakWeight_ = capacity_ - room;
            return true;
         }
         room -= in.weight(item);
         breakProfit_ += in.profit(item);
      }
      lo = more;
   }
   break_ = positions_.size();
   breakWeight_ = capacity_ - room;
   return true;
}

// The reduction test (Dembo and Hammer): with r the break item's ratio, no selection that fits
// has more profit than P + (c - W) r, where P and W are the break solution's totals, and one
// that changes item j from its break-solution value has |p_j - r w_j| less. When that is no
// more than the lower bound, item j keeps its break-solution value in every better selection.
bool Minknap::reducible(std::uint32_t item) const {
   const Instance& in = *standard_;
   const std::uint32_t b = positions_[break_];
   const Wide pb = in.profit(b), wb = in.weight(b);
   const Wide slack = static_cast<Wide>(in.profit(item)) * wb - pb * in.weight(item);
   const Wide bound = static_cast<Wide>(breakProfit_) * wb + (capacity_ - breakWeight_) * pb -
                      (slack < 0 ? -slack : slack);
   return bound < static_cast<Wide>(wanted_) * wb;
}

bool Minknap::nextLeft() {
   if (left_ >= static_cast<std::ptrdiff_t>(leftSorted_)) return true;
   const auto higher = [this](std::uint32_t a, std::uint32_t b) {
      return higherRatio(*standard_, a, b);
   };
   for (std::size_t k = leftFixed_; k < leftSorted_; ++k) {
      if (reducible(positions_[k])) {
         std::swap(positions_[k], positions_[leftFixed_++]);
         ++reducedCount_;
      }
   }
   const std::size_t region = leftSorted_ - leftFixed_;
   if (region == 0) return false;
   const std::size_t chunk = std::min(region, std::max(firstChunk, break_ - leftSorted_));
   const auto first = positions_.begin() + static_cast<std::ptrdiff_t>(leftFixed_);
   const auto cut = positions_.begin() + static_cast<std::ptrdiff_t>(leftSorted_ - chunk);
   const auto last = positions_.begin() + static_cast<std::ptrdiff_t>(leftSorted_);
   std::nth_element(first, cut, last, higher);
   std::sort(cut, last, higher);
   leftSorted_ -= chunk;
   return true;
}

bool Minknap::nextRight() {
   if (right_ < rightSorted_) return true;
   const auto higher = [this](std::uint32_t a, std::uint32_t b) {
      return higherRatio(*standard_, a, b);
   };
   for (std::size_t k = rightSorted_; k < rightFixed_;) {
      if (reducible(positions_[k])) {
         std::swap(positions_[k], positions_[--rightFixed_]);
         ++reducedCount_;
      } else {
         ++k;
      }
   }
   const std::size_t region = rightFixed_ - rightSorted_;
   if (region == 0) return false;
   const std::size_t chunk = std::min(region, std::max(firstChunk, rightSorted_ - break_));
   const auto first = positions_.begin() + static_cast<std::ptrdiff_t>(rightSorted_);
   const auto cut = first + static_cast<std::ptrdiff_t>(chunk);
   const auto last = positions_.begin() + static_cast<std::ptrdiff_t>(rightFixed_);
   std::nth_element(first, cut, last, higher);
   std::sort(first, cut, higher);
   rightSorted_ += chunk;
   return true;
}

void Minknap::hear(const ExactControl& control) {
   if (!control.lowerBound) return;
   const std::int64_t told = control.lowerBound->load(std::memory_order_relaxed);
   std::int64_t standardProfit = 0;  // below the base, or too low to subtract it: no news
   if (!__builtin_sub_overflow(told, form_->baseProfit(), &standardProfit)) {
      if (standardProfit > lower_) setLower(standardProfit);
   }
}

std::size_t Minknap::states() const {
   return std::visit([](const auto& lists) { return lists.states.size(); }, lists_);
}

std::size_t Minknap::stateBytes() const {
   return std::visit(
       [](const auto& lists) { return sizeof(typename decltype(lists.states)::value_type); },
       lists_);
}

// States can be packed where a state's weight and profit fit in 96 bits (every state's totals
// are below the reach bounds). The lists start as they are, and are packed at the limit.
void Minknap::chooseLayout() {
   const auto bitsBelow = [](Wide reach) {
      unsigned bits = 0;
      while (bits < 127 && (Wide{1} << bits) < reach) ++bits;
      return bits;
   };
   const unsigned weightBits = bitsBelow(weightReach_);
   const unsigned profitBits = bitsBelow(profitReach_);
   if (weightBits >= 1 && profitBits >= 1 && weightBits <= 63 && profitBits <= 63 &&
       weightBits + profitBits <= 96) {
      packing_ = PackedStates(weightBits, profitBits);
   }
   historyBits_ = 64;
   listLimit_ = maxStates_;
   lists_ = StateLists<WideStates>{};
}

// At the limit of the wide layout, packs the list (the step under way starts again): the
// packed layout holds half as many more states in the same memory. It is not faster: 11.9
// against 8.4 ns a state merged on multiple strongly correlated items (10^4 of them,
// R = 10^5, up to 2 * 10^6 states), 9.4 against 10.2 ns on circle items (10^5, R = 10^5,
// 4 * 10^6 states). False when the list is packed already or cannot be.
bool Minknap::packAtTheLimit() {
   auto* wide = std::get_if<StateLists<WideStates>>(&lists_);
   if (!packing_ || !wide) return false;
   decltype(wide->merged)().swap(wide->merged);
   StateLists<PackedStates> packed{*packing_, {}, {}};
   packed.states.reserve(wide->states.size());
   for (const ExactState& state : wide->states) packed.states.push_back(packing_->encode(state));
   historyBits_ = packing_->historyBits();  // the oldest steps of the histories are dropped
   listLimit_ = maxStates_ / 2 * 3;
   lists_ = std::move(packed);
   return true;
}

void Minknap::setLower(std::int64_t profit) {
   lower_ = profit;
   wanted_ = static_cast<std::int64_t>((floorDiv(profit, profitStep_) + 1) * profitStep_);
}

std::int64_t Minknap::onStep(std::int64_t bound) const {
   return static_cast<std::int64_t>(floorDiv(bound, profitStep_) * profitStep_);
}

void Minknap::record(const ExactState& s, std::size_t step, std::uint32_t item) {
   setLower(s.profit);
   best_.profit = s.profit;
   best_.history = s.history;
   best_.step = step;
   best_.lastItem = item;
   best_.fromState = true;
   best_.paired.reset();
   best_.formSelection.clear();
}

// Lower bounds from the states and the items outside the core (Martello, Pisinger and Toth,
// 1999): each state that fits paired with the most profitable item outside that fits in its
// room, each state over the capacity with the least profitable item of the break solution
// outside that sheds its excess. A pass costs a binary search a state, and waits until the
// merges have done eight times its work. (A greedy fill of the fitting state of the largest
// bound, tried beside it, never gave the best selection on the instances measured.) The
// control's deadline ends it, with the best pairing found so far: a pass over 1.8 * 10^7 states
// takes 0.14 s, and ran past the end of a budget.
void Minknap::completeStates(const std::function<bool()>& deadline) {
   nextCompletionWork_ = work_ * 2;
   const std::size_t n = states();
   const std::size_t leftEnd = left_ >= 0 ? static_cast<std::size_t>(left_) + 1 : 0;
   const std::size_t outside =
       (leftEnd > leftFixed_ ? leftEnd - leftFixed_ : 0) + (rightFixed_ - right_);
   if (steps_.empty() || outside == 0 || work_ < 8 * (n + outside)) return;
   const Instance& in = *standard_;
   // Outside on the right (not packed) and on the left (packed), by weight.
   const ItemsByWeight right(in, {positions_.begin() + static_cast<std::ptrdiff_t>(right_),
                                  positions_.begin() + static_cast<std::ptrdiff_t>(rightFixed_)});
   std::vector<std::uint32_t> packedOutside;
   if (leftEnd > leftFixed_) {
      packedOutside.assign(positions_.begin() + static_cast<std::ptrdiff_t>(leftFixed_),
                           positions_.begin() + static_cast<std::ptrdiff_t>(leftEnd));
   }
   const ItemsByWeight left(in, packedOutside);
   ExactState best{0, lower_, 0};
   std::optional<std::uint32_t> bestItem;
   std::visit(
       [&](const auto& lists) {
          std::size_t sincePoll = 0;
          for (const auto& stored : lists.states) {
             if (++sincePoll == pollInterval) {
                sincePoll = 0;
                if (deadline && deadline()) break;
             }
             const ExactState s = lists.layout.decode(stored);
             if (s.weight <= capacity_) {
                const std::optional<std::uint32_t> add =
                    right.mostProfitableWithin(capacity_ - s.weight);
                if (add && s.profit + in.profit(*add) > best.profit) {
                   best = s;
                   best.profit += in.profit(*add);
                   bestItem = add;
                }
             } else {
                // The least profitable of the items that shed the excess.
                const std::optional<std::uint32_t> drop =
                    left.leastProfitableFrom(s.weight - capacity_);
                if (drop && s.profit - in.profit(*drop) > best.profit) {
                   best = s;
                   best.profit -= in.profit(*drop);
                   bestItem = drop;
                }
             }
          }
       },
       lists_);
   if (bestItem) {  // above the lower bound
      record(best, steps_.size() - 1, steps_.back());
      best_.paired = bestItem;
   }
}

// The bound over the list as it stands: the one its merge measured (see merge()). Items
// reduced since only lower the next ratios, so it holds. A pass over the list to divide each
// state's bound made a pause at 3.6 * 10^7 states take 0.2 s.
void Minknap::refreshUpperBound() {
   if (states() == 0) {
      upper_ = lower_;
      return;
   }
   upper_ = std::max(lower_, std::min(upper_, onStep(listBound_)));
}

// The items not fixed by the reduction test, and the totals of those fixed in (packed).
Minknap::FreeItems Minknap::freeItems() const {
   const Instance& in = *standard_;
   FreeItems free;
   for (std::size_t k = 0; k < leftFixed_; ++k) {
      free.fixedProfit += in.profit(positions_[k]);
      free.fixedWeight += in.weight(positions_[k]);
   }
   for (std::size_t k = leftFixed_; k < rightFixed_; ++k) {
      free.profits.push_back(in.profit(positions_[k]));
      free.weights.push_back(in.weight(positions_[k]));
   }
   return free;
}

void Minknap::tightenByCardinality(const ExactControl& control) {
   const FreeItems free = freeItems();
   const std::int64_t bound =
       free.fixedProfit + cardinalityBound(free.profits, free.weights, capacity_ - free.fixedWeight,
                                           lower_ - free.fixedProfit, mustEnd(control));
   upper_ = std::max(lower_, std::min(upper_, onStep(bound)));
}

// Tried again, with four times the count vectors, each time the work has grown fourfold while
// the search of the counts is cut; never again once no class qualifies or it is done.
void Minknap::tightenByClasses(const ExactControl& control) {
   nextClassWork_ = work_ * 4;
   // Its relaxations hold the other items once for each counted class: up to 2^16 free items.
   if (rightFixed_ - leftFixed_ > classBoundItems) {
      nextClassWork_ = std::numeric_limits<std::uint64_t>::max();
      return;
   }
   const FreeItems free = freeItems();
   const ClassBound bound = classBound(free.profits, free.weights, capacity_ - free.fixedWeight,
                                       std::max<std::uint64_t>(work_ / 4, 1), mustEnd(control));
   if (!bound.counted || bound.value) nextClassWork_ = std::numeric_limits<std::uint64_t>::max();
   if (!bound.value) return;
   // Its selection, often the optimum where the classes decide: the solver's best if better.
   if (free.fixedProfit + bound.selectionProfit > lower_) {
      std::vector<bool> x(standard_->size(), false);
      for (std::size_t k = 0; k < leftFixed_; ++k) x[positions_[k]] = true;
      for (std::size_t i = 0; i < bound.selection.size(); ++i) {
         if (bound.selection[i]) x[positions_[leftFixed_ + i]] = true;
      }
      best_.profit = free.fixedProfit + bound.selectionProfit;
      best_.fromState = false;
      best_.selection = std::move(x);
      best_.formSelection.clear();
      setLower(best_.profit);
   }
   upper_ = std::max(lower_, std::min(upper_, onStep(free.fixedProfit + *bound.value)));
}

// Each unit not tried yet in turn while the bound stays above the best value; its selection,
// where it fits, is the solver's best if better.
void Minknap::tightenByDivisor(const ExactControl& control) {
   const FreeItems free = freeItems();
   const std::int64_t room = capacity_ - free.fixedWeight;
   const std::uint64_t cells = divisorCellsPerState * work_;
   bool cut = false;
   for (const std::int64_t unit : divisorUnits(free.weights, room, divisorMaxUnits, divisorTries)) {
      if (lower_ >= upper_) break;
      if (std::find(divisorTried_.begin(), divisorTried_.end(), unit) != divisorTried_.end()) {
         continue;
      }
      const std::optional<DivisorBound> bound =
          divisorBound(free.profits, free.weights, room, unit, cells, mustEnd(control));
      if (!bound) {
         cut = true;
         continue;
      }
      divisorTried_.push_back(unit);
      if (!bound->selection.empty() && free.fixedProfit + bound->selectionProfit > lower_) {
         std::vector<bool> x(standard_->size(), false);
         for (std::size_t k = 0; k < leftFixed_; ++k) x[positions_[k]] = true;
         for (std::size_t i = 0; i < bound->selection.size(); ++i) {
            if (bound->selection[i]) x[positions_[leftFixed_ + i]] = true;
         }
         best_.profit = free.fixedProfit + bound->selectionProfit;
         best_.fromState = false;
         best_.selection = std::move(x);
         best_.formSelection.clear();
         setLower(best_.profit);
      }
      upper_ = std::max(lower_, std::min(upper_, onStep(free.fixedProfit + bound->value)));
   }
   nextDivisorWork_ = cut ? work_ * 4 : std::numeric_limits<std::uint64_t>::max();
}

// Balknap on the standard form's items, where a few kinds of items repeat (equal items were
// merged into at most 1024 bounded ones): those instances (the spanner classes, at most 20
// kinds) have small weights and thousands of items in doubt, which the merged items make heavy
// for the merges, while Balknap's table holds few fillings (10^5 spanner items at R = 1000 in
// 10 to 50 ms, where the merges took 100 to 400 ms). Tried when the merges have done 2^18
// states, with as much work, and again at 2^20, once they have done one for each item too
// (its set-up sorts them all: past 2^20 items, never). Its table and its log stay within that
// work (clearing the table costs as much) and a sixteenth of the states' memory. Tried on
// every instance, it settled none of the others and cost up to 1.7 times the merges' time
// (almost strongly correlated items at 10^4); on those of up to 1000 kinds (circle, multiple
// strongly correlated at R = 1000) up to 1.6 times.
void Minknap::tightenByBalancing(const ExactControl& control) {
   const Instance& items = form_->reduced();
   if (!merging_ || merging_->merged().size() > balanceKinds || items.size() > lastBalanceWork) {
      nextBalanceWork_ = std::numeric_limits<std::uint64_t>::max();
      return;
   }
   if (work_ < items.size()) {
      nextBalanceWork_ = items.size();
      return;
   }
   BalancedLimits limits;
   limits.work = nextBalanceWork_;
   limits.cells = limits.changes =
       std::min<std::uint64_t>({limits.cells, maxStates_ * bytesPerState / 16 / 8, limits.work});
   nextBalanceWork_ = nextBalanceWork_ < lastBalanceWork
                          ? lastBalanceWork
                          : std::numeric_limits<std::uint64_t>::max();
   // Its table spans twice the largest weight by the gap: skipped before its sort when that
   // cannot fit.
   const std::int64_t heaviest = *std::max_element(items.weights().begin(), items.weights().end());
   if (2 * Wide(heaviest) * (Wide(upper_) - lower_ + 1) > Wide(limits.cells)) return;
   std::optional<BalancedOptimum> answer;
   try {
      answer = balancedOptimum(items.profits(), items.weights(), items.capacity(),
                               std::max<std::int64_t>(lower_, 0), limits, mustEnd(control));
   } catch (const std::bad_alloc&) {  // the merges go on without it
      return;
   }
   if (!answer) return;
   balanced_ = true;
   if (answer->profit > lower_ && !answer->selection.empty()) {
      best_.profit = answer->profit;
      best_.fromState = false;
      best_.formSelection = std::move(answer->selection);
      setLower(best_.profit);
   }
   upper_ = std::max(lower_, std::min(upper_, answer->profit));
}

ExactStatus Minknap::run(const ExactControl& control) {
   if (!prepared_ && !prepare(mustEnd(control))) return status_;
   if (status_ != ExactStatus::Paused || released_) return status_;
   try {
      return search(control);
   } catch (const std::bad_alloc&) {
      // The lists as they were before the step: the bound over them stands.
      pending_.reset();
      std::visit([](auto& lists) { decltype(lists.merged)().swap(lists.merged); }, lists_);
      status_ = ExactStatus::MemoryLimit;
      refreshUpperBound();
      return status_;
   }
}

void Minknap::release() {
   // Swapped with empty lists: assigning {} would keep their capacity.
   std::visit(
       [](auto& lists) {
          decltype(lists.states)().swap(lists.states);
          decltype(lists.merged)().swap(lists.merged);
       },
       lists_);
   pending_.reset();
   released_ = true;
}

ExactStatus Minknap::search(const ExactControl& control) {
   const std::uint64_t workEnd = control.workLimit > 0 ? work_ + control.workLimit
                                                       : std::numeric_limits<std::uint64_t>::max();
   while (true) {
      hear(control);
      if (work_ >= nextBalanceWork_) tightenByBalancing(control);
      // The bound costs about 128 passes over the free items: it waits until the merges have
      // done as much work (at 10^6 free items it took 2 s, the merges 15 ms).
      const std::size_t free = rightFixed_ - leftFixed_;
      if (work_ >= nextCardinalityWork_ && work_ >= cardinalityPassCost * free) {
         nextCardinalityWork_ = work_ * 2;
         if (free != cardinalityFree_ || lower_ != cardinalityLower_) {
            cardinalityFree_ = free;
            cardinalityLower_ = lower_;
            tightenByCardinality(control);
         }
      }
      if (work_ >= nextClassWork_) tightenByClasses(control);
      if (work_ >= nextDivisorWork_) tightenByDivisor(control);
      if (!pending_ && work_ >= nextCompletionWork_) completeStates(mustEnd(control));
      if (states() == 0 || lower_ >= upper_) break;
      const bool hasLeft = nextLeft();
      const bool hasRight = nextRight();
      if (!pending_) {
         if (!hasLeft && !hasRight) break;
         const bool useLeft = hasLeft && (!hasRight || addLeftNext_);
         const std::uint32_t item =
             useLeft ? positions_[static_cast<std::size_t>(left_)] : positions_[right_];
         if (reducible(item)) {
            useLeft ? --left_ : ++right_;
            ++reducedCount_;
            continue;
         }
         if ((control.stop && control.stop()) || work_ >= workEnd) return pause(status_);
         startMerge(item, useLeft);
      }
      // The item leaves its side while it merges, so that the bounds look past it.
      const bool removing = pending_->removing;
      removing ? --left_ : ++right_;
      const ExactStatus merged = merge(control, workEnd);
      if (merged != ExactStatus::Proved) {  // paused inside the merge, or out of room
         removing ? ++left_ : --right_;
         if (merged == ExactStatus::MemoryLimit && packAtTheLimit()) {
            startMerge(pending_->item, removing);  // the step again, packed
            continue;
         }
         if (merged == ExactStatus::MemoryLimit) {
            pending_.reset();
            status_ = merged;
         }
         return pause(status_);
      }
      std::visit([](auto& lists) { std::swap(lists.states, lists.merged); }, lists_);
      steps_.push_back(pending_->item);
      addLeftNext_ = !removing;
      pending_.reset();
   }
   status_ = ExactStatus::Proved;
   upper_ = lower_;
   release();
   return status_;
}

// A step from its start: the merged list reserved for its largest size (twice the list, at
// most the limit), so that its memory stays within the limit.
void Minknap::startMerge(std::uint32_t item, bool removing) {
   pending_ = PendingMerge{item, removing};
   std::visit(
       [this](auto& lists) {
          lists.merged.clear();
          lists.merged.reserve(std::min(2 * lists.states.size(), listLimit_));
       },
       lists_);
}

// The upper bound over the list as it stands before any step under way, which is kept.
ExactStatus Minknap::pause(ExactStatus status) {
   refreshUpperBound();
   return status;
}

// One step: every state with the item at its break-solution value (unchanged) and with it
// changed (shifted by the item's weight and profit, up when the item is added, down when it is
// removed), merged by weight; dominated and fathomed states are dropped. Returns Proved when
// the step is complete, Paused where it stopped (the next call goes on from there).
ExactStatus Minknap::merge(const ExactControl& control, std::uint64_t workEnd) {
   return std::visit([&](auto& lists) { return mergeLists(lists, control, workEnd); }, lists_);
}

template <class Layout>
ExactStatus Minknap::mergeLists(StateLists<Layout>& lists, const ExactControl& control,
                                std::uint64_t workEnd) {
   const Instance& in = *standard_;
   PendingMerge& at = *pending_;
   const std::uint32_t item = at.item;
   const std::int64_t dw = at.removing ? -in.weight(item) : in.weight(item);
   const std::int64_t dp = at.removing ? -in.profit(item) : in.profit(item);
   const std::size_t step = steps_.size();
   const bool hasLeft = nextLeft();
   const bool hasRight = nextRight();
   const Wide pl = hasLeft ? in.profit(positions_[static_cast<std::size_t>(left_)]) : 0;
   const Wide wl = hasLeft ? in.weight(positions_[static_cast<std::size_t>(left_)]) : 1;
   const Wide pr = hasRight ? in.profit(positions_[right_]) : 0;
   const Wide wr = hasRight ? in.weight(positions_[right_]) : 1;

   // A state's bound, with the core of the items added so far: items left of it have ratios
   // at least r_l = pl / wl (the next left item's), those right of it at most r_r = pr / wr,
   // and r_r <= r_l. A state that fits gains at most r_r per unit of room left; one over the
   // capacity must shed its excess at r_l or more. Kept in its numerator, over wr or wl: the
   // state survives when it reaches the next better profit, and the largest numerators of the
   // survivors give the list's bound, divided once.
   // The products fit in 64 bits when every profit and weight of a state times the ratio's parts
   // stays below 2^62 (then a sum of two of them does too): 64-bit products there, 128-bit ones
   // elsewhere. Under callgrind, 10^7 states of strongly correlated and circle instances (10^4
   // items, R = 10^5) cost 131 and 118 instructions a state, against 164 and 142 in 128 bits.
   const Wide reach = std::max(profitReach_ * std::max(wl, wr), weightReach_ * std::max(pl, pr));
   const bool narrow = reach < (Wide{1} << 62);
   Wide fitTop = at.fitTop, overTop = at.overTop;
   // Inlined: as a call, in the template, it made the merge 40 % slower (callgrind).
   const auto survives = [&](const ExactState& s) __attribute__((always_inline)) {
      if (s.weight <= capacity_) {
         Wide top;
         if (narrow) {
            const auto r = static_cast<std::int64_t>(wr);
            const std::int64_t narrowTop =
                s.profit * r + (capacity_ - s.weight) * static_cast<std::int64_t>(pr);
            if (narrowTop < wanted_ * r) return false;
            top = narrowTop;
         } else {
            top = static_cast<Wide>(s.profit) * wr + static_cast<Wide>(capacity_ - s.weight) * pr;
            if (top < static_cast<Wide>(wanted_) * wr) return false;
         }
         fitTop = std::max(fitTop, top);
         return true;
      }
      if (!hasLeft) return false;
      Wide top;
      if (narrow) {
         const auto l = static_cast<std::int64_t>(wl);
         const std::int64_t narrowTop =
             s.profit * l - (s.weight - capacity_) * static_cast<std::int64_t>(pl);
         if (narrowTop < wanted_ * l) return false;
         top = narrowTop;
      } else {
         top = static_cast<Wide>(s.profit) * wl - static_cast<Wide>(s.weight - capacity_) * pl;
         if (top < static_cast<Wide>(wanted_) * wl) return false;
      }
      overTop = std::max(overTop, top);
      return true;
   };

   const auto& from = lists.states;
   auto& into = lists.merged;
   const Layout& layout = lists.layout;
   const std::size_t n = from.size();
   std::size_t i = at.kept, j = at.shifted;
   std::int64_t lastProfit = at.lastProfit;
   std::size_t sincePoll = 0;
   const auto weight = [&](std::size_t k) { return layout.weight(from[k]); };
   const auto profit = [&](std::size_t k) { return layout.profit(from[k]); };
   const auto history = [&](std::size_t k) { return layout.history(from[k]); };
   while (i < n || j < n) {
      if (sincePoll == pollInterval) {
         sincePoll = 0;
         work_ += pollInterval;
         hear(control);
         if ((control.stop && control.stop()) || work_ >= workEnd) {
            at.kept = i;
            at.shifted = j;
            at.lastProfit = lastProfit;
            at.fitTop = fitTop;
            at.overTop = overTop;
            return ExactStatus::Paused;
         }
      }
      ++sincePoll;
      ExactState c;
      const bool takeKept = j == n || (i < n && weight(i) <= weight(j) + dw);
      const bool takeShifted = i == n || (j < n && weight(j) + dw <= weight(i));
      if (takeKept && takeShifted) {  // equal weights: the larger profit dominates
         const std::int64_t shiftedProfit = profit(j) + dp;
         c = profit(i) >= shiftedProfit
                 ? ExactState{weight(i), profit(i), history(i) << 1}
                 : ExactState{weight(j) + dw, shiftedProfit, history(j) << 1 | 1};
         ++i;
         ++j;
      } else if (takeKept) {
         c = {weight(i), profit(i), history(i) << 1};
         ++i;
      } else {
         c = {weight(j) + dw, profit(j) + dp, history(j) << 1 | 1};
         ++j;
      }
      if (c.profit <= lastProfit) continue;  // dominated by a lighter state
      lastProfit = c.profit;
      if (c.weight <= capacity_ && c.profit > lower_) record(c, step, item);
      if (!survives(c)) continue;
      if (into.size() == listLimit_) return ExactStatus::MemoryLimit;
      into.push_back(layout.encode(c));
   }
   work_ += sincePoll;
   const Wide none = std::numeric_limits<std::int64_t>::min();
   listBound_ = std::max(fitTop == none ? lower_ : clampToInt64(floorDiv(fitTop, wr)),
                         overTop == none ? lower_ : clampToInt64(floorDiv(overTop, wl)));
   return ExactStatus::Proved;
}

std::vector<bool> Minknap::unmerged(std::vector<bool> x) const {
   return merging_ ? merging_->expand(x) : x;
}

bool Minknap::recover(const ExactControl& control) {
   if (status_ != ExactStatus::Proved || !ownProfit()) return false;
   if (recovered_.empty()) {
      std::vector<bool> x = ownSelection(control);
      if (totalsOf(original_, x).profit == *ownProfit()) recovered_ = std::move(x);
   }
   return !recovered_.empty();
}

std::vector<bool> Minknap::ownSelection(const ExactControl& control) const {
   if (!recovered_.empty()) return recovered_;
   if (!prepared_ || best_.profit < 0) return {};
   if (!best_.formSelection.empty()) return form_->expand(best_.formSelection);
   if (!best_.fromState) return form_->expand(unmerged(best_.selection));
   const Instance& in = *standard_;
   std::vector<bool> x(in.size(), false);
   for (std::size_t k = 0; k < break_; ++k) x[positions_[k]] = true;
   // The last step of the history is the merge the best state came from, which may have been
   // paused and not be in steps_ yet.
   const std::size_t last = best_.step;
   const auto itemOf = [&](std::size_t s) { return s == last ? best_.lastItem : steps_[s]; };
   const std::size_t known = historyBits_;  // steps the history covers
   const std::size_t firstKnown = last + 1 >= known ? last + 1 - known : 0;
   for (std::size_t s = firstKnown; s <= last; ++s) {
      if ((best_.history >> (last - s)) & 1) x[itemOf(s)] = !x[itemOf(s)];
   }
   if (best_.paired) x[*best_.paired] = !x[*best_.paired];
   if (firstKnown > 0) {
      std::optional<std::vector<bool>> whole;
      try {
         whole = recoverEarlierSteps(std::move(x), firstKnown, control);
      } catch (const std::bad_alloc&) {  // no room for the smaller instance: the fallback
      }
      if (!whole) return form_->expand(unmerged(best_.selection));
      x = std::move(*whole);
   }
   return form_->expand(unmerged(std::move(x)));
}

// The items of steps [0, firstKnown) form a knapsack of their own: the room the others leave,
// and the profit the best state had from them, which some choice reaches. Solved within the
// memory the lists leave; none when it is stopped or has no room.
std::optional<std::vector<bool>> Minknap::recoverEarlierSteps(std::vector<bool> x,
                                                              std::size_t firstKnown,
                                                              const ExactControl& control) const {
   const Instance& in = *standard_;
   const Totals all = totalsOf(in, x);
   std::int64_t outsideWeight = all.weight, outsideProfit = all.profit;
   std::vector<std::int64_t> profits, weights;
   for (std::size_t s = 0; s < firstKnown; ++s) {
      const std::uint32_t item = steps_[s];
      profits.push_back(in.profit(item));
      weights.push_back(in.weight(item));
      if (x[item]) {
         outsideWeight -= in.weight(item);
         outsideProfit -= in.profit(item);
      }
   }
   const std::int64_t wanted = best_.profit - outsideProfit;
   const Instance earlier(std::move(profits), std::move(weights), capacity_ - outsideWeight);
   // The lists' memory still held, in states of the limit (48 bytes each).
   const std::size_t held = std::visit(
       [](const auto& lists) {
          const std::size_t bytes = (lists.states.capacity() + lists.merged.capacity()) *
                                    sizeof(typename decltype(lists.states)::value_type);
          return (bytes + Minknap::bytesPerState - 1) / Minknap::bytesPerState;
       },
       lists_);
   Minknap sub(earlier, held < maxStates_ ? maxStates_ - held : 2);
   const std::atomic<std::int64_t> known(wanted - 1);
   ExactControl subControl;
   subControl.stop = control.stop;
   subControl.lowerBound = &known;
   if (sub.run(subControl) != ExactStatus::Proved) return std::nullopt;
   const std::vector<bool> choice = sub.ownSelection(control);
   const Totals found = totalsOf(earlier, choice);
   if (found.profit < wanted || found.weight > earlier.capacity()) return std::nullopt;
   for (std::size_t s = 0; s < firstKnown; ++s) x[steps_[s]] = choice[s];
   return x;
}

}  // namespace knapsack
