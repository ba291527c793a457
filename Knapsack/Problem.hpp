// SPDX-License-Identifier: MIT
// The seam every knapsack model goes through. A Problem is one instance of some model as the
// tools and Python hold it: they read it, describe it, solve it under the common SolverOptions
// and report it in the one schema without knowing its model. A Model is what a model offers the
// front ends: its name, the layouts it reads and tells apart, the methods it solves by. The
// models of a build are a list the caller holds (allModels() in Knapsack/AllModels.hpp), so that
// the 0/1 library does not depend on the models that need more (the multidimensional one, CLP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/Solver.hpp"

namespace knapsack {

// Told of what a run is doing while it reports no stage ("solving the linear relaxation").
using PhaseHook = std::function<void(const std::string& phase)>;

// One instance of a model. Its methods are const and may be called at once from several
// threads: the runs of a batch solve one problem together. What a model computes once for all
// its runs (the 0/1 ranking and bounds, the multidimensional relaxation) it computes in the
// first run that needs it, within that run's budget, and every run's budget counts that time, so
// that runs are alike whatever the threads.
class Problem {
public:
   virtual ~Problem() = default;
   // The model's name, as `--problem` and Python say it: "0-1", "multidimensional", ...
   virtual std::string model() const = 0;
   // Its items.
   virtual std::size_t size() const = 0;
   // What a report says of it after its items: "capacity 20", "3 constraints, capacities 1 2 3".
   virtual std::string shape() const = 0;
   // What solves it under `options`, for a report: "exact solver and annealing, greedy start".
   virtual std::string solverText(const SolverOptions& options) const = 0;
   // Whether the model solves by `method` (the multidimensional model has no exact solver alone).
   virtual bool solves(Method method) const = 0;
   // Whether a proving run under a time budget gives its exact solver a thread of its own
   // beside the annealing (SolverOptions::exactThread): a run of it takes two threads.
   virtual bool pairsThreads() const = 0;
   // The relaxation's bound a status line measures gaps to, once a run has computed it.
   virtual std::optional<double> relaxationBound() const = 0;
   // One run. Its result's fields of other models are left empty (SolverResult).
   virtual SolverResult solve(const SolverOptions& options, const PhaseHook& phase = {}) const = 0;
   // The model's greedy selection, taken without a search (stop Greedy, iterations not
   // counted): the 0/1 greedy, the multidimensional relaxation's rounding repaired, the bounded
   // and unbounded greedy fillings.
   virtual SolverResult greedy() const = 0;
   // Its record for `method` ("solver", "anneal", "exact") with the bounds known, without runs
   // or where it came from: a set-up its runs share is made now when no run made it, but for
   // a multidimensional relaxation (which may take long: its bound is then not known).
   virtual BatchRecord record(const std::string& method) const = 0;
};

// A problem as a file gave it.
struct LoadedProblem {
   std::string file;  // the file as given ("-": standard input)
   std::string name;  // the file, or the name the file gives this problem
   Format format = Format::Plain;
   std::shared_ptr<const Problem> problem;
   std::optional<std::int64_t> fileOptimum;  // what the file claims, when it does: never proof
};

// What a model offers the front ends.
struct Model {
   std::string name;             // as Problem::model() says it
   std::vector<Format> layouts;  // the layouts it reads; `--problem auto` takes the first
                                 // model of the list that reads a file's layout
   // When the model has layouts of its own to tell from the 0/1 ones: the layout `source`'s
   // first bytes show, read in full (into source.text) to be sure; none when they do not show
   // one, with `note` saying why where the text fits a 0/1 layout as well. Throws FormatError
   // when they look like one that the text then does not hold.
   std::function<std::optional<Format>(Source& source, std::string& note)> tell;
   // Every problem of `source` in `format` (one of `layouts`); `notes` and `skipped` as
   // readInstances() has them.
   std::function<std::vector<LoadedProblem>(const Source& source, Format format,
                                            std::vector<std::string>& notes,
                                            std::vector<std::string>* skipped)>
       read;
};

// The model named `name` among `models`; none for another name.
const Model* modelNamed(const std::vector<Model>& models, const std::string& name);

// The names of `models`, with "auto" first: what `--problem` takes.
std::vector<std::string> problemNames(const std::vector<Model>& models);

// The layout of `source`: `requested`, or told apart (Auto) by each model's own layouts, then
// the 0/1 ones; `note` as resolveFormat()'s. Throws FormatError for a file that looks like a
// model's layout and is not, where the 0/1 layouts do not settle it either.
Format tellLayout(const std::vector<Model>& models, Source& source, Format requested,
                  std::string& note);

// Every problem of `source`: its layout `requested` or told apart (Auto), read as the model
// named `problem` ("auto": the first of `models` that reads the layout). Throws FormatError
// when the model does not read the layout, or the file is none of them; `note` says which
// layout was chosen where the first lines do not settle it (as resolveFormat()'s).
std::vector<LoadedProblem> readProblems(const std::vector<Model>& models, Source& source,
                                        Format requested, const std::string& problem,
                                        std::string& note, std::vector<std::string>& notes,
                                        std::vector<std::string>* skipped = nullptr);

// The whole text of `source`, a regular file read now.
std::string textOf(const Source& source);

// The problems of `source` in one of the 0/1 layouts (plain, pairs, CSV, indexed), each made of
// its instance by `make`: the 0/1 and the unbounded models read the same files.
std::vector<LoadedProblem> readZeroOneLayouts(
    const Source& source, Format format, std::vector<std::string>& notes,
    std::vector<std::string>* skipped,
    const std::function<std::shared_ptr<const Problem>(Instance)>& make);

// The one problem of `source` in a model's own layout `format` that holds one instance a file
// (bounded, multiple-choice, multiple), made by `make` of the source's whole text.
std::vector<LoadedProblem> readOneProblem(
    const Source& source, Format format,
    const std::function<std::shared_ptr<const Problem>(const std::string& text)>& make);

// A result of `counts`, the copies taken of each item, with their totals: its selection the
// items taken at least once (for the models whose items have several copies).
SolverResult resultOfCounts(std::vector<std::int64_t> counts, std::int64_t profit,
                            std::int64_t weight, bool feasible);

}  // namespace knapsack
