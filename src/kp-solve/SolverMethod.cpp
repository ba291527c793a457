// SPDX-License-Identifier: MIT
// kp-solve's solver methods: the knapsack solver (proving, the annealing alone, or the exact
// solver alone) on every instance of every file given, the runs of all of them spread over
// threads, with the bounds proved, a live status line, and text, CSV or JSON.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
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
#include "Knapsack/Bounds.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Multidimensional/MkpFiles.hpp"
#include "Knapsack/Multidimensional/MkpLp.hpp"
#include "Knapsack/Multidimensional/MkpSolver.hpp"
#include "Knapsack/Parallel.hpp"
#include "Knapsack/PreparedInstance.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/Solver.hpp"
#include "kp-solve/Options.hpp"
#include "kp-solve/Report.hpp"
#include "kp-solve/ResultWriter.hpp"

namespace kpsolve {

namespace {

// One instance of the batch with its record: a 0/1 instance, or a multidimensional one.
struct Job {
   knapsack::LoadedInstance loaded;  // its name, file and format; the instance when 0/1
   std::optional<knapsack::mkp::LoadedMkp> mkp;
   std::optional<knapsack::mkp::LpRelaxation> relaxation;  // its relaxation, shared by the runs
   // Ranked once for the bounds and every run; it refers to `loaded.instance`, so it is made
   // once the batch's jobs are all in place.
   std::unique_ptr<knapsack::PreparedInstance> prepared;
   double readSeconds = 0;  // reading its file (all the file's instances)
   knapsack::BatchRecord record;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string methodText(const Options& o) {
   if (o.exact) return "exact solver alone";
   if (o.method == Method::Anneal) return "annealing alone";
   return "exact solver and annealing";
}

std::string methodName(const Options& o) {
   return o.exact ? "exact" : o.method == Method::Anneal ? "anneal" : "solver";
}

void printHeader(std::ostream& out, const Options& o, const knapsack::SolverOptions& base,
                 const Job& job, std::uint32_t seed) {
   const double timeLimit = o.timeLimitOr(knapsack::SolverOptions{}.timeLimit);
   out << "instance: " << job.loaded.name << " (" << knapsack::formatName(job.loaded.format)
       << "), " << job.record.n << " items, ";
   if (job.mkp) {
      out << job.record.capacities.size() << " constraints, capacities";
      for (std::int64_t c : job.record.capacities) out << ' ' << c;
      const bool exact = knapsack::mkp::runsBranchAndBound(knapsack::mkp::optionsOf(base));
      out << "\nsolver: annealing" << (exact ? " and a branch and bound" : "")
          << " with the linear relaxation's bound";
   } else {
      out << "capacity " << job.record.capacity << "\nsolver: " << methodText(o);
   }
   if (job.mkp) {
      out << ", start rounded from it";
   } else if (!o.exact) {
      out << ", " << (o.init.empty() ? "greedy" : o.init) << " start";
   }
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
   return parameters;
}

// The status line on standard error: elapsed time of the budget, temperature, current and best
// value, gap to the bound and iterations per second of the stage reported last, a few times a
// second; cleared at the end.
class StatusLine {
public:
   explicit StatusLine(bool enabled) : enabled(enabled) {}
   StatusLine(const StatusLine&) = delete;
   StatusLine& operator=(const StatusLine&) = delete;
   ~StatusLine() { clear(); }

