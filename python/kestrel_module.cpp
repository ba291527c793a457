// SPDX-License-Identifier: MIT
// The Python module `kestrel`: the knapsack solver (solve, read_instance, generate) and the
// framework's SimulatedAnnealing over a problem written in Python (anneal).
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "KP-plume.hpp"
#include "Kestrel/Heuristics/SA/SimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Knapsack/Bounds.hpp"
#include "Knapsack/DantzigBound.hpp"
#include "Knapsack/Generator.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/Solver.hpp"
#include "kp-solve/InstanceFiles.hpp"

namespace py = pybind11;

namespace {

// ---- the knapsack solver ----------------------------------------------------------------

// The integers of `values` (any iterable of ints, a NumPy array among them), each checked to
// fit in 64 bits. An int64 buffer is read as it is, without a conversion per element.
std::vector<std::int64_t> integers(const py::handle& values, const char* what) {
   std::vector<std::int64_t> out;
   if (py::isinstance<py::buffer>(values) && !py::isinstance<py::bytes>(values)) {
      const py::buffer_info info = py::reinterpret_borrow<py::buffer>(values).request();
      if (info.ndim == 1 && info.itemsize == 8 && (info.format == "l" || info.format == "q") &&
          info.strides[0] == 8) {
         const auto* data = static_cast<const std::int64_t*>(info.ptr);
         return std::vector<std::int64_t>(data, data + info.shape[0]);
      }
   }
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

// What a problem's energy() or cost() returned, as a number: anything float() takes.
double numberOf(const py::object& value, const char* what) {
   const double number = PyFloat_AsDouble(value.ptr());
   if (number == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      throw py::type_error(std::string(what) + " must return a number, not " +
                           Py_TYPE(value.ptr())->tp_name);
   }
   return number;
}

std::int64_t integer64(const py::handle& value, const char* what) {
   const py::object list = py::make_tuple(value);
   return integers(list, what).front();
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

struct RunRecord {
   std::uint32_t seed = 0;
   std::int64_t value = 0;
   bool feasible = false;
   std::uint64_t iterations = 0;
   std::string stop;
};

struct SolveResult {
   std::int64_t value = 0;  // profit of the best selection (it fits when `feasible`)
   std::int64_t weight = 0;
   bool feasible = false;
   std::vector<std::size_t> items;
   std::optional<std::int64_t> greedy;
   std::optional<double> dantzigBound;
   std::optional<std::int64_t> bound;  // the tightest upper bound proved (None: nothing fits)
   std::optional<double> gap;          // percent below the bound, or 0 when proven optimal
   bool provenOptimal = false;
   std::uint32_t seed = 0;  // of the best run
   std::vector<std::uint32_t> seeds;
   std::uint64_t iterations = 0;  // of the best run
   std::string stop;
   std::vector<RunRecord> runs;
};

// Runs `work(k)` for k < tasks on `jobs` threads while this thread, the one Python's signal
// handlers run on, looks for Ctrl-C every 50 ms (returning as soon as the work is done);
// `stop` is raised for the runs to see.
void runWatchingSignals(std::size_t tasks, std::size_t jobs, std::atomic<bool>& stop,
                        const std::function<void(std::size_t)>& work) {
   std::atomic<std::size_t> next{0};
   std::size_t finished = 0;  // guarded by `lock`
   std::mutex lock;
   std::condition_variable done;
   std::vector<std::thread> workers;
   std::exception_ptr failure;
   {
      py::gil_scoped_release released;
      const auto drain = [&] {
         for (std::size_t t = next++; t < tasks; t = next++) {
            try {
               work(t);
            } catch (...) {
               std::lock_guard<std::mutex> hold(lock);
               if (!failure) failure = std::current_exception();
            }
         }
         std::lock_guard<std::mutex> hold(lock);
         ++finished;
         done.notify_one();
      };
      // As many threads as can be created (each needs memory for its stack); when none can,
      // the work runs here, where Ctrl-C is not looked for until it ends.
      try {
         for (std::size_t j = 0; j < jobs; ++j) workers.emplace_back(drain);
      } catch (const std::system_error&) {
      }
      jobs = workers.size();
      if (jobs == 0) {
         jobs = 1;
         drain();
      }
      while (true) {
         {
            std::unique_lock<std::mutex> hold(lock);
            if (done.wait_for(hold, std::chrono::milliseconds(50),
                              [&] { return finished == jobs; })) {
               break;
            }
         }
         py::gil_scoped_acquire held;
         if (PyErr_CheckSignals() != 0) {
            PyErr_Clear();
            stop = true;
         }
      }
      for (std::thread& worker : workers) worker.join();
   }
   if (failure) std::rethrow_exception(failure);
}

SolveResult solve(const py::handle& profits, const py::handle& weights, const py::handle& capacity,
                  std::optional<double> timeLimitGiven, std::optional<std::uint32_t> seed, int runs,
                  std::optional<int> jobs, const std::string& method,
                  std::optional<std::uint64_t> iterations) {
   if (timeLimitGiven && !(*timeLimitGiven >= 0)) {
      throw py::value_error("time_limit must not be negative");
   }
   if (runs < 1) throw py::value_error("runs must be at least 1");
   if (jobs && (*jobs < 1 || *jobs > 4096)) throw py::value_error("jobs must be from 1 to 4096");
   if (iterations && *iterations == 0) throw py::value_error("iterations must be at least 1");
   if (method != "default" && method != "anneal" && method != "greedy" && method != "exact") {
      throw py::value_error(
          "method must be \"default\", \"anneal\", \"greedy\" or \"exact\", not \"" + method +
          "\"");
   }
   // An iteration budget alone has no time limit; the exact method has none unless given.
   const double timeLimit = timeLimitGiven.value_or(
       iterations || method == "exact" ? 0.0 : knapsack::SolverOptions{}.timeLimit);
   if (timeLimit == 0 && !iterations && (method == "default" || method == "anneal")) {
      throw py::value_error("a time_limit of 0 needs an iteration budget");
   }
   const knapsack::Instance instance = instanceOf(profits, weights, capacity);
   SolveResult result;
   const knapsack::PreparedInstance prepared(instance, knapsack::SolverOptions{}.coreRadius,
                                             knapsack::SolverOptions{}.windowRadius);
   const knapsack::InstanceBounds bounds = knapsack::boundsOf(prepared);
   if (bounds.greedy) result.greedy = bounds.greedyProfit;
   const std::optional<knapsack::DantzigBound>& bound = bounds.dantzig;
   if (bound) result.dantzigBound = bound->value;
   const auto finishWith = [&](const std::vector<bool>& selection) {
      const knapsack::Totals totals = knapsack::totalsOf(instance, selection);
      result.value = totals.profit;
      result.weight = totals.weight;
      result.feasible = totals.weight <= instance.capacity();
      result.items.clear();
      for (std::size_t i = 0; i < selection.size(); ++i) {
         if (selection[i]) result.items.push_back(i);
      }
   };

   if (method == "greedy") {
      std::vector<bool> selection(instance.size(), false);
      if (bounds.greedy) selection = *bounds.greedy;
      result.stop = "greedy";
      finishWith(selection);
      return result;
   }

   const std::uint32_t base = seed ? *seed : std::random_device("default")();
   knapsack::SolverOptions options;
   options.method = method == "exact"    ? knapsack::Method::Exact
                    : method == "anneal" ? knapsack::Method::Anneal
                                         : knapsack::Method::Prove;
   options.timeLimit = timeLimit;
   options.iterations = iterations.value_or(0);
   std::atomic<bool> stop{false};
   options.stopRequested = [&stop] { return stop.load(); };
   std::vector<knapsack::SolverResult> outcomes(static_cast<std::size_t>(runs));
   const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
   const std::size_t allowed = jobs ? static_cast<std::size_t>(*jobs) : cores;
   const std::size_t threads = knapsack::runThreads(options, allowed, outcomes.size());
   runWatchingSignals(outcomes.size(), threads, stop, [&](std::size_t k) {
      knapsack::SolverOptions mine = options;
      mine.seed = base + static_cast<std::uint32_t>(k);
      outcomes[k] = knapsack::solve(prepared, mine);
   });
   if (stop) {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      throw py::error_already_set();
   }
   std::size_t best = 0;
   for (std::size_t k = 0; k < outcomes.size(); ++k) {
      const knapsack::SolverResult& r = outcomes[k];
      result.seeds.push_back(base + static_cast<std::uint32_t>(k));
      result.runs.push_back(
          {base + static_cast<std::uint32_t>(k), r.profit, r.feasible, r.iterations, r.stop});
      if (knapsack::worseResult(outcomes[best], r)) best = k;
      if (r.bound) result.bound = std::min(result.bound.value_or(*r.bound), *r.bound);
   }
   const knapsack::SolverResult& r = outcomes[best];
   finishWith(r.selection);
   result.provenOptimal = r.provenOptimal;
   result.seed = base + static_cast<std::uint32_t>(best);
   result.iterations = r.iterations;
   result.stop = r.stop;
   if (r.provenOptimal) {
      result.gap = 0.0;
   } else if (result.bound && *result.bound > 0 && r.feasible) {
      const auto upper = static_cast<double>(*result.bound);
      result.gap = 100.0 * (upper - static_cast<double>(r.profit)) / upper;
   }
   return result;
}

struct PyInstance {
   std::string name;
   std::vector<std::int64_t> profits;
   std::vector<std::int64_t> weights;
   std::int64_t capacity = 0;
   std::optional<std::int64_t> optimum;  // a CSV instance's z, when its x checks
};

PyInstance toPython(const knapsack::Instance& in, std::string name,
                    std::optional<std::int64_t> optimum) {
   return {std::move(name), in.profits(), in.weights(), in.capacity(), optimum};
}

std::vector<PyInstance> readInstances(const std::string& path, const std::string& format) {
   using kpsolve::Format;
   const std::optional<Format> requested = kpsolve::formatFromName(format);
   if (!requested) {
      throw py::value_error("format must be auto, plain, pairs or csv, not \"" + format + "\"");
   }
   try {
      const kpsolve::Source source = kpsolve::openSource(path);
      std::string note;
      const Format resolved = kpsolve::resolveFormat(source, *requested, note);
      std::vector<std::string> notes;
      std::vector<PyInstance> out;
      for (const kpsolve::LoadedInstance& loaded :
           kpsolve::readInstances(source, resolved, notes)) {
         out.push_back(toPython(loaded.instance, loaded.name, loaded.fileOptimum));
      }
      return out;
   } catch (const KP_plume::InstanceError& e) {
      throw py::value_error(path + ": " + e.what());
   }
}

// ---- the annealing over a problem written in Python ----------------------------------------

// A state of the Python problem. Copying it copies the Python object (the problem's copy(), or
// copy.deepcopy), since the annealing keeps a current and a best state apart.
struct PyState {
   py::object value;
   static thread_local py::function* copier;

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
      return (*copier)(v);
   }
};
thread_local py::function* PyState::copier = nullptr;

using PyEv = kestrel::Evaluation<double>;
using PyPair = std::pair<PyState, PyEv>;

class PyEvaluator : public kestrel::Evaluator<PyState, PyEv, PyPair> {
public:
   PyEvaluator(py::object problem, bool minimize)
       : problem(std::move(problem)), minimize(minimize) {}
   PyEv evaluate(const PyState& s) override {
      return PyEv(numberOf(problem.attr("energy")(s.value), "energy()"));
   }
   bool isMinimization() const override { return minimize; }

private:
   py::object problem;
   bool minimize;
};

class PyMove : public kestrel::Move<PyPair> {
public:
   PyMove(py::object problem, py::object move, bool priced)
       : problem(std::move(problem)), move(std::move(move)), priced(priced) {}
   bool canBeApplied(const PyPair&) override { return true; }
   bool hasReverse() override { return false; }
   kestrel::uptr<kestrel::Move<PyPair>> apply(PyPair& se) override {
      py::object changed = problem.attr("apply")(se.first.value, move);
      if (!changed.is_none())
         se.first.value = changed;  // a new state rather than a change in place
      return nullptr;
   }
   kestrel::op<PyEv> cost(const PyPair& se, bool) override {
      if (!priced) return std::nullopt;
      return PyEv(numberOf(problem.attr("cost")(se.first.value, move), "cost()"));
   }
   bool operator==(const kestrel::Move<PyPair>& other) override { return this == &other; }

private:
   py::object problem;
   py::object move;
   bool priced;
};

class PyNeighbourhood : public kestrel::NS<PyPair> {
public:
   PyNeighbourhood(py::object problem, py::object random, bool priced)
       : problem(std::move(problem)), random(std::move(random)), priced(priced) {}
   kestrel::uptr<kestrel::Move<PyPair>> randomMove(const PyPair& se) override {
      py::object move = problem.attr("random_move")(se.first.value, random);
      if (move.is_none()) return nullptr;
      return std::make_unique<PyMove>(problem, std::move(move), priced);
   }

private:
   py::object problem;
   py::object random;
   bool priced;
};

class PyConstructive : public kestrel::Constructive<PyState> {
public:
   explicit PyConstructive(py::object problem) : problem(std::move(problem)) {}
   kestrel::op<PyState> generateSolution(double) override {
      return PyState(problem.attr("initial_state")());
   }

private:
   py::object problem;
};

// Passes the stages to the Python observer (Ctrl-C is looked for by the stop rule, after each).
class PyObserver : public kestrel::AnnealingObserver<PyPair> {
public:
   explicit PyObserver(py::object callback) : callback(std::move(callback)) {}
   void stageEnded(const kestrel::AnnealingStage& s) override {
      if (callback.is_none()) return;
      py::dict stage;
      stage["stage"] = s.stage;
      stage["iterations"] = s.iterations;
      stage["seconds"] = s.seconds;
      stage["progress"] = s.progress;
      stage["temperature"] = s.temperature;
      stage["acceptance"] = s.acceptance;
      stage["current"] = s.current;
      stage["best"] = s.best;
      callback(stage);
   }

private:
   py::object callback;
};

py::dict anneal(py::object problem, bool minimize, std::optional<double> timeLimit,
                std::optional<std::uint64_t> iterations, std::optional<std::uint32_t> seed,
                py::object observer, std::uint64_t stageIterations) {
   if (!timeLimit && !iterations) throw py::value_error("give a time_limit or an iteration budget");
   if (timeLimit && !(*timeLimit > 0)) throw py::value_error("time_limit must be positive");
   if (iterations && *iterations == 0) throw py::value_error("iterations must be positive");
   if (stageIterations == 0) throw py::value_error("stage_iterations must be positive");
   for (const char* needed : {"initial_state", "random_move", "apply", "energy"}) {
      if (!py::hasattr(problem, needed)) {
         throw py::value_error(std::string("the problem lacks its ") + needed + "()");
      }
   }
   py::function copier =
       py::hasattr(problem, "copy")
           ? py::reinterpret_borrow<py::function>(problem.attr("copy"))
           : py::reinterpret_borrow<py::function>(py::module_::import("copy").attr("deepcopy"));
   // An anneal() called from inside this one's callbacks sets its own copier and gives this
   // one back when it returns.
   struct Restore {
      py::function* previous;
      ~Restore() { PyState::copier = previous; }
   } restore{PyState::copier};
   PyState::copier = &copier;

   const std::uint32_t base = seed ? *seed : std::random_device("default")();
   py::object random = py::module_::import("random").attr("Random")(base);
   const bool priced = py::hasattr(problem, "cost");
   PyEvaluator evaluator(problem, minimize);
   PyConstructive constructive(problem);
   kestrel::BasicInitialSearch<PyPair, PyEv, PyPair> init(constructive, evaluator);
   PyNeighbourhood ns(problem, random, priced);
   kestrel::RandGen rg(base);
   kestrel::SimulatedAnnealing<PyPair>::Parameters parameters;
   parameters.stageIterations = stageIterations;
   kestrel::SimulatedAnnealing<PyPair> sa(evaluator, init, ns, rg, parameters);
   PyObserver relay(observer);
   sa.addObserver(relay);
   bool interrupted = false;
   kestrel::StopCriteria<PyEv> criteria([&interrupted](const kestrel::op<PyEv>&) {
      if (PyErr_CheckSignals() != 0) interrupted = true;  // the error stays set for Python
      return interrupted;
   });
   if (timeLimit) criteria.timelimit = *timeLimit;
   if (iterations) criteria.maxEvCount = *iterations;
   sa.search(criteria);
   if (interrupted) throw py::error_already_set();
   py::dict result;
   result["state"] = sa.best->first.value;
   result["energy"] = sa.best->second.evaluation();
   result["iterations"] = sa.getIterations();
   result["stop"] = kestrel::stopName(sa.getStopReason());
   result["seed"] = base;
   return result;
}

}  // namespace

PYBIND11_MODULE(kestrel, m) {
   m.doc() =
       "The kestrel metaheuristics framework: a 0/1 knapsack solver and a simulated "
       "annealing for problems written in Python.";
   m.attr("__version__") = KP_VERSION;  // the project's VERSION file, through the build

   py::class_<RunRecord>(m, "Run", "One run of solve().")
       .def_readonly("seed", &RunRecord::seed)
       .def_readonly("value", &RunRecord::value)
       .def_readonly("feasible", &RunRecord::feasible)
       .def_readonly("iterations", &RunRecord::iterations)
       .def_readonly("stop", &RunRecord::stop)
       .def("__repr__", [](const RunRecord& r) {
          return "Run(seed=" + std::to_string(r.seed) + ", value=" + std::to_string(r.value) +
                 ", iterations=" + std::to_string(r.iterations) + ", stop='" + r.stop + "')";
       });

   py::class_<SolveResult>(m, "Result", "What solve() found: the best run, with the bounds.")
       .def_readonly("value", &SolveResult::value, "profit of the best selection")
       .def_readonly("weight", &SolveResult::weight)
       .def_readonly("feasible", &SolveResult::feasible, "whether it fits the capacity")
       .def_readonly("items", &SolveResult::items, "indices of the packed items")
       .def_readonly("greedy", &SolveResult::greedy, "the greedy value (None: nothing fits)")
       .def_readonly("dantzig_bound", &SolveResult::dantzigBound, "the linear relaxation's optimum")
       .def_readonly("bound", &SolveResult::bound,
                     "the tightest upper bound proved on the optimum (None: nothing fits)")
       .def_readonly("gap", &SolveResult::gap, "percent below the bound; 0 when proven optimal")
       .def_readonly("proven_optimal", &SolveResult::provenOptimal)
       .def_readonly("seed", &SolveResult::seed, "the seed of the best run")
       .def_readonly("seeds", &SolveResult::seeds, "the seeds of all runs")
       .def_readonly("iterations", &SolveResult::iterations, "moves of the best run")
       .def_readonly("stop", &SolveResult::stop,
                     "why the best run ended: time, iterations, optimum, interrupted, memory "
                     "(the exact solver's limit), infeasible (nothing fits) or greedy")
       .def_readonly("runs", &SolveResult::runs)
       .def("__repr__", [](const SolveResult& r) {
          return "Result(value=" + std::to_string(r.value) +
                 ", weight=" + std::to_string(r.weight) +
                 ", items=" + std::to_string(r.items.size()) +
                 " items, proven_optimal=" + (r.provenOptimal ? "True" : "False") + ", stop='" +
                 r.stop + "')";
       });

   py::class_<PyInstance>(m, "Instance", "A 0/1 knapsack instance.")
       .def(py::init([](const py::handle& profits, const py::handle& weights,
                        const py::handle& capacity, std::string name) {
               return toPython(instanceOf(profits, weights, capacity), std::move(name),
                               std::nullopt);
            }),
            py::arg("profits"), py::arg("weights"), py::arg("capacity"), py::arg("name") = "")
       .def_readonly("name", &PyInstance::name)
       .def_readonly("profits", &PyInstance::profits)
       .def_readonly("weights", &PyInstance::weights)
       .def_readonly("capacity", &PyInstance::capacity)
       .def_readonly("optimum", &PyInstance::optimum, "a CSV instance's z, once its x checks")
       .def("__len__", [](const PyInstance& in) { return in.profits.size(); })
       .def("__repr__", [](const PyInstance& in) {
          return "Instance(" + (in.name.empty() ? "" : "'" + in.name + "', ") +
                 std::to_string(in.profits.size()) + " items, capacity " +
                 std::to_string(in.capacity) + ")";
       });

   m.def("solve", &solve, py::arg("profits"), py::arg("weights"), py::arg("capacity"),
         py::kw_only(), py::arg("time_limit") = py::none(), py::arg("seed") = py::none(),
         py::arg("runs") = 1, py::arg("jobs") = py::none(), py::arg("method") = "default",
         py::arg("iterations") = py::none(),
         "Solves a 0/1 knapsack instance. method: \"default\" (the exact solver and the "
         "annealing together, until the answer is proved or the budget ends), \"anneal\" (the "
         "annealing alone), \"exact\" (the exact solver alone, without a time limit unless one "
         "is given) or \"greedy\". The budget per run is time_limit seconds (default 1) or "
         "`iterations` moves, or both (whichever ends first); runs go in `jobs` threads. The "
         "same seed and an iteration budget alone give the same result. proven_optimal: the "
         "value reaches `bound`. Ctrl-C raises KeyboardInterrupt.");
   m.def(
       "solve_instance",
       [](const PyInstance& in, std::optional<double> timeLimit, std::optional<std::uint32_t> seed,
          int runs, std::optional<int> jobs, const std::string& method,
          std::optional<std::uint64_t> iterations) {
          return solve(py::cast(in.profits), py::cast(in.weights), py::cast(in.capacity), timeLimit,
                       seed, runs, jobs, method, iterations);
       },
       py::arg("instance"), py::kw_only(), py::arg("time_limit") = py::none(),
       py::arg("seed") = py::none(), py::arg("runs") = 1, py::arg("jobs") = py::none(),
       py::arg("method") = "default", py::arg("iterations") = py::none(),
       "solve() on an Instance.");
   m.def("read_instances", &readInstances, py::arg("path"), py::arg("format") = "auto",
         "Every instance of a file: plain, pairs or Pisinger's CSV (auto tells them apart).");
   m.def(
       "read_instance",
       [](const std::string& path, const std::string& format) {
          std::vector<PyInstance> all = readInstances(path, format);
          if (all.size() != 1) {
             throw py::value_error(path + " holds " + std::to_string(all.size()) +
                                   " instances; read them with read_instances()");
          }
          return all.front();
       },
       py::arg("path"), py::arg("format") = "auto", "The one instance of a file.");
   m.def(
       "generate",
       [](const std::string& family, std::size_t n, std::optional<std::int64_t> range,
          std::uint32_t seed) {
          const auto f = knapsack::familyFromName(family);
          if (!f) throw py::value_error("no family named \"" + family + "\"");
          if (*f == knapsack::Family::UncorrelatedSimilarWeights && range) {
             throw py::value_error(
                 "uncorrelated-similar-weights has fixed coefficients: it takes no range");
          }
          return toPython(knapsack::generate(*f, n, range.value_or(1000), seed), family,
                          std::nullopt);
       },
       py::arg("family"), py::arg("n"), py::arg("range") = py::none(), py::arg("seed") = 1,
       "A reproducible instance of a generator family (see families()): coefficients from 1 to "
       "`range` (default 1000; uncorrelated-similar-weights has fixed ones and takes none).");
   m.def("families", [] {
      std::vector<std::string> names;
      for (knapsack::Family f : knapsack::allFamilies()) names.push_back(knapsack::familyName(f));
      return names;
   });
   m.def("anneal", &anneal, py::arg("problem"), py::kw_only(), py::arg("minimize") = true,
         py::arg("time_limit") = py::none(), py::arg("iterations") = py::none(),
         py::arg("seed") = py::none(), py::arg("observer") = py::none(),
         py::arg("stage_iterations") = 1000,
         "Anneals a problem written in Python: an object with initial_state(), "
         "random_move(state, random) (random is a seeded random.Random), apply(state, move) "
         "(changes the state in place, or returns the new one) and energy(state); optionally "
         "cost(state, move), the change of energy, so that no full evaluation is needed, and "
         "copy(state) (else copy.deepcopy). Returns a dict with state, energy, iterations, stop "
         "and seed. observer(stage) is called after every temperature stage with a dict.");
}
