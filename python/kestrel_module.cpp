// SPDX-License-Identifier: MIT
// kestrel._kestrel, the compiled half of the Python package: the knapsack solver (solve,
// read_instances, generate), and the framework's searches over a problem written in Python
// (anneal, search).

// GCC 12 warns, wrongly, of a null argument to memmove when the annealing's list of observers
// first grows (from an empty vector, with a count of 0); the code is the standard library's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnonnull"
#endif

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Kestrel/Heuristics/IteratedLocalSearch/IteratedLocalSearch.hpp"
#include "Kestrel/Heuristics/LateAcceptance/LateAcceptance.hpp"
#include "Kestrel/Heuristics/ObservedSearch.hpp"
#include "Kestrel/Heuristics/ParallelTempering/ParallelTempering.hpp"
#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/Heuristics/TabuSearch/TabuSearch.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Kestrel/Xoshiro256.hpp"
#include "Knapsack/AllModels.hpp"
#include "Knapsack/Bounded/BoundedProblem.hpp"
#include "Knapsack/Generator.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Multidimensional/MkpGenerator.hpp"
#include "Knapsack/Multidimensional/MkpInstance.hpp"
#include "Knapsack/Multidimensional/MkpLp.hpp"
#include "Knapsack/Multidimensional/MkpProblem.hpp"
#include "Knapsack/Multidimensional/MkpSolver.hpp"
#include "Knapsack/Multiple/MultipleProblem.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceProblem.hpp"
#include "Knapsack/Parallel.hpp"
#include "Knapsack/Problem.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/Solver.hpp"
#include "Knapsack/Unbounded/UnboundedProblem.hpp"
#include "Knapsack/ZeroOne/Bounds.hpp"
#include "Knapsack/ZeroOne/DantzigBound.hpp"

namespace py = pybind11;

namespace {

// ---- the knapsack solver ----------------------------------------------------------------

// The integers of a one-dimensional buffer of integers of `T` (any stride), each checked to
// fit in 64 bits.
template <class T>
std::vector<std::int64_t> bufferIntegers(const py::buffer_info& info, const char* what) {
   std::vector<std::int64_t> out(static_cast<std::size_t>(info.shape[0]));
   const auto* base = static_cast<const char*>(info.ptr);
   for (std::size_t i = 0; i < out.size(); ++i) {
      T value;
      std::memcpy(&value, base + static_cast<std::ptrdiff_t>(i) * info.strides[0], sizeof value);
      if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
         if (value > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
            throw py::value_error(std::string(what) + " " + std::to_string(i) +
                                  " does not fit in 64 bits");
         }
      }
      out[i] = static_cast<std::int64_t>(value);
   }
   return out;
}

template <class Signed, class Unsigned>
std::vector<std::int64_t> bySign(bool isSigned, const py::buffer_info& info, const char* what) {
   return isSigned ? bufferIntegers<Signed>(info, what) : bufferIntegers<Unsigned>(info, what);
}

// The integers of `values` (any iterable of ints), each checked to fit in 64 bits. A buffer of
// integers (a NumPy array of any integer type, an array.array) is read as it is, without a
// Python call per element; a buffer of anything else is refused as the elements would be.
std::vector<std::int64_t> integers(const py::handle& values, const char* what) {
   if (PyObject_CheckBuffer(values.ptr()) && !py::isinstance<py::bytes>(values) &&
       !py::isinstance<py::bytearray>(values)) {
      const py::buffer_info info = py::reinterpret_borrow<py::buffer>(values).request();
      if (info.ndim == 1) {
         std::string format = info.format;
         if (!format.empty() && std::string("@=<>!").find(format[0]) != std::string::npos) {
            if (format[0] == '>' || format[0] == '!')
               format.clear();  // big-endian: element-wise
            else
               format.erase(0, 1);
         }
         // The letter says the sign (lower case: signed), the item size the width.
         if (format.size() == 1 && std::string("bBhHiIlLqQ").find(format[0]) != std::string::npos) {
            const bool isSigned = std::islower(static_cast<unsigned char>(format[0])) != 0;
            switch (info.itemsize) {
               case 1:
                  return bySign<std::int8_t, std::uint8_t>(isSigned, info, what);
               case 2:
                  return bySign<std::int16_t, std::uint16_t>(isSigned, info, what);
               case 4:
                  return bySign<std::int32_t, std::uint32_t>(isSigned, info, what);
               case 8:
                  return bySign<std::int64_t, std::uint64_t>(isSigned, info, what);
               default:
                  break;
            }
         }
      }
   }
   std::vector<std::int64_t> out;
   std::size_t index = 0;
   for (const py::handle item : values) {
      if (!PyIndex_Check(item.ptr())) {
         throw py::type_error(std::string(what) + " " + std::to_string(index) +
                              " is not an integer but " + Py_TYPE(item.ptr())->tp_name);
      }
      const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(item.ptr()));
      if (!number) throw py::error_already_set();  // its __index__ raised: that exception
      int overflow = 0;
      const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
      if (overflow != 0) {
         throw py::value_error(std::string(what) + " " + std::to_string(index) +
                               " does not fit in 64 bits");
      }
      out.push_back(value);
      ++index;
   }
   return out;
}

// One integer in 64 bits: `what` must be an integer (a float such as 20.0 is refused).
std::int64_t integer64(const py::handle& value, const char* what) {
   if (!PyIndex_Check(value.ptr())) {
      throw py::type_error(std::string(what) + " must be an integer, not " +
                           Py_TYPE(value.ptr())->tp_name);
   }
   const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
   if (!number) throw py::error_already_set();  // its __index__ raised: that exception
   int overflow = 0;
   const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
   if (overflow != 0) throw py::value_error(std::string(what) + " does not fit in 64 bits");
   return result;
}

knapsack::Instance instanceOf(const py::handle& profits, const py::handle& weights,
                              const py::handle& capacity) {
   std::vector<std::int64_t> p = integers(profits, "profit");
   std::vector<std::int64_t> w = integers(weights, "weight");
   if (p.size() != w.size()) {
      throw py::value_error("profits and weights differ in length: " + std::to_string(p.size()) +
                            " and " + std::to_string(w.size()));
   }
   return knapsack::Instance(std::move(p), std::move(w), integer64(capacity, "capacity"));
}

// The fields an observer's dict has for a stage of either annealing (the solver's Progress,
// the framework's AnnealingStage).
template <class Stage>
py::dict stageDict(const Stage& s) {
   py::dict stage;
   stage["stage"] = s.stage;
   stage["iterations"] = s.iterations;
   stage["seconds"] = s.seconds;
   stage["temperature"] = s.temperature;
   stage["acceptance"] = s.acceptance;
   stage["current"] = s.current;
   stage["best"] = s.best;
   return stage;
}

// A run's fields for the Python side's Run, named as in kp-solve's JSON records.
py::dict runDict(const knapsack::BatchRecord& batch, const knapsack::RunRecord& run) {
   const knapsack::SolverResult& r = run.result;
   bool exact = false;
   py::dict d;
   d["seed"] = run.seed;
   // The profit of a selection that fits; None when none does (a penalised value is no answer).
   d["value"] = r.feasible ? py::object(py::int_(r.profit)) : py::object(py::none());
   d["profit"] = r.profit;
   d["weight"] = r.weight;
   d["feasible"] = r.feasible;
   d["loads"] = r.loads.empty() ? py::object(py::none()) : py::object(py::cast(r.loads));
   d["counts"] = r.counts.empty() ? py::object(py::none()) : py::object(py::cast(r.counts));
   d["choices"] = r.choices.empty() ? py::object(py::none()) : py::object(py::cast(r.choices));
   d["assignment"] =
       r.assignment.empty() ? py::object(py::none()) : py::object(py::cast(r.assignment));
   d["seconds"] = r.seconds;
   d["iterations"] = r.iterations;
   d["stop"] = std::string(knapsack::stopName(r.stop));
   d["proven_optimal"] = r.provenOptimal;
   d["bound"] = r.bound;
   d["bound_is_optimum"] = r.boundIsOptimum;
   d["gap_percent"] = knapsack::gapPercent(batch, r, exact);
   return d;
}

// The fields of a batch for the Python side's Result: its best run's, with the items, and the
// instance's bounds and every run.
py::dict resultDict(const knapsack::BatchRecord& batch) {
   const knapsack::RunRecord& best = batch.runs[knapsack::bestRun(batch)];
   py::dict d = runDict(batch, best);
   std::vector<std::size_t> items;
   for (std::size_t i = 0; i < best.result.selection.size(); ++i) {
      if (best.result.selection[i]) items.push_back(i);
   }
   d["items"] = items;
   d["greedy"] = batch.greedy;
   d["dantzig_bound"] = batch.dantzigBound;
   d["upper_bound"] = batch.upperBound;
   d["optimum"] = batch.optimum;
   d.attr("pop")("bound");  // the run's own bound: the batch's upper bound is the tightest
   d.attr("pop")("bound_is_optimum");
   py::list seeds, runs;
   for (const knapsack::RunRecord& run : batch.runs) {
      seeds.append(run.seed);
      runs.append(runDict(batch, run));
   }
   d["seeds"] = seeds;
   d["runs"] = runs;
   return d;
}

// Looks for Ctrl-C on the thread that made it (the one Python's signal handlers run on), at
// most every 50 ms, and raises `stop` for the runs to see. Asked from any thread; the others'
// looks do nothing.
class SignalWatch {
public:
   explicit SignalWatch(std::atomic<bool>& stop)
       : stop_(stop), caller_(std::this_thread::get_id()) {}