   // `budget`: seconds, or 0 when only `iterations` (then not 0) bound the run.
   void report(const std::string& label, double budget, std::uint64_t iterations,
               const knapsack::Progress& p, std::optional<double> bound) {
      if (!enabled) return;
      const auto now = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> hold(lock);
      if (shown && now - last < std::chrono::milliseconds(250)) return;
      std::ostringstream line;
      line << label << "  ";
      if (budget > 0) {
         line << fixed(p.seconds, 1) << "/" << fixed(budget, 1) << " s";
      } else {
         line << fixed(p.seconds, 1) << " s, " << p.iterations << "/" << iterations << " it";
      }
      line << "  T " << std::setprecision(3) << p.temperature << "  current " << whole(p.current)
           << "  best " << (p.best ? std::to_string(*p.best) : std::string("none fits"));
      if (bound && *bound > 0 && p.best) {
         line << "  gap <= "
              << fixed(std::max(0.0, 100.0 * (*bound - static_cast<double>(*p.best)) / *bound), 3)
              << " %";
      }
      if (p.seconds > 0) {
         line << "  " << fixed(static_cast<double>(p.iterations) / p.seconds / 1e6, 2) << " M it/s";
      }
      std::cerr << "\r" << line.str() << "\x1b[K" << std::flush;
      shown = true;
      last = now;
   }

