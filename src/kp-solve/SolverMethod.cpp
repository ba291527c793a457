// SPDX-License-Identifier: MIT
// kp-solve's solver methods: the knapsack solver (proving, the annealing alone, or the exact
// solver alone) on every problem of every file given, of whichever model its layout (or
// --problem) says, through the library's seam (Knapsack/Problem.hpp); the runs of all of them
// spread over threads, with the bounds proved, a live status line, and text, CSV or JSON.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Kestrel/Lexmill/Escape.hpp"
#include "Knapsack/AllModels.hpp"
#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Parallel.hpp"
#include "Knapsack/Problem.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/Solver.hpp"
#include "kp-solve/Options.hpp"
#include "kp-solve/Report.hpp"
#include "kp-solve/ResultWriter.hpp"

namespace kpsolve {

namespace {

// One problem of the batch with its record.
struct Job {
   knapsack::LoadedProblem loaded;
   double readSeconds = 0;  // reading its file (all the file's problems)
   knapsack::BatchRecord record;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void printHeader(std::ostream& out, const Options& o, const knapsack::SolverOptions& base,
                 const Job& job, std::uint32_t seed) {
   const double timeLimit = o.timeLimitOr(knapsack::SolverOptions{}.timeLimit);
   const knapsack::Problem& problem = *job.loaded.problem;
   out << "instance: " << job.loaded.name << " (" << knapsack::formatName(job.loaded.format)
       << "), " << problem.size() << " items, " << problem.shape()
       << "\nsolver: " << problem.solverText(base);
   out << ", budget ";
   if (o.exact) {
      out << (o.timeLimit ? fixed(*o.timeLimit, 3) + " s" : std::string("none"));
   } else if (o.iterations > 0) {
      out << o.iterations << " iterations";
      if (o.timeLimit) out << " or " << *o.timeLimit << " s";
   } else {
      out << timeLimit << " s";
   }
   out << " per run\nseed: " << seed << (o.seeds ? "" : " (from the random device)")
       << "; replay with --seed " << seed << "\n";
}

// The options of the solver's methods as the JSON record gives them.
Json parametersOf(const Options& o) {
   Json parameters;
   // The exact solver alone has no time limit unless given one, nor has an iteration budget.
   const bool unlimited = !o.timeLimit && (o.iterations > 0 || o.exact);
   parameters["time_limit"] =
       unlimited ? Json(nullptr) : Json(o.timeLimitOr(knapsack::SolverOptions{}.timeLimit));
   parameters["iterations"] = o.iterations > 0 ? Json(o.iterations) : Json(nullptr);
   parameters["init"] = o.init.empty() ? "greedy" : o.init;
   parameters["runs"] = o.runs;
   parameters["exact"] = o.exact;
   parameters["trust_z"] = o.trustZ;
   // A search's own knobs, as the run took them.
   const knapsack::SolverOptions knobs;
   switch (o.method == Method::Search ? o.search : knapsack::Method::Prove) {
      case knapsack::Method::LateAcceptance:
         parameters["history"] = o.history.value_or(knobs.historyLength);
         break;
      case knapsack::Method::Tabu:
         parameters["tenure"] = o.tenure.value_or(knobs.tabuTenure);
         parameters["sample"] = o.sample.value_or(knobs.tabuSample);
         break;
      case knapsack::Method::IteratedLocalSearch:
         parameters["perturbation"] = o.perturbation.value_or(knobs.perturbation);
         break;
      case knapsack::Method::ParallelTempering:
         parameters["replicas"] = o.replicas.value_or(knobs.replicas);
         break;
      case knapsack::Method::Prove:
      case knapsack::Method::Anneal:
      case knapsack::Method::Exact:
         break;
   }
   return parameters;
}

// The status line on standard error, a few times a second, cleared at the end. A run's stages
// report the elapsed time of the budget, temperature, current and best value, gap to the bound
// and iterations per second; a run that reports no stages (a phase such as the relaxation) is
// shown by tick(), with the time since it began.
class StatusLine {
public:
   explicit StatusLine(bool enabled) : enabled(enabled) {}
   StatusLine(const StatusLine&) = delete;
   StatusLine& operator=(const StatusLine&) = delete;
   ~StatusLine() { clear(); }

   bool shows() const { return enabled; }