   void look() {
      if (std::this_thread::get_id() != caller_) return;
      const auto now = std::chrono::steady_clock::now();
      if (now < next_) return;
      next_ = now + std::chrono::milliseconds(50);
      py::gil_scoped_acquire held;
      if (PyErr_CheckSignals() != 0) {
         PyErr_Clear();
         stop_ = true;
      }
   }

private:
   std::atomic<bool>& stop_;
   std::thread::id caller_;
   std::chrono::steady_clock::time_point next_{};
};

// Runs `work(k)` for k < tasks on `jobs` threads without the interpreter's lock. One task runs
// on this thread, which looks for Ctrl-C when the run asks whether to stop (a thread cost more
// than a small run); several run on threads of their own while this one looks every 50 ms.
void runWatchingSignals(std::size_t tasks, std::size_t jobs, SignalWatch& watch,
                        const std::function<void(std::size_t)>& work) {
   py::gil_scoped_release released;
   if (tasks == 1) {
      work(0);
      return;
   }
   knapsack::forEachTask(tasks, jobs, work, [&watch] { watch.look(); });
}

// The truth value of an observer's answer; an exception its __bool__ raises is raised here.
bool truthOf(const py::object& answer) {
   const int truth = PyObject_IsTrue(answer.ptr());
   if (truth < 0) throw py::error_already_set();
   return truth == 1;
}

// The compiled Instance: the library's 0/1 problem (the instance, with the ranking and bounds
// its solves share once made), its name and a CSV instance's z.
struct PyInstance {
   std::string name;
   std::shared_ptr<const knapsack::ZeroOneProblem> problem;
   std::optional<std::int64_t> optimum;  // a CSV instance's z, when its x checks
   const knapsack::Instance& instance() const { return problem->instance(); }
};

PyInstance toPython(knapsack::Instance in, std::string name, std::optional<std::int64_t> optimum) {
   return {std::move(name), std::make_shared<const knapsack::ZeroOneProblem>(std::move(in)),
           optimum};
}

// The compiled MultidimensionalInstance: the library's problem (the instance, with the
// relaxation its solves share once solved), its name and the file's best known value.
struct PyMkpInstance {
   std::string name;
   std::shared_ptr<const knapsack::mkp::MkpProblem> problem;
   std::optional<std::int64_t> optimum;  // the file's best known value, when it gives one
   const knapsack::mkp::MkpInstance& instance() const { return problem->instance(); }
};

PyMkpInstance toPython(knapsack::mkp::MkpInstance in, std::string name,
                       std::optional<std::int64_t> optimum) {
   knapsack::mkp::LoadedMkp loaded{name, std::move(in), optimum};
   return {std::move(name), std::make_shared<const knapsack::mkp::MkpProblem>(std::move(loaded)),
           optimum};
}

// The compiled instance of a model that Python knows by its problem and name alone
// (BoundedInstance, UnboundedInstance, MultipleChoiceInstance, MultipleInstance).
template <class ModelProblem>
struct PyHeld {
   std::string name;
   std::shared_ptr<const ModelProblem> problem;
   const auto& instance() const { return problem->instance(); }
};
using PyBoundedInstance = PyHeld<knapsack::bounded::BoundedProblem>;
using PyUnboundedInstance = PyHeld<knapsack::unbounded::UnboundedProblem>;
using PyMultipleChoiceInstance = PyHeld<knapsack::multiplechoice::MultipleChoiceProblem>;
using PyMultipleInstance = PyHeld<knapsack::multiple::MultipleProblem>;

// A problem read from a file, as the Python type of its model.
py::object toPython(knapsack::LoadedProblem loaded) {
   if (const auto zeroOne =
           std::dynamic_pointer_cast<const knapsack::ZeroOneProblem>(loaded.problem)) {
      return py::cast(PyInstance{loaded.name, zeroOne, loaded.fileOptimum});
   }
   if (const auto mkp =
           std::dynamic_pointer_cast<const knapsack::mkp::MkpProblem>(loaded.problem)) {
      return py::cast(PyMkpInstance{loaded.name, mkp, loaded.fileOptimum});
   }
   if (const auto bounded =
           std::dynamic_pointer_cast<const knapsack::bounded::BoundedProblem>(loaded.problem)) {
      return py::cast(PyBoundedInstance{loaded.name, bounded});
   }
   if (const auto unbounded =
           std::dynamic_pointer_cast<const knapsack::unbounded::UnboundedProblem>(loaded.problem)) {
      return py::cast(PyUnboundedInstance{loaded.name, unbounded});
   }
   if (const auto choice =
           std::dynamic_pointer_cast<const knapsack::multiplechoice::MultipleChoiceProblem>(
               loaded.problem)) {
      return py::cast(PyMultipleChoiceInstance{loaded.name, choice});
   }
   if (const auto multiple =
           std::dynamic_pointer_cast<const knapsack::multiple::MultipleProblem>(loaded.problem)) {
      return py::cast(PyMultipleInstance{loaded.name, multiple});
   }
   throw py::value_error("the " + loaded.problem->model() + " model has no Python instance type");
}

// The weights of a multidimensional instance row by row (one row of n per constraint, a
// sequence of sequences or a two-dimensional array).
std::vector<std::vector<std::int64_t>> weightRows(const py::handle& weights) {
   std::vector<std::vector<std::int64_t>> rows;
   for (const py::handle row : py::iterable(py::reinterpret_borrow<py::object>(weights))) {
      if (!py::isinstance<py::iterable>(row)) {
         throw py::type_error(
             "with a sequence of capacities, weights must be rows of integers, one row per "
             "capacity (or pass problem=\"multiple\" for knapsacks of those capacities); row " +
             std::to_string(rows.size() + 1) + " is " + Py_TYPE(row.ptr())->tp_name);
      }
      rows.push_back(integers(row, "weight"));
   }
   return rows;
}

// solve() and solve_instance(): the options are checked before the instance is made.
py::dict solveMade(const std::function<std::shared_ptr<const knapsack::Problem>()>& make,
                   std::optional<double> timeLimitGiven, std::optional<std::uint32_t> seed,
                   int runs, std::optional<int> jobs, const std::string& methodGiven,
                   std::optional<std::uint64_t> iterations, const py::object& observer,
                   const std::string& onInterrupt) {
   if (timeLimitGiven && !(*timeLimitGiven >= 0)) {
      throw py::value_error("time_limit must not be negative");
   }
   if (runs < 1) throw py::value_error("runs must be at least 1");
   if (jobs && (*jobs < 1 || *jobs > 4096)) throw py::value_error("jobs must be from 1 to 4096");
   if (iterations && *iterations == 0) throw py::value_error("iterations must be at least 1");
   // "solver", kp-solve's and the records' name of the default method; "default" is its
   // older name here, still taken.
   const std::string method = methodGiven == "default" ? "solver" : methodGiven;
   if (method != "solver" && method != "anneal" && method != "greedy" && method != "exact") {
      throw py::value_error(
          "method must be \"solver\", \"anneal\", \"greedy\" or \"exact\", not \"" + methodGiven +
          "\"");
   }
   // An iteration budget alone has no time limit; the exact method has none unless given.
   const double timeLimit = timeLimitGiven.value_or(
       iterations || method == "exact" ? 0.0 : knapsack::SolverOptions{}.timeLimit);
   if (timeLimit == 0 && !iterations && (method == "solver" || method == "anneal")) {
      throw py::value_error("a time_limit of 0 needs an iteration budget");
   }
   if (onInterrupt != "raise" && onInterrupt != "return") {
      throw py::value_error("on_interrupt must be \"raise\" or \"return\", not \"" + onInterrupt +
                            "\"");
   }
   // Run r uses seed + r: past 2^32 - 1 it would wrap onto the seeds of other runs.
   const std::uint32_t lastBase =
       std::numeric_limits<std::uint32_t>::max() - static_cast<std::uint32_t>(runs - 1);
   if (seed && *seed > lastBase) {
      throw py::value_error("seed + runs - 1 must be at most 4294967295");
   }
   const auto started = std::chrono::steady_clock::now();
   const std::shared_ptr<const knapsack::Problem> problem = make();
   if (method == "exact" && !problem->solves(knapsack::Method::Exact)) {
      throw py::value_error("the " + problem->model() +
                            " knapsack has no exact solver alone (method \"exact\")");
   }
   // Made from Python's numbers: that counts in the time limit, as reading a file in kp-solve
   // does not (the problem's own set-up, its runs count).
   const double madeSeconds =
       std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

   if (method == "greedy") {
      knapsack::RunRecord run;
      run.countsIterations = false;
      {
         py::gil_scoped_release released;  // a relaxation or a ranking needs no interpreter
         run.result = problem->greedy();
      }
      knapsack::BatchRecord batch = problem->record(method);
      batch.runs.push_back(std::move(run));
      return resultDict(batch);
   }

   std::random_device device("default");
   const std::uint32_t base =
       seed ? *seed : std::uniform_int_distribution<std::uint32_t>(0, lastBase)(device);
   knapsack::SolverOptions options;
   options.method = method == "exact"    ? knapsack::Method::Exact
                    : method == "anneal" ? knapsack::Method::Anneal
                                         : knapsack::Method::Prove;
   options.timeLimit = timeLimit > 0 ? std::max(1e-3, timeLimit - madeSeconds) : 0.0;
   options.iterations = iterations.value_or(0);
   std::atomic<bool> stop{false};
   std::atomic<bool> callbackStop{false};  // the observer asked the runs to end
   SignalWatch watch(stop);
   options.stopRequested = [&stop, &watch] {
      watch.look();
      return stop.load();
   };
   // The observer hears every run's stages, in the runs' threads, with the interpreter's lock
   // (held by the caller of hear()); a true answer ends every run.
   const auto hear = [&](const py::dict& stage) {
      bool asked = false;
      try {
         asked = truthOf(observer(stage));
      } catch (...) {
         stop = true;  // the other runs end too; the error is raised once they have
         throw;
      }
      if (asked) {
         callbackStop = true;
         stop = true;
      }
   };
   std::vector<knapsack::RunRecord> done(static_cast<std::size_t>(runs));
   std::vector<std::uint8_t> staged(done.size(), 0);  // whether run k told of a stage
   std::function<void(std::size_t, const knapsack::Progress&)> tell;
   if (!observer.is_none()) {
      tell = [&](std::size_t run, const knapsack::Progress& p) {
         staged[run] = 1;
         py::gil_scoped_acquire held;
         py::dict stage = stageDict(p);
         stage["run"] = run + 1;  // numbered from 1, as the runs of kp-solve's records
         stage["cycle"] = p.cycle;
         hear(stage);
      };
   }
   // A run that ends before its first stage (its start proved, or its budget spent on its
   // set-up) is heard once, as it ends, with what it found; the fields of a stage it does not
   // have are None.
   const auto tellEnded = [&](std::size_t run, const knapsack::SolverResult& r) {
      py::gil_scoped_acquire held;
      py::dict stage;
      stage["run"] = run + 1;
      stage["cycle"] = py::none();
      stage["stage"] = py::none();
      stage["iterations"] = r.iterations;
      stage["seconds"] = r.seconds;
      stage["temperature"] = py::none();
      stage["acceptance"] = py::none();
      stage["current"] = r.value;
      stage["best"] = r.feasible ? py::object(py::int_(r.profit)) : py::object(py::none());
      hear(stage);
   };
   const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
   const std::size_t allowed = jobs ? static_cast<std::size_t>(*jobs) : cores;
   const std::size_t threads =
       knapsack::runThreads(options, allowed, done.size(), problem->pairsThreads());
   runWatchingSignals(done.size(), threads, watch, [&](std::size_t k) {
      knapsack::SolverOptions mine = options;
      mine.seed = base + static_cast<std::uint32_t>(k);
      if (tell) mine.onStage = [&tell, k](const knapsack::Progress& p) { tell(k, p); };
      done[k].seed = mine.seed;
      done[k].result = problem->solve(mine);
      if (tell && !staged[k]) tellEnded(k, done[k].result);
   });
   knapsack::BatchRecord batch = problem->record(method);
   batch.runs = std::move(done);
   const bool interrupted = stop && !callbackStop;
   if (interrupted && onInterrupt == "raise") {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      throw py::error_already_set();
   }
   for (knapsack::RunRecord& run : batch.runs) {
      if (callbackStop && run.result.stop == knapsack::Stop::Interrupted) {
         run.result.stop = knapsack::Stop::Callback;
      }
   }
   batch.interrupted = interrupted;
   knapsack::settle(batch);
   return resultDict(batch);
}