   void clear() {
      std::lock_guard<std::mutex> hold(lock);
      if (enabled && shown) std::cerr << "\r\x1b[K" << std::flush;
      shown = false;
   }

private:
   bool enabled;
   bool shown = false;
   std::mutex lock;
   std::chrono::steady_clock::time_point last;
};

}  // namespace

int runSolverMethod(const Options& o) {
   int status = 0;
   std::vector<Job> jobs;
   for (const std::string& file : o.instances) {
      try {
         const auto started = std::chrono::steady_clock::now();
         knapsack::Source source = knapsack::openSource(file, o.format == Format::Auto);
         std::vector<knapsack::mkp::LoadedMkp> problems;  // read already, when told apart
         const Format format = resolveFormatAndSay(source, o.format, &problems);
         std::vector<std::string> notes;
         const std::size_t first = jobs.size();
         if (format == Format::Mkp) {
            if (o.exact) {
               throw knapsack::FormatError(
                   "a multidimensional knapsack file: --exact solves the 0/1 knapsack only");
            }
            if (problems.empty()) problems = knapsack::mkp::readOrLibrary(textOf(source), file);
            for (knapsack::mkp::LoadedMkp& mkp : problems) {
               Job job;
               job.loaded.file = file;
               job.loaded.name = mkp.name;
               job.loaded.format = Format::Mkp;
               job.mkp = std::move(mkp);
               jobs.push_back(std::move(job));
            }
         }
         std::vector<std::string> skipped;  // instances of a CSV file that cannot be used
         if (format != Format::Mkp) {
            for (knapsack::LoadedInstance& loaded :
                 knapsack::readInstances(source, format, notes, &skipped)) {
               Job job;
               job.loaded = std::move(loaded);
               jobs.push_back(std::move(job));
            }
         }
         const double read = secondsSince(started);
         for (std::size_t k = first; k < jobs.size(); ++k) jobs[k].readSeconds = read;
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
         if (interrupted) {
            std::cerr << "kp-solve: interrupted while reading " << lexmill::escaped(file)
                      << std::endl;
            return 130;
         }
         std::cerr << "error: " << lexmill::escaped(file) << ": " << e.what() << std::endl;
         status = 1;
      }
      if (interrupted) return 130;
   }
   if (jobs.empty()) return status;

   std::ofstream traceFile;
   std::mutex traceLock;
   if (!kpsolve::openTrace(traceFile, o.trace, "run,stage,seconds,temperature,best,instance"))
      return 1;

   const std::uint32_t baseSeed = o.seeds ? o.seeds->rand : std::random_device("default")();
   const double timeLimit = o.timeLimitOr(knapsack::SolverOptions{}.timeLimit);
   for (Job& job : jobs) {
      const auto started = std::chrono::steady_clock::now();
      knapsack::BatchRecord& record = job.record;
      if (job.mkp) {
         job.relaxation = knapsack::mkp::solveLp(job.mkp->instance);
         record = knapsack::mkp::recordOf(*job.mkp, job.relaxation,
                                          o.method == Method::Anneal ? "anneal" : "solver");
      } else {
         job.prepared = std::make_unique<knapsack::PreparedInstance>(
             job.loaded.instance, knapsack::SolverOptions{}.coreRadius,
             knapsack::SolverOptions{}.windowRadius);
         record =
             knapsack::recordOf(*job.prepared, knapsack::boundsOf(*job.prepared), methodName(o));
         record.fileZ = job.loaded.fileOptimum;
      }
      record.name = job.loaded.name;
      record.file = job.loaded.file;
      record.format = job.loaded.format;
      record.readSeconds = job.readSeconds;
      record.runs.resize(static_cast<std::size_t>(o.runs));
      record.boundsSeconds = secondsSince(started);
   }

   knapsack::SolverOptions base;
   base.method = o.exact                      ? knapsack::Method::Exact
                 : o.method == Method::Anneal ? knapsack::Method::Anneal
                                              : knapsack::Method::Prove;
   base.timeLimit = o.iterations > 0 && !o.timeLimit ? 0 : timeLimit;
   if (o.exact) base.timeLimit = o.timeLimit.value_or(0);
   base.iterations = o.iterations;
   base.start = o.init == "random"  ? knapsack::Start::Random
                : o.init == "empty" ? knapsack::Start::Empty
                                    : knapsack::Start::Greedy;
   base.stopRequested = [] { return interrupted.load(); };

   StatusLine statusLine(o.progress.value_or(isatty(STDERR_FILENO) == 1));
   const std::size_t runsPerJob = static_cast<std::size_t>(o.runs);
   const std::size_t tasks = jobs.size() * runsPerJob;
   const auto solveTask = [&](std::size_t t) {
      Job& job = jobs[t / runsPerJob];
      const std::size_t r = t % runsPerJob;
      knapsack::SolverOptions options = base;
      options.seed = baseSeed + static_cast<std::uint32_t>(r);
      // The budget covers everything after the reading: the bounds too.
      if (options.timeLimit > 0) {
         options.timeLimit = std::max(1e-3, options.timeLimit - job.record.boundsSeconds);
      }
      if (o.trustZ) options.knownOptimum = job.record.fileZ;
      const std::optional<double> bound = job.record.dantzigBound;
      const std::string label = jobs.size() > 1 ? "[" + std::to_string(t / runsPerJob + 1) + "/" +
                                                      std::to_string(jobs.size()) + "] run " +
                                                      std::to_string(r + 1)
                                                : "run " + std::to_string(r + 1);
      options.onStage = [&, r, label, bound, t](const knapsack::Progress& p) {
         statusLine.report(label, options.timeLimit, base.iterations, p, bound);
         if (traceFile.is_open()) {
            std::lock_guard<std::mutex> hold(traceLock);
            traceFile << r + 1 << ',' << p.stage << ',' << p.seconds << ',' << p.temperature << ','
                      << (p.best ? std::to_string(*p.best) : std::string()) << ','
                      << t / runsPerJob + 1 << '\n';
         }
      };
      job.record.runs[r].seed = options.seed;
      if (job.mkp) {
         const knapsack::mkp::MkpOptions mkp = knapsack::mkp::optionsOf(options);
         // The status line and the trace follow the 0/1 runs only.
         job.record.runs[r].result =
             knapsack::mkp::solveMkp(job.mkp->instance, mkp, job.relaxation);
      } else {
         job.record.runs[r].result = knapsack::solve(*job.prepared, options);
      }
   };
   const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
   const std::size_t allowed = o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores;
   if (o.memoryMiB) base.exactMemory = *o.memoryMiB << 20;  // shared by runThreads()
   const std::size_t threads = knapsack::runThreads(base, allowed, tasks);
   knapsack::forEachTask(tasks, threads, solveTask);
   statusLine.clear();
   for (Job& job : jobs) {
      job.record.interrupted = interrupted;
      knapsack::settle(job.record);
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
         writeText(std::cout, record);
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