   // Run `label` enters `phase` ("solving the linear relaxation"); `budget`: seconds, or 0 when
   // only `iterations` (then not 0) bound the run.
   void begin(const std::string& label, double budget, std::uint64_t iterations,
              const std::string& phase) {
      if (!enabled) return;
      std::lock_guard<std::mutex> hold(lock);
      current = Phase{label, budget, iterations, phase, std::chrono::steady_clock::now()};
      if (due()) show(phaseLine(*current));
   }

   void report(const std::string& label, double budget, std::uint64_t iterations,
               const knapsack::Progress& p, std::optional<double> bound) {
      if (!enabled) return;
      std::lock_guard<std::mutex> hold(lock);
      current.reset();  // the stages show the runs now
      if (!due()) return;
      std::ostringstream line;
      line << label << "  " << elapsed(p.seconds, budget, iterations, p.iterations);
      // The searches without a temperature (late acceptance, tabu, iterated local search)
      // report none.
      if (p.temperature > 0) line << "  T " << std::setprecision(3) << p.temperature;
      line << "  current " << whole(p.current) << "  best "
           << (p.best ? std::to_string(*p.best) : std::string("none fits"));
      if (bound && *bound > 0 && p.best) {
         line << "  gap <= "
              << fixed(std::max(0.0, 100.0 * (*bound - static_cast<double>(*p.best)) / *bound), 3)
              << " %";
      }
      if (p.seconds > 0) {
         line << "  " << fixed(static_cast<double>(p.iterations) / p.seconds / 1e6, 2) << " M it/s";
      }
      show(line.str());
   }

   // Shows the phase begun last again, its time brought up to date.
   void tick() {
      if (!enabled) return;
      std::lock_guard<std::mutex> hold(lock);
      if (current && due()) show(phaseLine(*current));
   }

   void clear() {
      std::lock_guard<std::mutex> hold(lock);
      if (enabled && shown) std::cerr << "\r\x1b[K" << std::flush;
      shown = false;
      current.reset();
   }

private:
   struct Phase {
      std::string label;
      double budget;
      std::uint64_t iterations;
      std::string what;
      std::chrono::steady_clock::time_point since;
   };

   // "0.3/1.0 s", or under an iteration budget "0.3 s, 20000/100000 it" ("0.3 s, budget
   // 100000 it" before the moves are counted).
   static std::string elapsed(double seconds, double budget, std::uint64_t budgetIterations,
                              std::optional<std::uint64_t> iterations) {
      if (budget > 0) return fixed(seconds, 1) + "/" + fixed(budget, 1) + " s";
      return fixed(seconds, 1) + " s, " +
             (iterations ? std::to_string(*iterations) + "/" : std::string("budget ")) +
             std::to_string(budgetIterations) + " it";
   }

   static std::string phaseLine(const Phase& phase) {
      return phase.label + "  " +
             elapsed(secondsSince(phase.since), phase.budget, phase.iterations, std::nullopt) +
             "  " + phase.what;
   }

   // Under `lock`: whether a line may be shown, at most every 250 ms.
   bool due() const {
      return !shown || std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(250);
   }

   // Under `lock`.
   void show(const std::string& line) {
      std::cerr << "\r" << line << "\x1b[K" << std::flush;
      shown = true;
      last = std::chrono::steady_clock::now();
   }