py::dict solve(const py::handle& profits, const py::handle& weights, const py::handle& capacity,
               std::optional<double> timeLimit, std::optional<std::uint32_t> seed, int runs,
               std::optional<int> jobs, const std::string& method,
               std::optional<std::uint64_t> iterations, const py::object& observer,
               const std::string& onInterrupt) {
   const auto make = [&]() -> std::shared_ptr<const knapsack::Problem> {
      return std::make_shared<const knapsack::ZeroOneProblem>(
          instanceOf(profits, weights, capacity));
   };
   return solveMade(make, timeLimit, seed, runs, jobs, method, iterations, observer, onInterrupt);
}

// The multidimensional knapsack: weights row by row (one row of n per constraint, a sequence
// of sequences or a two-dimensional array) and one capacity per row.
py::dict solveMultidimensional(const py::handle& profits, const py::handle& weights,
                               const py::handle& capacities, std::optional<double> timeLimit,
                               std::optional<std::uint32_t> seed, int runs, std::optional<int> jobs,
                               const std::string& method, std::optional<std::uint64_t> iterations,
                               const py::object& observer, const std::string& onInterrupt) {
   const auto make = [&]() -> std::shared_ptr<const knapsack::Problem> {
      return toPython(knapsack::mkp::MkpInstance(integers(profits, "profit"), weightRows(weights),
                                                 integers(capacities, "capacity")),
                      "", std::nullopt)
          .problem;
   };
   return solveMade(make, timeLimit, seed, runs, jobs, method, iterations, observer, onInterrupt);
}

// The bounded knapsack: item types with their numbers of copies.
py::dict solveBounded(const py::handle& profits, const py::handle& weights,
                      const py::handle& capacity, const py::handle& copies,
                      std::optional<double> timeLimit, std::optional<std::uint32_t> seed, int runs,
                      std::optional<int> jobs, const std::string& method,
                      std::optional<std::uint64_t> iterations, const py::object& observer,
                      const std::string& onInterrupt) {
   const auto make = [&]() -> std::shared_ptr<const knapsack::Problem> {
      return std::make_shared<const knapsack::bounded::BoundedProblem>(
          knapsack::bounded::BoundedInstance(
              integers(profits, "profit"), integers(weights, "weight"), integers(copies, "copies"),
              integer64(capacity, "capacity")));
   };
   return solveMade(make, timeLimit, seed, runs, jobs, method, iterations, observer, onInterrupt);
}

// The unbounded knapsack: any number of copies of each item.
py::dict solveUnbounded(const py::handle& profits, const py::handle& weights,
                        const py::handle& capacity, std::optional<double> timeLimit,
                        std::optional<std::uint32_t> seed, int runs, std::optional<int> jobs,
                        const std::string& method, std::optional<std::uint64_t> iterations,
                        const py::object& observer, const std::string& onInterrupt) {
   const auto make = [&]() -> std::shared_ptr<const knapsack::Problem> {
      return std::make_shared<const knapsack::unbounded::UnboundedProblem>(
          knapsack::unbounded::UnboundedInstance(integers(profits, "profit"),
                                                 integers(weights, "weight"),
                                                 integer64(capacity, "capacity")));
   };
   return solveMade(make, timeLimit, seed, runs, jobs, method, iterations, observer, onInterrupt);
}

// The multiple-choice knapsack: the class of each item, exactly one item of each class taken.
std::shared_ptr<const knapsack::multiplechoice::MultipleChoiceProblem> multipleChoiceProblem(
    const py::handle& profits, const py::handle& weights, const py::handle& classes,
    const py::handle& capacity, std::string name = "") {
   return std::make_shared<const knapsack::multiplechoice::MultipleChoiceProblem>(
       knapsack::multiplechoice::MultipleChoiceInstance(
           integers(profits, "profit"), integers(weights, "weight"), integers(classes, "class"),
           integer64(capacity, "capacity"), std::move(name)));
}

py::dict solveMultipleChoice(const py::handle& profits, const py::handle& weights,
                             const py::handle& capacity, const py::handle& classes,
                             std::optional<double> timeLimit, std::optional<std::uint32_t> seed,
                             int runs, std::optional<int> jobs, const std::string& method,
                             std::optional<std::uint64_t> iterations, const py::object& observer,
                             const std::string& onInterrupt) {
   const auto make = [&]() -> std::shared_ptr<const knapsack::Problem> {
      return multipleChoiceProblem(profits, weights, classes, capacity);
   };
   return solveMade(make, timeLimit, seed, runs, jobs, method, iterations, observer, onInterrupt);
}

// The multiple knapsack: m knapsacks of their own capacities, each item in one at most.
std::shared_ptr<const knapsack::multiple::MultipleProblem> multipleProblem(
    const py::handle& profits, const py::handle& weights, const py::handle& capacities,
    std::string name = "") {
   return std::make_shared<const knapsack::multiple::MultipleProblem>(
       knapsack::multiple::MultipleInstance(integers(profits, "profit"),
                                            integers(weights, "weight"),
                                            integers(capacities, "capacity"), std::move(name)));
}

py::dict solveMultiple(const py::handle& profits, const py::handle& weights,
                       const py::handle& capacities, std::optional<double> timeLimit,
                       std::optional<std::uint32_t> seed, int runs, std::optional<int> jobs,
                       const std::string& method, std::optional<std::uint64_t> iterations,
                       const py::object& observer, const std::string& onInterrupt) {
   const auto make = [&]() -> std::shared_ptr<const knapsack::Problem> {
      return multipleProblem(profits, weights, capacities);
   };
   return solveMade(make, timeLimit, seed, runs, jobs, method, iterations, observer, onInterrupt);
}

// On an instance of any model: the library's problem it holds is solved as it is, without a
// copy, with what its earlier solves computed once (the ranking, the relaxation).
template <class PyProblem>
py::dict solveInstance(const PyProblem& in, std::optional<double> timeLimit,
                       std::optional<std::uint32_t> seed, int runs, std::optional<int> jobs,
                       const std::string& method, std::optional<std::uint64_t> iterations,
                       const py::object& observer, const std::string& onInterrupt) {
   const auto held = [&]() -> std::shared_ptr<const knapsack::Problem> { return in.problem; };
   return solveMade(held, timeLimit, seed, runs, jobs, method, iterations, observer, onInterrupt);
}

// "a, b or c": the names an argument may take.
std::string oneOf(const std::vector<std::string>& names) {
   std::string text;
   for (std::size_t i = 0; i < names.size(); ++i)
      text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
   return text;
}

