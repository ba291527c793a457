// SPDX-License-Identifier: MIT
// The exact solver and the annealing together: the schedule of their turns, the thread the
// exact solver may have beside the annealing, and the incumbent they share. Either side's proof
// ends the run at once: the exact solver's, or the annealing reaching the exact upper bound.
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "Kestrel/Timer.hpp"
#include "Knapsack/ZeroOne/SolverRuns.hpp"

namespace knapsack {

namespace {

// States the exact solver merges in its first turn, in the run's own thread, about 15 ms: most
// instances are proved in it (a thread and the annealing's set-up would cost more), and it
// delays the annealing little on the others.
constexpr std::uint64_t firstTurnWork = std::uint64_t{1} << 20;
constexpr std::size_t firstTurnItems = std::size_t{1} << 20;
// In one thread the annealing hands the exact solver a turn once it has run this long: turns
// long enough that a turn's set-up is nothing.
constexpr double sharedTurnSeconds = 2e-3;
// The exact solver's turn is as long as the annealing's while the annealing finds better
// selections, and doubles, up to this many times the annealing's, with each turn in which it
// found none: the proof takes the time the annealing no longer uses.
constexpr double mostExactShare = 8;

class ProvingRun {
public:
   ProvingRun(const Instance& instance, const PreparedInstance* given,
              const SolverOptions& options);
   SolverResult run();

private:
   const PreparedInstance& prepared();
   bool userStop() const { return options.stopRequested && options.stopRequested(); }
   bool timeUp(double share) const {
      return options.timeLimit > 0 && clock.inSecs() >= share * options.timeLimit;
   }
   bool exactLive() const { return !exactFailed && exact->status() == ExactStatus::Paused; }
   // Why an unproved run ended: Ctrl-C, else its budget.
   Stop budgetStop() const {
      if (userStop()) return Stop::Interrupted;
      return options.iterations > 0 ? Stop::Iterations : Stop::Time;
   }
   void exactTurn(const std::function<bool()>& stop, std::uint64_t work,
                  const std::function<bool()>& deadline = {});
   void recoverSelection();
   void annealTurn();
   bool shareTheThread();
   void besideInAThread();
   void inOneThread();
   void countedTurns();
   SolverResult finish();