   bool enabled;
   bool shown = false;
   std::mutex lock;
   std::chrono::steady_clock::time_point last;
   std::optional<Phase> current;  // the phase shown, while no stage reports
};

// The solver's options of a run, before its seed and the file's claims.
knapsack::SolverOptions baseOptions(const Options& o) {
   knapsack::SolverOptions base;
   base.method = o.exact                      ? knapsack::Method::Exact
                 : o.method == Method::Anneal ? knapsack::Method::Anneal
                 : o.method == Method::Search ? o.search
                                              : knapsack::Method::Prove;
   if (o.history) base.historyLength = *o.history;
   if (o.tenure) base.tabuTenure = *o.tenure;
   if (o.sample) base.tabuSample = *o.sample;
   if (o.perturbation) base.perturbation = *o.perturbation;
   if (o.replicas) base.replicas = *o.replicas;
   base.timeLimit = o.iterations > 0 && !o.timeLimit ? 0 : o.timeLimitOr(base.timeLimit);
   if (o.exact) base.timeLimit = o.timeLimit.value_or(0);
   base.iterations = o.iterations;
   base.start = o.init == "random"  ? knapsack::Start::Random
                : o.init == "empty" ? knapsack::Start::Empty
                                    : knapsack::Start::Greedy;
   base.stopRequested = [] { return interrupted.load(); };
   if (o.memoryMiB) base.exactMemory = *o.memoryMiB << 20;
   return base;
}

// Reads every problem of `file` into `jobs`; false when Ctrl-C cut the reading short. A file
// that cannot be used is said on standard error and sets `status` to 1.
bool readFile(const Options& o, const std::vector<knapsack::Model>& models,
              const knapsack::SolverOptions& base, const std::string& file, std::vector<Job>& jobs,
              int& status) {
   try {
      const auto started = std::chrono::steady_clock::now();
      knapsack::Source source = knapsack::openSource(file, o.format == Format::Auto);
      std::string note;
      std::vector<std::string> notes;
      std::vector<std::string> skipped;  // problems of a file that cannot be used
      std::vector<knapsack::LoadedProblem> problems =
          knapsack::readProblems(models, source, o.format, o.problem, note, notes, &skipped);
      if (!note.empty()) {
         std::cerr << "note: " << lexmill::escaped(file) << ": " << lexmill::escaped(note)
                   << " (choose with --format)" << std::endl;
      }
      for (const knapsack::LoadedProblem& loaded : problems) {
         if (loaded.problem->solves(base.method)) continue;
         if (base.method == knapsack::Method::Exact) {
            throw knapsack::FormatError("the " + loaded.problem->model() +
                                        " knapsack has no exact solver alone (--exact)");
         }
         throw knapsack::FormatError(
             "the " + loaded.problem->model() + " knapsack is not solved by --method " +
             knapsack::methodName(base.method) + " (the 0-1 and multidimensional ones are)");
      }
      const double read = secondsSince(started);
      for (knapsack::LoadedProblem& loaded : problems) {
         Job job;
         job.loaded = std::move(loaded);
         job.readSeconds = read;
         jobs.push_back(std::move(job));
      }
      for (const std::string& n : notes) {
         std::cerr << "note: " << lexmill::escaped(file) << ": " << lexmill::escaped(n)
                   << std::endl;
      }
      for (const std::string& why : skipped) {
         std::cerr << "error: " << lexmill::escaped(file) << ": " << lexmill::escaped(why)
                   << " (the file's other instances are solved)" << std::endl;
         status = 1;
      }
   } catch (const std::exception& e) {  // InstanceError, or knapsack::InvalidInstance
      // Ctrl-C cuts a read short (standard input, a FIFO): that is no fault of the file.
      if (!interrupted) {
         std::cerr << "error: " << lexmill::escaped(file) << ": " << e.what() << std::endl;
         status = 1;
      }
   }
   // A regular file is read to its end whatever comes: nothing has run yet, and the user is
   // told where it stopped rather than shown nothing.
   if (interrupted) {
      std::cerr << "kp-solve: interrupted while reading " << lexmill::escaped(file)
                << "; nothing was solved" << std::endl;
      return false;
   }
   return true;
}

}  // namespace

int runSolverMethod(const Options& o) {
   int status = 0;
   std::vector<Job> jobs;
   const std::vector<knapsack::Model> models = knapsack::allModels();
   knapsack::SolverOptions base = baseOptions(o);
   for (const std::string& file : o.instances) {
      if (!readFile(o, models, base, file, jobs, status)) return 130;
   }
   if (jobs.empty()) return status;

   std::ofstream traceFile;
   std::mutex traceLock;
   if (!kpsolve::openTrace(traceFile, o.trace, "run,stage,seconds,temperature,best,instance"))
      return 1;

   const std::uint32_t baseSeed = o.seeds ? o.seeds->rand : std::random_device("default")();
   const std::size_t runsPerJob = static_cast<std::size_t>(o.runs);
   for (Job& job : jobs) job.record.runs.resize(runsPerJob);

   StatusLine statusLine(o.progress.value_or(isatty(STDERR_FILENO) == 1));
   const std::size_t tasks = jobs.size() * runsPerJob;
   const auto solveTask = [&](std::size_t t) {
      Job& job = jobs[t / runsPerJob];
      const knapsack::Problem& problem = *job.loaded.problem;
      const std::size_t r = t % runsPerJob;
      knapsack::SolverOptions options = base;
      options.seed = baseSeed + static_cast<std::uint32_t>(r);
      if (o.trustZ) options.knownOptimum = job.loaded.fileOptimum;
      const std::string label = jobs.size() > 1 ? "[" + std::to_string(t / runsPerJob + 1) + "/" +
                                                      std::to_string(jobs.size()) + "] run " +
                                                      std::to_string(r + 1)
                                                : "run " + std::to_string(r + 1);
      const std::size_t instance = t / runsPerJob + 1;
      // Each stage to the status line and the trace; the bound is known by the first stage.
      options.onStage = [&, r, label, instance](const knapsack::Progress& p) {
         statusLine.report(label, base.timeLimit, base.iterations, p, problem.relaxationBound());
         if (traceFile.is_open()) {
            std::lock_guard<std::mutex> hold(traceLock);
            traceFile << r + 1 << ',' << p.stage << ',' << p.seconds << ',' << p.temperature << ','
                      << (p.best ? std::to_string(*p.best) : std::string()) << ',' << instance
                      << '\n';
         }
      };
      const auto phase = [&, label](const std::string& what) {
         statusLine.begin(label, base.timeLimit, base.iterations, what);
      };
      job.record.runs[r].seed = options.seed;
      job.record.runs[r].result = problem.solve(options, phase);
   };
   const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
   const std::size_t allowed = o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores;
   // Two threads a run where a model gives its exact solver one of its own, else one.
   const bool pairs = std::any_of(
       jobs.begin(), jobs.end(), [](const Job& job) { return job.loaded.problem->pairsThreads(); });
   // Parallel tempering moves its replicas in threads of their own: each run takes its share of
   // the threads allowed, at most one a replica, and fewer runs go at once.
   std::size_t perRun = 1;
   if (base.method == knapsack::Method::ParallelTempering) {
      perRun = std::clamp<std::size_t>(allowed / tasks, 1, base.replicas);
      base.searchThreads = static_cast<unsigned>(perRun);
   }
   const std::size_t threads = knapsack::runThreads(base, allowed / perRun, tasks, pairs);
   // The caller's thread brings the status line of a phase without stages up to date.
   std::function<void()> tick;
   if (statusLine.shows()) tick = [&] { statusLine.tick(); };
   knapsack::forEachTask(tasks, threads, solveTask, tick);
   statusLine.clear();
   for (Job& job : jobs) {
      knapsack::BatchRecord record = job.loaded.problem->record(knapsack::methodName(base.method));
      record.name = job.loaded.name;
      record.file = job.loaded.file;
      record.format = job.loaded.format;
      record.problem = job.loaded.problem->model();
      record.fileZ = job.loaded.fileOptimum;
      record.readSeconds = job.readSeconds;
      record.runs = std::move(job.record.runs);
      record.interrupted = interrupted;
      knapsack::settle(record);
      job.record = std::move(record);
   }

   const bool batch = jobs.size() > 1;
   if (o.output == Output::Csv) std::cout << csvHeader;
   // Several instances in JSON: one array of their records, one document for a JSON reader.
   const bool jsonArray = batch && o.output == Output::Json;
   if (jsonArray) std::cout << "[\n";
   for (std::size_t k = 0; k < jobs.size(); ++k) {
      const knapsack::BatchRecord& record = jobs[k].record;
      if (o.output == Output::Text) {
         if (k > 0) std::cout << "\n";
         printHeader(std::cout, o, base, jobs[k], baseSeed);
         writeText(std::cout, record, o.items);
         std::cout.flush();
         std::cerr << "time: "
                   << fixed(knapsack::summaryOf(record).meanSeconds + record.boundsSeconds, 4)
                   << " s per run, bounds included; reading the file: "
                   << fixed(record.readSeconds, 4) << " s" << std::endl;
      } else if (o.output == Output::Csv) {
         writeCsv(std::cout, record);
      } else {
         if (jsonArray && k > 0) std::cout << ",\n";
         writeJson(std::cout, record, parametersOf(o), o.output == Output::JsonLines);
      }
   }
   if (jsonArray) std::cout << "]\n";
   std::cout.flush();
   if (!kpsolve::closeTrace(traceFile, o.trace)) return 1;
   if (interrupted) return 130;
   return status;
}

}  // namespace kpsolve