// Every problem of a file, each as the Python type of its model: the layout's, or `problem`'s.
py::list readInstances(const std::string& path, const std::string& format,
                       const std::string& problem) {
   using knapsack::Format;
   const std::optional<Format> requested = knapsack::formatFromName(format);
   if (!requested) {
      throw py::value_error("format must be " + oneOf(knapsack::formatNames()) + ", not \"" +
                            format + "\"");
   }
   const std::vector<knapsack::Model> models = knapsack::allModels();
   if (problem != "auto" && !knapsack::modelNamed(models, problem)) {
      throw py::value_error("problem must be " + oneOf(knapsack::problemNames(models)) +
                            ", not \"" + problem + "\"");
   }
   try {
      knapsack::Source source = knapsack::openSource(path, *requested == Format::Auto);
      std::string note;
      std::vector<std::string> notes;
      py::list out;
      for (knapsack::LoadedProblem& loaded :
           knapsack::readProblems(models, source, *requested, problem, note, notes)) {
         out.append(toPython(std::move(loaded)));
      }
      // What kp-solve says on standard error: the layout chosen where the lines leave a doubt,
      // a CSV instance's x that disagrees with its z.
      if (!note.empty()) notes.insert(notes.begin(), note + " (choose with format=)");
      for (const std::string& said : notes) {
         const std::string message = path + ": " + said;
         if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 2) != 0) {
            throw py::error_already_set();
         }
      }
      return out;
   } catch (const knapsack::FormatError& e) {
      throw py::value_error(path + ": " + e.what());
   }
}

// ---- the annealing over a problem written in Python ----------------------------------------

// A callable of the problem (a bound method, looked up once), called through CPython's
// vectorcall: no argument tuple, no conversion, no attribute lookup per call. A call that
// raises leaves the Python error set and throws py::error_already_set, which the annealing
// lets through to the caller.
class Callable {
public:
   Callable() = default;
   explicit Callable(py::object f) : f(std::move(f)) {}
   explicit operator bool() const { return static_cast<bool>(f); }

   py::object operator()() const {
      return checked(PyObject_Vectorcall(f.ptr(), nullptr, 0, nullptr));
   }
   py::object operator()(PyObject* a) const {
      PyObject* args[] = {a};
      return checked(PyObject_Vectorcall(f.ptr(), args, 1, nullptr));
   }
   py::object operator()(PyObject* a, PyObject* b) const {
      PyObject* args[] = {a, b};
      return checked(PyObject_Vectorcall(f.ptr(), args, 2, nullptr));
   }

private:
   static py::object checked(PyObject* result) {
      if (!result) throw py::error_already_set();
      return py::reinterpret_steal<py::object>(result);
   }
   py::object f;
};

// What a problem's energy() or cost() returned, as a number: a float directly, else anything
// float() takes.
double numberOf(const py::object& value, const char* what) {
   if (PyFloat_CheckExact(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
   const double number = PyFloat_AsDouble(value.ptr());
   if (number == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      throw py::type_error(std::string(what) + " must return a number, not " +
                           Py_TYPE(value.ptr())->tp_name);
   }
   return number;
}

// A state of the Python problem. Copying it copies the Python object (the problem's copy(), or
// copy.deepcopy), since the annealing keeps a current and a best state apart; an anneal() called
// from inside another one's callbacks sets its own copier and gives the outer one back.
struct PyState {
   py::object value;
   static thread_local const Callable* copier;

   PyState() = default;
   explicit PyState(py::object v) : value(std::move(v)) {}
   PyState(const PyState& other) : value(copyOf(other.value)) {}
   PyState(PyState&&) = default;
   PyState& operator=(const PyState& other) {
      if (this != &other) value = copyOf(other.value);
      return *this;
   }
   PyState& operator=(PyState&&) = default;

   static py::object copyOf(const py::object& v) {
      if (!v) return v;
      return (*copier)(v.ptr());
   }
};
thread_local const Callable* PyState::copier = nullptr;

// A state of the Python problem for parallel tempering on several threads: copied and dropped
// on any of them, each time under the interpreter's lock; its copier goes with it (the
// workers' threads have no PyState::copier).
struct SharedState {
   py::object value;
   const Callable* copier = nullptr;

   SharedState() = default;
   SharedState(py::object v, const Callable* copier) : value(std::move(v)), copier(copier) {}
   SharedState(const SharedState& other) : copier(other.copier) {
      py::gil_scoped_acquire held;
      value = other.copyOfValue();
   }
   SharedState(SharedState&&) noexcept = default;
   SharedState& operator=(const SharedState& other) {
      if (this == &other) return *this;
      py::gil_scoped_acquire held;
      value = other.copyOfValue();
      copier = other.copier;
      return *this;
   }
   SharedState& operator=(SharedState&& other) noexcept {
      if (this == &other) return *this;
      if (value) {
         py::gil_scoped_acquire held;  // the value replaced is dropped
         value = std::move(other.value);
      } else {
         value = std::move(other.value);
      }
      copier = other.copier;
      return *this;
   }
   ~SharedState() {
      if (!value) return;
      py::gil_scoped_acquire held;
      value = py::object();
   }

private:
   py::object copyOfValue() const { return value ? (*copier)(value.ptr()) : py::object(); }
};

// How the classes below take the interpreter's lock: NoLock where the calling thread holds it
// throughout (every search but parallel tempering on several threads), TakeLock around each
// call where the replicas' threads share it.
struct NoLock {};
using TakeLock = py::gil_scoped_acquire;

using PyEv = kestrel::Evaluation<double>;
using PyPair = std::pair<PyState, PyEv>;
using SharedPair = std::pair<SharedState, PyEv>;

// The methods of a problem, each looked up once.
struct Problem {
   Callable initialState, randomMove, apply, energy, cost, copy, attribute;
};

template <class Pair, class Lock>
class PyEvaluatorOf final : public kestrel::Evaluator<typename Pair::first_type, PyEv, Pair> {
public:
   PyEvaluatorOf(const Problem& problem, bool minimize) : problem(problem), minimize(minimize) {}
   PyEv evaluate(const typename Pair::first_type& s) override {
      [[maybe_unused]] const Lock lock{};
      return PyEv(numberOf(problem.energy(s.value.ptr()), "energy()"));
   }
   bool isMinimization() const override { return minimize; }

private:
   const Problem& problem;
   bool minimize;
};

// The move the problem drew, kept as the Python object it is; the neighbourhood refills one
// PyMove per draw, so that nothing is allocated per iteration on this side.
template <class Pair, class Lock>
class PyMoveOf final : public kestrel::Move<Pair> {
public:
   explicit PyMoveOf(const Problem& problem) : problem(problem) {}
   PyMoveOf(const PyMoveOf&) = default;  // under the lock: made by the neighbourhood's draw
   ~PyMoveOf() override {
      if (!move) return;
      [[maybe_unused]] const Lock lock{};
      move = py::object();
   }
   void set(py::object drawn) { move = std::move(drawn); }
   const py::object& object() const { return move; }
   bool canBeApplied(const Pair&) override { return true; }
   bool hasReverse() override { return false; }
   kestrel::uptr<kestrel::Move<Pair>> apply(Pair& se) override {
      [[maybe_unused]] const Lock lock{};
      py::object changed = problem.apply(se.first.value.ptr(), move.ptr());
      if (!changed.is_none()) se.first.value = std::move(changed);  // a new state, not in place
      return nullptr;
   }
   kestrel::op<PyEv> cost(const Pair& se, bool) override {
      if (!problem.cost) return std::nullopt;
      [[maybe_unused]] const Lock lock{};
      return PyEv(numberOf(problem.cost(se.first.value.ptr(), move.ptr()), "cost()"));
   }
   bool operator==(const kestrel::Move<Pair>& other) override { return this == &other; }

private:
   const Problem& problem;
   py::object move;
};

template <class Pair, class Lock>
class PyNeighbourhoodOf final : public kestrel::NS<Pair> {
public:
   using Drawn = PyMoveOf<Pair, Lock>;

   PyNeighbourhoodOf(const Problem& problem, py::object random)
       : problem(problem), random(std::move(random)), move(problem) {}
   ~PyNeighbourhoodOf() override {
      [[maybe_unused]] const Lock lock{};
      random = py::object();
   }
   // The problem's next move, or null when it has none (random_move returned None).
   Drawn* nextMove(const Pair& se) {
      [[maybe_unused]] const Lock lock{};
      py::object drawn = problem.randomMove(se.first.value.ptr(), random.ptr());
      if (drawn.is_none()) return nullptr;
      move.set(std::move(drawn));
      return &move;
   }
   kestrel::uptr<kestrel::Move<Pair>> randomMove(const Pair& se) override {
      Drawn* next = nextMove(se);
      if (!next) return nullptr;
      [[maybe_unused]] const Lock lock{};
      return std::make_unique<Drawn>(*next);
   }

private:
   const Problem& problem;
   py::object random;
   Drawn move;
};

using PyEvaluator = PyEvaluatorOf<PyPair, NoLock>;
using PyMove = PyMoveOf<PyPair, NoLock>;
using PyNeighbourhood = PyNeighbourhoodOf<PyPair, NoLock>;

// Passes the stages to the Python observer; one that returns a true value asks the run to end.
class PyObserver final : public kestrel::AnnealingObserver<PyPair> {
public:
   explicit PyObserver(py::object callback) : callback(std::move(callback)) {}
   void stageEnded(const kestrel::AnnealingStage& s) override {
      if (callback.is_none()) return;
      py::dict stage = stageDict(s);
      stage["progress"] = s.progress;
      stopAsked = truthOf(callback(stage));
   }
   bool stopAfter(const kestrel::AnnealingStage&) override { return stopAsked; }

private:
   py::object callback;
   bool stopAsked = false;
};

struct AnnealSettings {
   bool minimize = true;
   double timeLimit = 0;
   std::uint64_t iterations = 0;
   std::uint32_t seed = 0;
   std::uint64_t stageIterations = 1000;
   double startAcceptance = 0.5;
   double endAcceptance = 1e-6;
   double startTemperature = 0;  // 0: calibrated
   double endTemperature = 0;
   double restartShare = 0.1;
   bool linearCooling = false;
   bool returnOnInterrupt = false;
   const char* caller = "anneal()";  // the function a warning names
};

// The losses of the worsening moves among `count` drawn from `se`, each priced as the
// annealing prices it (the problem's cost(), else its energy on a copy) and with the
// framework's tolerance; with `walk`, each move drawn is applied to `se` once priced, so that
// the moves come from a random walk from it.
std::vector<double> worseningLosses(PyPair& se, PyNeighbourhood& ns, PyEvaluator& evaluator,
                                    std::uint64_t count, bool walk) {
   const double sense = evaluator.isMinimization() ? -1.0 : 1.0;  // a gain improves
   evaluator.reevaluate(se);
   std::vector<double> losses;
   for (std::uint64_t i = 0; i < count; ++i) {
      PyMove* move = ns.nextMove(se);
      if (!move) continue;
      const double gain = sense * evaluator.moveCost(*move, se, false)->evaluation();
      if (gain < -kestrel::numeric_tolerance) losses.push_back(-gain);
      if (walk) move->applyUpdate(se);
   }
   return losses;
}

// Sets the temperatures the annealing is not given, calibrated as the framework calibrates
// them (the shares startAcceptance and endAcceptance of the worsening moves among
// calibrationMoves sampled from the start would be accepted): the same draws, so the same
// temperatures and the same run. Where no sampled move worsens (every move from an extreme
// start improves it, as from all +1 in a partition) the framework falls back to 1 and 1e-6
// whatever the energy's scale, and the run was a descent: the moves are sampled again along a
// random walk from a copy of the start, and when none of those worsens either, a
// RuntimeWarning says which temperatures fell back.
template <class Annealing>
void calibrateTemperatures(typename Annealing::Parameters& parameters, PyPair& start,
                           PyNeighbourhood& ns, PyEvaluator& evaluator, const char* caller) {
   if (parameters.startTemperature > 0 && parameters.endTemperature > 0) return;
   std::vector<double> losses =
       worseningLosses(start, ns, evaluator, parameters.calibrationMoves, false);
   if (losses.empty()) {
      PyPair walked = start;
      losses = worseningLosses(walked, ns, evaluator, parameters.calibrationMoves, true);
   }
   double startT = 1.0, endT = 1e-6;  // the framework's fallback
   if (losses.empty()) {
      std::string fell;
      if (parameters.startTemperature <= 0) fell = "the start temperature to 1";
      if (parameters.endTemperature <= 0) {
         fell += std::string(fell.empty() ? "" : " and ") + "the end temperature to 1e-06";
      }
      const std::string message =
          std::string(caller) +
          ": no move sampled from the start, nor along a random walk from it, worsens "
          "the energy, so the calibration fell back: " +
          fell + " (give start_temperature and end_temperature to set them)";
      if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 2) < 0) {
         throw py::error_already_set();
      }
   } else {
      startT = Annealing::temperatureAccepting(losses, parameters.startAcceptance);
      endT = Annealing::temperatureAccepting(std::move(losses), parameters.endAcceptance);
   }
   if (parameters.startTemperature <= 0) parameters.startTemperature = startT;
   if (parameters.endTemperature <= 0) parameters.endTemperature = endT;
}

