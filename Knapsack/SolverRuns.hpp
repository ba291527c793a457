// SPDX-License-Identifier: MIT
// The runs solve() chooses between, each in a file of its own: the annealing alone
// (AnnealingRun.cpp), the exact solver and the annealing together (ProvingRun.cpp), and the
// exact solver alone (Solver.cpp), with the step they share: taking the exact solver's answer.
#pragma once

#include <atomic>
#include <cstdint>

#include "Kestrel/Timer.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/Minknap.hpp"
#include "Knapsack/PreparedInstance.hpp"
#include "Knapsack/Solver.hpp"

namespace knapsack {

// The annealing alone; `publish` (may be null) is raised to every better profit that fits. A
// prepared instance of other radii than the options' is prepared again.
SolverResult anneal(const PreparedInstance& prepared, const SolverOptions& options,
                    std::atomic<std::int64_t>* publish);

// The exact solver and the annealing together, until the answer is proved or the budget ends.
// `given` may be null: the instance is then ranked only when the annealing is needed.
SolverResult prove(const Instance& instance, const PreparedInstance* given,
                   const SolverOptions& options);

// The selection and totals of `result` replaced by the exact solver's own best when that is
// better, and the bound and proof taken from the exact solver; `result.stop` is the caller's
// unless the answer is proved. The solver's state lists are freed first (no run follows), and
// `recovery` may stop the search for its selection's early choices. A selection whose totals
// are not the profit the solver claims, or that does not fit, is never taken.
void takeExact(const Instance& instance, Minknap& exact, SolverResult& result,
               const ExactControl& recovery);

// What stops the search for the early choices of the exact solver's selection: the user, or
// for an answer not proved the end of the budget's tolerance (3 %, at least 30 ms, past it).
ExactControl recoveryControl(const SolverOptions& options, const kestrel::Timer& clock,
                             const Minknap& exact);

// The states the exact solver may hold under `options` (its exactMemory, or the default).
std::size_t exactStates(const SolverOptions& options);

}  // namespace knapsack