   const Instance& instance;
   const PreparedInstance* given;
   const SolverOptions& options;
   const kestrel::Timer clock{false};
   std::optional<PreparedInstance> own;
   std::optional<Minknap> exact;
   std::atomic<std::int64_t> incumbent{std::numeric_limits<std::int64_t>::min()};
   std::atomic<bool> settled{false};  // the exact solver proved the answer
   std::atomic<bool> annealingDone{false};
   bool exactFailed = false;  // an allocation failed outside the exact solver's own lists
   bool sharing = false;      // the annealing hands the exact solver turns of its thread
   double turnMark = 0;       // when the last turn the annealing handed over ended
   double exactShare = 1;     // the exact solver's next turn against the annealing's
   std::int64_t seenIncumbent = std::numeric_limits<std::int64_t>::min();  // at the last turn
   double exactSeconds = 0;
   SolverOptions annealing;
   SolverResult result;
};

ProvingRun::ProvingRun(const Instance& instance, const PreparedInstance* given,
                       const SolverOptions& options)
    : instance(instance), given(given), options(options), annealing(options) {
   // On the prepared instance's standard form when there is one; else its own, which costs
   // less than ranking when the first turn settles the instance.
   if (given) {
      exact.emplace(given->form(), exactStates(options));
   } else {
      exact.emplace(instance, exactStates(options));
   }
   annealing.stopRequested = [this] {
      return settled.load() || userStop() || (sharing && shareTheThread());
   };
}

const PreparedInstance& ProvingRun::prepared() {
   if (given) return *given;
   if (!own) own.emplace(instance, options.coreRadius, options.windowRadius);
   return *own;
}

void ProvingRun::exactTurn(const std::function<bool()>& stop, std::uint64_t work,
                           const std::function<bool()>& deadline) {
   const double started = clock.inSecs();
   ExactControl control;
   control.stop = stop;
   control.deadline = deadline;
   control.lowerBound = &incumbent;
   control.workLimit = work;
   try {
      if (exact->run(control) == ExactStatus::Proved) {
         recoverSelection();
         settled = true;
      }
   } catch (const std::bad_alloc&) {  // its standard form or order: the annealing goes on
      exactFailed = true;
   }
   exactSeconds += clock.inSecs() - started;
}

// The proved selection's choices, found where the proof was: beside the annealing in the
// exact solver's thread, so that a proof whose recovery the budget cuts leaves the annealing's
// whole run (it ended at the proof, without its last steps). Stopped by the user, the end of
// the budget's tolerance, or the annealing reaching the optimum.
void ProvingRun::recoverSelection() {
   ExactControl control;
   control.stop = [this] {
      return userStop() || pastTolerance(options, clock.inSecs()) ||
             incumbent.load() >= exact->upperBound();
   };
   exact->recover(control);
}

// Asked by the annealing after each of its stages in one thread: a turn for the exact solver
// (exactShare times the annealing's since the last), and whether the answer is proved, by the
// exact solver or by the annealing's best reaching the exact upper bound.
bool ProvingRun::shareTheThread() {
   const double now = clock.inSecs();
   if (exactLive() && now - turnMark >= sharedTurnSeconds) {
      const std::int64_t best = incumbent.load();
      exactShare = best > seenIncumbent ? 1 : std::min(2 * exactShare, mostExactShare);
      seenIncumbent = best;
      const double end = now + exactShare * (now - turnMark);
      const auto mustEnd = [this] { return userStop() || timeUp(1.0); };
      exactTurn([mustEnd, this, end] { return mustEnd() || clock.inSecs() >= end; }, 0, mustEnd);
      turnMark = clock.inSecs();
   }
   if (settled) return true;
   const ExactStatus status = exact->status();
   return !exactFailed && (status == ExactStatus::Paused || status == ExactStatus::MemoryLimit) &&
          incumbent.load() >= exact->upperBound();
}

void ProvingRun::annealTurn() {
   if (settled || userStop()) return;
   if (options.timeLimit > 0) {
      annealing.timeLimit = options.timeLimit - clock.inSecs();
      if (annealing.timeLimit <= 0) return;
   }
   turnMark = clock.inSecs();
   result = anneal(prepared(), annealing, &incumbent);
}

// The exact solver in a thread of its own beside the annealing, pruning with the annealing's
// best and ending it by its proof; joined however the annealing ends, an exception included.
// Without a thread (no memory for its stack, a limit on threads) the two share this one.
void ProvingRun::besideInAThread() {
   std::exception_ptr failure;
   std::optional<std::thread> worker;
   try {
      worker.emplace([this, &failure] {
         try {
            exactTurn([this] { return annealingDone.load() || userStop() || timeUp(1.0); }, 0);
         } catch (...) {
            failure = std::current_exception();
         }
      });
   } catch (const std::system_error&) {
      inOneThread();
      return;
   }
   {
      struct Joining {
         std::thread& thread;
         std::atomic<bool>& done;
         ~Joining() {
            done = true;
            thread.join();
         }
      } joining{*worker, annealingDone};
      annealTurn();
   }
   if (failure) std::rethrow_exception(failure);
}

void ProvingRun::inOneThread() {
   sharing = true;
   annealTurn();
   sharing = false;
   if (!userStop() && exactLive() && !settled) {
      exactTurn([this] { return userStop() || timeUp(1.0); }, 0);
   }
}

// Under an iteration budget the exact solver's turns are measured in states (exactWork per
// iteration), so that the answer depends only on the instance and the options.
void ProvingRun::countedTurns() {
   // In double first: 8 states for each of 2^62 iterations would not fit in 64 bits.
   const auto work = static_cast<std::uint64_t>(
       std::min(options.exactWork * static_cast<double>(options.iterations), 1e18));
   const auto stop = [this] { return userStop() || timeUp(1.0); };
   exactTurn(stop, std::max<std::uint64_t>(1, work / 4));
   annealTurn();
   if (!userStop() && exactLive() && !settled) exactTurn(stop, std::max<std::uint64_t>(1, work));
}

SolverResult ProvingRun::run() {
   if (options.iterations > 0) {
      countedTurns();
   } else {
      // A first turn here: most instances are proved in it. On large ones the exact solver's
      // O(n) preparation had better go beside the annealing's set-up.
      if (instance.size() <= firstTurnItems) {
         exactTurn([this] { return userStop() || timeUp(0.01); }, firstTurnWork);
      }
      if (!settled && options.exactThread) {
         besideInAThread();
      } else if (!settled) {
         inOneThread();
      }
   }
   return finish();
}

SolverResult ProvingRun::finish() {
   const bool annealed = !result.selection.empty();
   if (!annealed && instance.size() > 0) result.stop = budgetStop();
   if (!exactFailed) {
      takeExact(instance, *exact, result, options, [this] { return clock.inSecs(); });
   }
   SolverOptions quick = options;
   quick.timeLimit = 0;
   quick.iterations = 1;
   if (result.selection.size() != instance.size()) {
      // No items, or none fits: answered without a search. Else the budget ended before the
      // annealing began: its start.
      result = anneal(prepared(), quick, nullptr);
   } else if (!annealed && result.boundIsOptimum) {
      // Proved before the annealing began, and the budget ended before the proof's selection
      // was recovered: the annealing's start, when it is better than the solver's own.
      keepBetter(instance, result, anneal(prepared(), quick, nullptr).selection);
   }
   // The annealing stops as if interrupted when the exact solver proves the answer.
   if (!result.provenOptimal && (userStop() || result.stop == Stop::Interrupted)) {
      result.stop = budgetStop();
   }
   result.exactSeconds = exactSeconds;
   result.seconds = clock.inSecs();
   return result;
}

}  // namespace

SolverResult prove(const Instance& instance, const PreparedInstance* given,
                   const SolverOptions& options) {
   return ProvingRun(instance, given, options).run();
}

}  // namespace knapsack