// Whether `e`, raised inside one of the problem's methods, is a Ctrl-C that the best so far
// answers (on_interrupt "return", once a best is held); the error is then cleared.
bool answersInterrupt(const py::error_already_set& e, bool returnOnInterrupt, bool held) {
   if (!returnOnInterrupt || !e.matches(PyExc_KeyboardInterrupt) || !held) return false;
   PyErr_Clear();
   return true;
}

// What anneal() and search() return once the search has ended: its best state and value, its
// moves, why it stopped ("interrupted" where a Ctrl-C is answered by the best so far,
// "callback" where the observer asked), the seed and the seconds. A Ctrl-C the best cannot
// answer (on_interrupt "raise", or none held) is raised.
template <class Search>
py::dict resultOfSearch(const Search& search, bool interrupted, bool byObserver,
                        bool returnOnInterrupt, std::uint32_t seed, double seconds) {
   std::string stop = kestrel::stopName(search.getStopReason());
   if (interrupted) {
      if (!returnOnInterrupt || !search.best) throw py::error_already_set();
      if (PyErr_Occurred()) PyErr_Clear();  // the Ctrl-C is answered by the result
      stop = "interrupted";
   } else if (byObserver) {
      stop = "callback";
   }
   py::dict result;
   result["state"] = search.best->first.value;
   result["value"] = search.best->second.evaluation();
   result["iterations"] = search.getIterations();
   result["stop"] = stop;
   result["seed"] = seed;
   result["seconds"] = seconds;
   return result;
}

template <class Cooling>
py::dict annealWith(const Problem& problem, py::object x0, py::object observer,
                    const AnnealSettings& settings) {
   py::object random = py::module_::import("random").attr("Random")(settings.seed);
   PyEvaluator evaluator(problem, settings.minimize);
   PyNeighbourhood ns(problem, random);
   kestrel::Xoshiro256 rg(settings.seed);
   using Annealing =
       kestrel::SimulatedAnnealing<PyPair, PyEv, Cooling, PyNeighbourhood, kestrel::Xoshiro256>;
   typename Annealing::Parameters parameters;
   parameters.stageIterations = settings.stageIterations;
   parameters.startAcceptance = settings.startAcceptance;
   parameters.endAcceptance = settings.endAcceptance;
   parameters.startTemperature = settings.startTemperature;
   parameters.endTemperature = settings.endTemperature;
   parameters.restartShare = settings.restartShare;
   // Each sampled move costs the problem's own calls, as an iteration does: under an iteration
   // budget the calibration samples a tenth of it (100 to 1000 moves), so that a short run is
   // not spent calibrating (1000 samples took 350 us of a 100-iteration call's 410).
   if (settings.iterations != 0) {
      parameters.calibrationMoves =
          std::clamp<std::uint64_t>(settings.iterations / 10, 100, parameters.calibrationMoves);
   }
   Annealing sa(evaluator, ns, rg, parameters);
   PyObserver relay(std::move(observer));
   sa.addObserver(relay);
   bool interrupted = false;
   kestrel::StopCriteria<PyEv> criteria([&](const kestrel::op<PyEv>&) {
      if (PyErr_CheckSignals() != 0) interrupted = true;  // the error stays set for Python
      return interrupted;
   });
   criteria.timelimit = settings.timeLimit;
   criteria.maxEvCount = settings.iterations;
   const kestrel::Timer clock(false);
   try {
      // The start: the state given (x0), else the problem's initial_state(). It is the best
      // from here on, which a Ctrl-C during the calibration returns.
      PyState start = x0.is_none() ? PyState(problem.initialState()) : PyState(PyState::copyOf(x0));
      PyEv value = evaluator.evaluate(start);
      sa.best = PyPair(std::move(start), std::move(value));
      // Calibrated here rather than by the search (see calibrateTemperatures()); the time
      // limit covers the calibration, as it covers the search's own.
      calibrateTemperatures<Annealing>(sa.getParameters(), *sa.best, ns, evaluator,
                                       settings.caller);
      if (criteria.timelimit > 0) {
         criteria.timelimit = std::max(1e-6, criteria.timelimit - clock.inSecs());
      }
      sa.search(criteria);
   } catch (py::error_already_set& e) {
      // Ctrl-C raised inside one of the problem's methods: with "return", the best so far
      // (kept whole: a state is replaced only once its copy is made) answers it.
      if (!answersInterrupt(e, settings.returnOnInterrupt, static_cast<bool>(sa.best))) throw;
      interrupted = true;
   }
   return resultOfSearch(sa, interrupted, sa.getStopReason() == kestrel::AnnealingStop::Observer,
                         settings.returnOnInterrupt, settings.seed, clock.inSecs());
}

// The checks anneal() and search() share, with their messages.
void checkBudget(const std::optional<double>& timeLimit,
                 const std::optional<std::uint64_t>& iterations) {
   if (!timeLimit && !iterations) throw py::value_error("give a time_limit or an iteration budget");
   if (timeLimit && !(*timeLimit > 0)) throw py::value_error("time_limit must be positive");
   if (iterations && *iterations == 0) throw py::value_error("iterations must be positive");
}

void checkInterrupt(const std::string& onInterrupt) {
   if (onInterrupt != "raise" && onInterrupt != "return") {
      throw py::value_error("on_interrupt must be \"raise\" or \"return\", not \"" + onInterrupt +
                            "\"");
   }
}

// The annealing's own settings, checked.
void setAnnealKnobs(AnnealSettings& settings, std::uint64_t stageIterations, double startAcceptance,
                    double endAcceptance, std::optional<double> startTemperature,
                    std::optional<double> endTemperature, double restartShare,
                    const std::string& cooling) {
   if (stageIterations == 0) throw py::value_error("stage_iterations must be positive");
   if (!(startAcceptance > 0 && startAcceptance < 1) || !(endAcceptance > 0 && endAcceptance < 1)) {
      throw py::value_error("start_acceptance and end_acceptance must be between 0 and 1");
   }
   for (const auto& t : {startTemperature, endTemperature}) {
      if (t && !(*t > 0)) throw py::value_error("temperatures must be positive");
   }
   if (!(restartShare >= 0 && restartShare <= 1)) {
      throw py::value_error("restart_share must be from 0 to 1");
   }
   if (cooling != "geometric" && cooling != "linear") {
      throw py::value_error("cooling must be \"geometric\" or \"linear\", not \"" + cooling + "\"");
   }
   settings.stageIterations = stageIterations;
   settings.startAcceptance = startAcceptance;
   settings.endAcceptance = endAcceptance;
   settings.startTemperature = startTemperature.value_or(0);
   settings.endTemperature = endTemperature.value_or(0);
   settings.restartShare = restartShare;
   settings.linearCooling = cooling == "linear";
}

// The problem's methods, each looked up once: ValueError naming the first one it lacks
// (initial_state() only when no start `x0` is given). copy() defaults to copy.deepcopy.
Problem problemMethods(const py::object& problem, const py::object& x0) {
   std::vector<const char*> needed = {"random_move", "apply", "energy"};
   if (x0.is_none()) needed.insert(needed.begin(), "initial_state");
   for (const char* name : needed) {
      if (!py::hasattr(problem, name)) {
         throw py::value_error(std::string("the problem lacks its ") + name + "()");
      }
   }
   const auto method = [&](const char* name) {
      return py::hasattr(problem, name) ? Callable(problem.attr(name)) : Callable();
   };
   Problem methods;
   methods.initialState = method("initial_state");
   methods.randomMove = method("random_move");
   methods.apply = method("apply");
   methods.energy = method("energy");
   methods.cost = method("cost");
   methods.copy = method("copy");
   methods.attribute = method("attribute");
   if (!methods.copy) methods.copy = Callable(py::module_::import("copy").attr("deepcopy"));
   return methods;
}

// Makes `copy` PyState's copier for as long as it lives, and gives the outer call's back.
class CopierScope {
public:
   explicit CopierScope(const Callable& copy) : previous(PyState::copier) {
      PyState::copier = &copy;
   }
   ~CopierScope() { PyState::copier = previous; }
   CopierScope(const CopierScope&) = delete;
   CopierScope& operator=(const CopierScope&) = delete;

private:
   const Callable* previous;
};

py::dict annealBy(const Problem& methods, py::object x0, py::object observer,
                  const AnnealSettings& settings) {
   if (settings.linearCooling) {
      return annealWith<kestrel::LinearCooling>(methods, std::move(x0), std::move(observer),
                                                settings);
   }
   return annealWith<kestrel::GeometricCooling>(methods, std::move(x0), std::move(observer),
                                                settings);
}

py::dict anneal(py::object problem, bool minimize, std::optional<double> timeLimit,
                std::optional<std::uint64_t> iterations, std::optional<std::uint32_t> seed,
                py::object observer, std::uint64_t stageIterations, py::object x0,
                double startAcceptance, double endAcceptance,
                std::optional<double> startTemperature, std::optional<double> endTemperature,
                double restartShare, const std::string& cooling, const std::string& onInterrupt) {
   checkBudget(timeLimit, iterations);
   AnnealSettings settings;
   setAnnealKnobs(settings, stageIterations, startAcceptance, endAcceptance, startTemperature,
                  endTemperature, restartShare, cooling);
   checkInterrupt(onInterrupt);
   const Problem methods = problemMethods(problem, x0);
   const CopierScope scope(methods.copy);
   settings.minimize = minimize;
   settings.timeLimit = timeLimit.value_or(0);
   settings.iterations = iterations.value_or(0);
   settings.seed = seed ? *seed : std::random_device("default")();
   settings.returnOnInterrupt = onInterrupt == "return";
   return annealBy(methods, std::move(x0), std::move(observer), settings);
}

// ---- the other searches over a problem written in Python ------------------------------------

// Passes the blocks of a search to the Python observer; one that returns a true value asks the
// run to end.
template <class Pair, class Lock>
class PySearchObserver final : public kestrel::SearchObserver<Pair> {
public:
   explicit PySearchObserver(py::object callback) : callback(std::move(callback)) {}
   void blockEnded(const kestrel::SearchReport& r) override {
      if (callback.is_none()) return;
      [[maybe_unused]] const Lock lock{};
      py::dict block;
      block["block"] = r.block;
      block["iterations"] = r.iterations;
      block["seconds"] = r.seconds;
      block["progress"] = r.progress;
      block["acceptance"] = r.acceptance;
      block["current"] = r.current;
      block["best"] = r.best;
      stopAsked = truthOf(callback(block));
   }
   bool stopAfter(const kestrel::SearchReport&) override { return stopAsked; }

private:
   py::object callback;
   bool stopAsked = false;
};

// A move's tabu attribute: the hash of the problem's attribute(move) when it has one, else of
// the move itself. Equal attributes are tabu together (and, rarely, unequal ones whose hashes
// meet); an unhashable one raises a TypeError that says what to give.
struct TabuKey {
   const Problem* problem;

   std::uint64_t operator()(const kestrel::Move<PyPair>& m, const PyPair&) const {
      const py::object& move = static_cast<const PyMove&>(m).object();
      const py::object key = problem->attribute ? problem->attribute(move.ptr()) : move;
      const Py_hash_t hash = PyObject_Hash(key.ptr());
      if (hash != -1) return static_cast<std::uint64_t>(hash);
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
      PyErr_Clear();
      const std::string type = Py_TYPE(key.ptr())->tp_name;
      if (problem->attribute) {
         throw py::type_error(
             "tabu search: the problem's attribute(move) must return a hashable "
             "value, not " +
             type);
      }
      throw py::type_error("tabu search takes a move as its tabu attribute, and a move of type " +
                           type +
                           " is not hashable: give the problem an attribute(move) that "
                           "returns a hashable one");
   }
};

// What every search is given beside its knobs.
struct SearchSettings {
   bool minimize = true;
   double timeLimit = 0;
   std::uint64_t iterations = 0;
   std::uint32_t seed = 0;
   bool returnOnInterrupt = false;
   py::dict knobs;  // the method's own, by their Python names, checked by the package

   template <class T>
   T knob(const char* name) const {
      return knobs[name].cast<T>();
   }
};

template <class State>
State stateOf(py::object value, const Problem& problem);
template <>
PyState stateOf<PyState>(py::object value, const Problem&) {
   return PyState(std::move(value));
}
template <>
SharedState stateOf<SharedState>(py::object value, const Problem& problem) {
   return SharedState(std::move(value), &problem.copy);
}

// Runs `search` (one of the framework's ObservedSearch) over the problem, from `x0` or its
// initial_state(), under the settings' budget, `observer` hearing every block; with TakeLock,
// without the interpreter's lock, which each call into Python takes. Ctrl-C and the problem's
// exceptions are answered as anneal() answers them. The result's fields are anneal()'s.
template <class Pair, class Lock, class Search>
py::dict runSearch(Search& search, PyEvaluatorOf<Pair, Lock>& evaluator, const Problem& problem,
                   const py::object& x0, py::object observer, const SearchSettings& settings) {
   using State = typename Pair::first_type;
   PySearchObserver<Pair, Lock> relay(std::move(observer));
   search.addObserver(relay);
   bool interrupted = false;
   kestrel::StopCriteria<PyEv> criteria([&](const kestrel::op<PyEv>&) {
      [[maybe_unused]] const Lock lock{};
      if (PyErr_CheckSignals() != 0) interrupted = true;  // the error stays set for Python
      return interrupted;
   });
   criteria.timelimit = settings.timeLimit;
   criteria.maxEvCount = settings.iterations;
   const kestrel::Timer clock(false);
   try {
      State start =
          stateOf<State>(x0.is_none() ? problem.initialState() : problem.copy(x0.ptr()), problem);
      PyEv value = evaluator.evaluate(start);
      search.best = Pair(std::move(start), std::move(value));
      if constexpr (std::is_same_v<Lock, TakeLock>) {
         py::gil_scoped_release released;
         search.search(criteria);
      } else {
         search.search(criteria);
      }
   } catch (py::error_already_set& e) {
      // Ctrl-C raised inside one of the problem's methods: with "return", the best so far.
      if (!answersInterrupt(e, settings.returnOnInterrupt, static_cast<bool>(search.best))) {
         throw;
      }
      interrupted = true;
   }
   return resultOfSearch(search, interrupted,
                         search.getStopReason() == kestrel::SearchStop::Observer,
                         settings.returnOnInterrupt, settings.seed, clock.inSecs());
}

py::object pythonRandom(std::uint64_t seed) {
   return py::module_::import("random").attr("Random")(seed);
}

template <class History>
py::dict lateAcceptance(const Problem& problem, const py::object& x0, py::object observer,
                        const SearchSettings& settings) {
   PyEvaluator evaluator(problem, settings.minimize);
   PyNeighbourhood ns(problem, pythonRandom(settings.seed));
   using Search = kestrel::LateAcceptance<PyPair, PyEv, History, PyNeighbourhood>;
   typename Search::Parameters parameters;
   parameters.historyLength = settings.knob<std::uint64_t>("history_length");
   parameters.blockIterations = settings.knob<std::uint64_t>("block_iterations");
   Search search(evaluator, ns, parameters);
   return runSearch<PyPair, NoLock>(search, evaluator, problem, x0, std::move(observer), settings);
}

py::dict tabu(const Problem& problem, const py::object& x0, py::object observer,
              const SearchSettings& settings) {
   PyEvaluator evaluator(problem, settings.minimize);
   PyNeighbourhood ns(problem, pythonRandom(settings.seed));
   using Search = kestrel::TabuSearch<PyPair, PyEv, TabuKey, PyNeighbourhood>;
   typename Search::Parameters parameters;
   parameters.tenure = settings.knob<std::uint64_t>("tenure");
   parameters.sampleSize = settings.knob<std::uint64_t>("sample_size");
   parameters.blockIterations = settings.knob<std::uint64_t>("block_iterations");
   Search search(evaluator, ns, TabuKey{&problem}, parameters);
   return runSearch<PyPair, NoLock>(search, evaluator, problem, x0, std::move(observer), settings);
}

template <class Acceptance>
py::dict iteratedLocalSearch(const Problem& problem, const py::object& x0, py::object observer,
                             const SearchSettings& settings, Acceptance acceptance) {
   PyEvaluator evaluator(problem, settings.minimize);
   PyNeighbourhood ns(problem, pythonRandom(settings.seed));  // the descent's and the kicks'
   kestrel::Xoshiro256 rg(settings.seed);
   using Search = kestrel::IteratedLocalSearch<PyPair, PyEv, Acceptance, PyNeighbourhood,
                                               PyNeighbourhood, kestrel::Xoshiro256>;
   typename Search::Parameters parameters;
   parameters.strength = settings.knob<std::uint64_t>("strength");
   parameters.patience = settings.knob<std::uint64_t>("patience");
   parameters.blockIterations = settings.knob<std::uint64_t>("block_iterations");
   Search search(evaluator, ns, ns, rg, parameters, acceptance);
   return runSearch<PyPair, NoLock>(search, evaluator, problem, x0, std::move(observer), settings);
}

// Parallel tempering: Pair and Lock are PyPair and NoLock on one thread, SharedPair and
// TakeLock on several. Replica r draws its moves from a random.Random seeded from its own
// generator, so that a seed and a ladder give one run whatever the threads.
template <class Pair, class Lock>
py::dict temper(const Problem& problem, const py::object& x0, py::object observer,
                const SearchSettings& settings) {
   PyEvaluatorOf<Pair, Lock> evaluator(problem, settings.minimize);
   using Neighbourhood = PyNeighbourhoodOf<Pair, Lock>;
   using Search = kestrel::ParallelTempering<Pair, PyEv, Neighbourhood, kestrel::Xoshiro256>;
   typename Search::Parameters parameters;
   parameters.temperatures = settings.knob<std::vector<double>>("temperatures");
   parameters.replicas = settings.knob<std::size_t>("replicas");
   parameters.coldTemperature = settings.knob<double>("cold_temperature");
   parameters.hotTemperature = settings.knob<double>("hot_temperature");
   parameters.coldAcceptance = settings.knob<double>("cold_acceptance");
   parameters.hotAcceptance = settings.knob<double>("hot_acceptance");
   parameters.exchangeEvery = settings.knob<std::uint64_t>("exchange_every");
   parameters.threads = settings.knob<unsigned>("threads");
   parameters.seed = settings.seed;
   // The calibration's moves cost the problem's calls as iterations do: a tenth of an
   // iteration budget, 100 to 1000, as anneal() samples.
   if (settings.iterations != 0) {
      parameters.calibrationMoves =
          std::clamp<std::uint64_t>(settings.iterations / 10, 100, parameters.calibrationMoves);
   }
   const py::object randomType = py::module_::import("random").attr("Random");
   Search search(
       evaluator,
       [&](kestrel::Xoshiro256& rg, std::size_t) {
          [[maybe_unused]] const Lock lock{};
          return std::make_unique<Neighbourhood>(problem, randomType(rg()));
       },
       parameters);
   return runSearch<Pair, Lock>(search, evaluator, problem, x0, std::move(observer), settings);
}

py::dict searchBy(const std::string& method, const Problem& problem, const py::object& x0,
                  py::object observer, const SearchSettings& settings) {
   if (method == "late-acceptance") {
      if (settings.knob<bool>("diversified")) {
         return lateAcceptance<kestrel::DiversifiedHistory>(problem, x0, observer, settings);
      }
      return lateAcceptance<kestrel::LateAcceptanceHistory>(problem, x0, observer, settings);
   }
   if (method == "tabu") return tabu(problem, x0, observer, settings);
   if (method == "iterated-local-search") {
      const auto rule = settings.knob<std::string>("acceptance");
      if (rule == "always") {
         return iteratedLocalSearch(problem, x0, observer, settings, kestrel::AcceptAlways{});
      }
      if (rule == "metropolis") {
         return iteratedLocalSearch(
             problem, x0, observer, settings,
             kestrel::AcceptMetropolis{settings.knob<double>("temperature")});
      }
      return iteratedLocalSearch(problem, x0, observer, settings, kestrel::AcceptBetter{});
   }
   if (method == "parallel-tempering") {
      if (settings.knob<unsigned>("threads") > 1) {
         return temper<SharedPair, TakeLock>(problem, x0, observer, settings);
      }
      return temper<PyPair, NoLock>(problem, x0, observer, settings);
   }
   throw py::value_error("no search named \"" + method + "\"");
}

// search(): the framework's searches over a problem written in Python, by name, each with its
// own knobs (checked by the package, by their Python names).
py::dict search(py::object problem, const std::string& method, bool minimize,
                std::optional<double> timeLimit, std::optional<std::uint64_t> iterations,
                std::optional<std::uint32_t> seed, py::object observer, py::object x0,
                const std::string& onInterrupt, py::dict knobs) {
   checkBudget(timeLimit, iterations);
   checkInterrupt(onInterrupt);
   const Problem methods = problemMethods(problem, x0);
   const CopierScope scope(methods.copy);
   const std::uint32_t seedUsed = seed ? *seed : std::random_device("default")();
   py::dict result;
   if (method == "annealing") {
      AnnealSettings settings;
      setAnnealKnobs(settings, knobs["stage_iterations"].cast<std::uint64_t>(),
                     knobs["start_acceptance"].cast<double>(),
                     knobs["end_acceptance"].cast<double>(),
                     knobs["start_temperature"].cast<std::optional<double>>(),
                     knobs["end_temperature"].cast<std::optional<double>>(),
                     knobs["restart_share"].cast<double>(), knobs["cooling"].cast<std::string>());
      settings.minimize = minimize;
      settings.timeLimit = timeLimit.value_or(0);
      settings.iterations = iterations.value_or(0);
      settings.seed = seedUsed;
      settings.returnOnInterrupt = onInterrupt == "return";
      settings.caller = "search()";
      result = annealBy(methods, std::move(x0), std::move(observer), settings);
   } else {
      SearchSettings settings;
      settings.minimize = minimize;
      settings.timeLimit = timeLimit.value_or(0);
      settings.iterations = iterations.value_or(0);
      settings.seed = seedUsed;
      settings.returnOnInterrupt = onInterrupt == "return";
      settings.knobs = std::move(knobs);
      result = searchBy(method, methods, x0, std::move(observer), settings);
   }
   result["method"] = method;
   return result;
}

}  // namespace

// The compiled half of the package `kestrel`: its Python half (python/kestrel/__init__.py) gives
// the functions their signatures and documentation, and the results their type.
PYBIND11_MODULE(_kestrel, m) {
   m.doc() = "The compiled part of the kestrel package; use the package itself.";
   m.attr("__version__") = KP_VERSION;  // the project's VERSION file, through the build

   py::class_<PyInstance>(m, "Instance", "A 0/1 knapsack instance.")
       .def(py::init([](const py::handle& profits, const py::handle& weights,
                        const py::handle& capacity, std::string name) {
               return toPython(instanceOf(profits, weights, capacity), std::move(name),
                               std::nullopt);
            }),
            py::arg("profits"), py::arg("weights"), py::arg("capacity"), py::arg("name") = "")
       .def_readonly("name", &PyInstance::name)
       .def_property_readonly("profits",
                              [](const PyInstance& in) { return in.instance().profits(); })
       .def_property_readonly("weights",
                              [](const PyInstance& in) { return in.instance().weights(); })
       .def_property_readonly("capacity",
                              [](const PyInstance& in) { return in.instance().capacity(); })
       .def_readonly("optimum", &PyInstance::optimum, "a CSV instance's z, once its x checks")
       .def("__len__", [](const PyInstance& in) { return in.instance().size(); })
       .def("__repr__",
            [](const PyInstance& in) {
               return "Instance(" + (in.name.empty() ? "" : "'" + in.name + "', ") +
                      std::to_string(in.instance().size()) + " items, capacity " +
                      std::to_string(in.instance().capacity()) + ")";
            })
       // The fields as pickled by the Python Instance, checked again as the constructor does.
       .def_static("_restore", [](const py::tuple& t) {
          PyInstance in = toPython(instanceOf(t[1], t[2], t[3]), t[0].cast<std::string>(),
                                   t[4].cast<std::optional<std::int64_t>>());
          return in;
       });

   py::class_<PyMkpInstance>(m, "MultidimensionalInstance", "A multidimensional knapsack instance.")
       .def(py::init([](const py::handle& profits, const py::handle& weights,
                        const py::handle& capacities, std::string name) {
               return toPython(
                   knapsack::mkp::MkpInstance(integers(profits, "profit"), weightRows(weights),
                                              integers(capacities, "capacity")),
                   std::move(name), std::nullopt);
            }),
            py::arg("profits"), py::arg("weights"), py::arg("capacities"), py::arg("name") = "")
       .def_readonly("name", &PyMkpInstance::name)
       .def_property_readonly("profits",
                              [](const PyMkpInstance& in) { return in.instance().profits(); })
       .def_property_readonly("weights",
                              [](const PyMkpInstance& in) {
                                 const knapsack::mkp::MkpInstance& mkp = in.instance();
                                 std::vector<std::vector<std::int64_t>> rows(mkp.constraints());
                                 for (std::size_t i = 0; i < rows.size(); ++i) {
                                    for (std::size_t j = 0; j < mkp.size(); ++j) {
                                       rows[i].push_back(mkp.weight(i, j));
                                    }
                                 }
                                 return rows;
                              })
       .def_property_readonly("capacities",
                              [](const PyMkpInstance& in) { return in.instance().capacities(); })
       .def_readonly("optimum", &PyMkpInstance::optimum, "the file's best known value")
       .def("__len__", [](const PyMkpInstance& in) { return in.instance().size(); })
       .def("__repr__", [](const PyMkpInstance& in) {
          return "MultidimensionalInstance(" + (in.name.empty() ? "" : "'" + in.name + "', ") +
                 std::to_string(in.instance().size()) + " items, " +
                 std::to_string(in.instance().constraints()) + " constraints)";
       });

   py::class_<PyBoundedInstance>(m, "BoundedInstance", "A bounded knapsack instance.")
       .def(py::init([](const py::handle& profits, const py::handle& weights,
                        const py::handle& copies, const py::handle& capacity, std::string name) {
               return PyBoundedInstance{
                   std::move(name),
                   std::make_shared<const knapsack::bounded::BoundedProblem>(
                       knapsack::bounded::BoundedInstance(
                           integers(profits, "profit"), integers(weights, "weight"),
                           integers(copies, "copies"), integer64(capacity, "capacity")))};
            }),
            py::arg("profits"), py::arg("weights"), py::arg("copies"), py::arg("capacity"),
            py::arg("name") = "")
       .def_readonly("name", &PyBoundedInstance::name)
       .def_property_readonly("profits",
                              [](const PyBoundedInstance& in) { return in.instance().profits(); })
       .def_property_readonly("weights",
                              [](const PyBoundedInstance& in) { return in.instance().weights(); })
       .def_property_readonly("copies",
                              [](const PyBoundedInstance& in) { return in.instance().copies(); })
       .def_property_readonly("capacity",
                              [](const PyBoundedInstance& in) { return in.instance().capacity(); })
       .def("__len__", [](const PyBoundedInstance& in) { return in.instance().size(); })
       .def("__repr__", [](const PyBoundedInstance& in) {
          return "BoundedInstance(" + (in.name.empty() ? "" : "'" + in.name + "', ") +
                 std::to_string(in.instance().size()) + " item types, capacity " +
                 std::to_string(in.instance().capacity()) + ")";
       });
   py::class_<PyUnboundedInstance>(m, "UnboundedInstance", "An unbounded knapsack instance.")
       .def(py::init([](const py::handle& profits, const py::handle& weights,
                        const py::handle& capacity, std::string name) {
               return PyUnboundedInstance{
                   std::move(name),
                   std::make_shared<const knapsack::unbounded::UnboundedProblem>(
                       knapsack::unbounded::UnboundedInstance(integers(profits, "profit"),
                                                              integers(weights, "weight"),
                                                              integer64(capacity, "capacity")))};
            }),
            py::arg("profits"), py::arg("weights"), py::arg("capacity"), py::arg("name") = "")
       .def_readonly("name", &PyUnboundedInstance::name)
       .def_property_readonly("profits",
                              [](const PyUnboundedInstance& in) { return in.instance().profits(); })
       .def_property_readonly("weights",
                              [](const PyUnboundedInstance& in) { return in.instance().weights(); })
       .def_property_readonly(
           "capacity", [](const PyUnboundedInstance& in) { return in.instance().capacity(); })
       .def("__len__", [](const PyUnboundedInstance& in) { return in.instance().size(); })
       .def("__repr__", [](const PyUnboundedInstance& in) {
          return "UnboundedInstance(" + (in.name.empty() ? "" : "'" + in.name + "', ") +
                 std::to_string(in.instance().size()) + " items, capacity " +
                 std::to_string(in.instance().capacity()) + ")";
       });

   py::class_<PyMultipleChoiceInstance>(m, "MultipleChoiceInstance",
                                        "A multiple-choice knapsack instance.")
       .def(py::init([](const py::handle& profits, const py::handle& weights,
                        const py::handle& classes, const py::handle& capacity, std::string name) {
               std::string held = name;
               return PyMultipleChoiceInstance{
                   std::move(held),
                   multipleChoiceProblem(profits, weights, classes, capacity, std::move(name))};
            }),
            py::arg("profits"), py::arg("weights"), py::arg("classes"), py::arg("capacity"),
            py::arg("name") = "")
       .def_readonly("name", &PyMultipleChoiceInstance::name)
       .def_property_readonly(
           "profits", [](const PyMultipleChoiceInstance& in) { return in.instance().profits(); })
       .def_property_readonly(
           "weights", [](const PyMultipleChoiceInstance& in) { return in.instance().weights(); })
       .def_property_readonly(
           "classes", [](const PyMultipleChoiceInstance& in) { return in.instance().classes(); })
       .def_property_readonly(
           "capacity", [](const PyMultipleChoiceInstance& in) { return in.instance().capacity(); })
       .def("__len__", [](const PyMultipleChoiceInstance& in) { return in.instance().size(); })
       .def("__repr__", [](const PyMultipleChoiceInstance& in) {
          return "MultipleChoiceInstance(" + (in.name.empty() ? "" : "'" + in.name + "', ") +
                 std::to_string(in.instance().size()) + " items in " +
                 std::to_string(in.instance().classCount()) + " classes, capacity " +
                 std::to_string(in.instance().capacity()) + ")";
       });
   py::class_<PyMultipleInstance>(m, "MultipleInstance", "A multiple knapsack instance.")
       .def(py::init([](const py::handle& profits, const py::handle& weights,
                        const py::handle& capacities, std::string name) {
               std::string held = name;
               return PyMultipleInstance{
                   std::move(held), multipleProblem(profits, weights, capacities, std::move(name))};
            }),
            py::arg("profits"), py::arg("weights"), py::arg("capacities"), py::arg("name") = "")
       .def_readonly("name", &PyMultipleInstance::name)
       .def_property_readonly("profits",
                              [](const PyMultipleInstance& in) { return in.instance().profits(); })
       .def_property_readonly("weights",
                              [](const PyMultipleInstance& in) { return in.instance().weights(); })
       .def_property_readonly(
           "capacities", [](const PyMultipleInstance& in) { return in.instance().capacities(); })
       .def("__len__", [](const PyMultipleInstance& in) { return in.instance().size(); })
       .def("__repr__", [](const PyMultipleInstance& in) {
          return "MultipleInstance(" + (in.name.empty() ? "" : "'" + in.name + "', ") +
                 std::to_string(in.instance().size()) + " items, " +
                 std::to_string(in.instance().knapsacks()) + " knapsacks)";
       });

   m.def("solve", &solve);
   m.def("solve_multidimensional", &solveMultidimensional);
   m.def("solve_unbounded", &solveUnbounded);
   m.def("solve_bounded", &solveBounded);
   m.def("solve_multiple_choice", &solveMultipleChoice);
   m.def("solve_multiple", &solveMultiple);
   m.def("solve_instance", &solveInstance<PyInstance>);
   m.def("solve_instance", &solveInstance<PyMkpInstance>);
   m.def("solve_instance", &solveInstance<PyBoundedInstance>);
   m.def("solve_instance", &solveInstance<PyUnboundedInstance>);
   m.def("solve_instance", &solveInstance<PyMultipleChoiceInstance>);
   m.def("solve_instance", &solveInstance<PyMultipleInstance>);
   m.def("read_instances", &readInstances);
   m.def("generate", [](const std::string& family, std::size_t n, const py::object& rangeGiven,
                        std::uint32_t seed) {
      const std::optional<std::int64_t> range =
          rangeGiven.is_none() ? std::nullopt
                               : std::optional<std::int64_t>(integer64(rangeGiven, "range"));
      const auto f = knapsack::familyFromName(family);
      if (!f) throw py::value_error("no family named \"" + family + "\"");
      if (*f == knapsack::Family::UncorrelatedSimilarWeights && range) {
         throw py::value_error(
             "uncorrelated-similar-weights has fixed coefficients: it takes no range");
      }
      return toPython(knapsack::generate(*f, n, range.value_or(1000), seed), family, std::nullopt);
   });
   m.def("generate_multidimensional",
         [](std::size_t n, std::size_t constraints, double tightness, std::uint64_t seed) {
            if (constraints < 1) throw py::value_error("constraints must be at least 1");
            if (!(tightness >= 0 && tightness <= 1)) {
               throw py::value_error("tightness must be from 0 to 1");
            }
            return toPython(knapsack::mkp::generateMkp(n, constraints, tightness, seed), "mkp",
                            std::nullopt);
         });
   m.def("families", [] {
      std::vector<std::string> names;
      for (knapsack::Family f : knapsack::allFamilies()) names.push_back(knapsack::familyName(f));
      names.push_back("mkp");  // Chu and Beasley's multidimensional instances
      return names;
   });
   m.def("anneal", &anneal);
   m.def("search", &search);
}
