// kp-solve's default method: the knapsack solver on any instance file, runs spread over
// threads, with bounds, an optional exact optimum with its selection, and text, CSV or JSON.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KP-plume.hpp"
#include "KP-run.hpp"
#include "Knapsack/DantzigBound.hpp"
#include "Knapsack/DynamicProgramming.hpp"
#include "Knapsack/Greedy.hpp"
#include "Knapsack/Instance.hpp"
#include "Knapsack/Solver.hpp"
#include "kp-solve/Options.hpp"
#include "kp-solve/Report.hpp"

namespace kpsolve {

namespace {

struct Run {
   std::uint32_t seed = 0;
   knapsack::SolverResult result;
};

struct Bounds {
   std::optional<std::int64_t> greedy;  // none when no selection fits
   std::optional<knapsack::DantzigBound> dantzig;
   std::optional<knapsack::ExactResult> exact;
};

std::string layoutName(const Options& o) {
   return o.layout == KP_plume::InstanceLayout::Pairs ? "pairs" : "plain";
}

std::string stopText(const std::string& stop) {
   if (stop == "time") return "the time budget";
   if (stop == "iterations") return "the iteration budget";
   if (stop == "optimum") return "a proven optimum";
   return "Ctrl-C";
}

std::string exactText(const knapsack::ExactResult& exact) {
   using Status = knapsack::ExactResult::Status;
   switch (exact.status) {
      case Status::Solved:
         return std::to_string(exact.profit) + " (exact)";
      case Status::NoFit:
         return "none: no selection fits the capacity";
      case Status::TooLarge: {
         std::ostringstream why;
         why << "not computed: the table of " << exact.items << " items x " << exact.capacity + 1
             << " capacities is too large for the exact solver";
         return why.str();
      }
      case Status::Interrupted:
         return "not computed: interrupted";
   }
   return "";
}

// The optimum to report against, when it is known.
std::optional<std::int64_t> knownOptimum(const Bounds& b) {
   if (b.exact && b.exact->status == knapsack::ExactResult::Status::Solved) return b.exact->profit;
   return std::nullopt;
}

// How far below the optimum (or at most, below the Dantzig bound) a feasible profit is, in %.
std::optional<double> gapPercent(const Bounds& b, const knapsack::SolverResult& r, bool& exact) {
   exact = knownOptimum(b).has_value();
   if (!r.feasible) return std::nullopt;
   const std::optional<double> reference =
       exact ? std::optional<double>(static_cast<double>(*knownOptimum(b)))
             : (b.dantzig ? std::optional<double>(b.dantzig->value) : std::nullopt);
   if (!reference || *reference <= 0) return std::nullopt;
   return std::max(0.0, 100.0 * (*reference - static_cast<double>(r.profit)) / *reference);
}

std::string valueText(const knapsack::SolverResult& r) {
   return r.feasible ? std::to_string(r.profit) : whole(r.value);
}

std::vector<std::size_t> itemsOf(const std::vector<bool>& selection) {
   std::vector<std::size_t> items;
   for (std::size_t i = 0; i < selection.size(); ++i) {
      if (selection[i]) items.push_back(i);
   }
   return items;
}

const Run& bestRun(const std::vector<Run>& runs) {
   return *std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
      if (a.result.feasible != b.result.feasible) return b.result.feasible;
      return a.result.value < b.result.value;
   });
}

void printItems(std::ostream& out, const char* label, const std::vector<bool>& selection) {
   const std::vector<std::size_t> items = itemsOf(selection);
   out << label << items.size() << " items:";
   for (std::size_t i : items) out << ' ' << i;
   out << "\n";
}

void printText(std::ostream& out, const knapsack::Instance& instance, const Bounds& b,
               const std::vector<Run>& runs) {
   out << "greedy value: " << (b.greedy ? std::to_string(*b.greedy) : "none (no selection fits)")
       << "\n";
   out << "Dantzig upper bound: "
       << (b.dantzig ? fixed(b.dantzig->value, 2) : "none (no selection fits)") << "\n";
   out << "optimum: " << (b.exact ? exactText(*b.exact) : "not computed (ask with --exact)")
       << "\n";
   const std::optional<std::int64_t> optimum = knownOptimum(b);
   if (runs.size() > 1) {
      std::vector<double> values;
      for (const Run& r : runs) values.push_back(r.result.value);
      const auto [low, high] = std::minmax_element(values.begin(), values.end());
      const double mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
      out << "summary of " << runs.size() << " runs: best " << whole(*high) << ", median "
          << fixed(median(values), 1) << ", mean " << fixed(mean, 1) << ", worst " << whole(*low);
      if (optimum) {
         const auto hits = std::count_if(runs.begin(), runs.end(), [&](const Run& r) {
            return r.result.feasible && r.result.profit >= *optimum;
         });
         out << ", optimum reached in " << hits << " of " << runs.size();
      }
      out << "\n";
   }
   const Run& best = bestRun(runs);
   out << "best value: " << valueText(best.result) << " (weight " << best.result.weight << " of "
       << instance.capacity() << ", seed " << best.seed << ")"
       << (best.result.feasible ? "" : ", over the capacity: not feasible") << "\n";
   bool exact = false;
   if (best.result.provenOptimal ||
       (optimum && best.result.feasible && best.result.profit >= *optimum)) {
      out << "proven optimal: yes\n";
   } else if (const auto gap = gapPercent(b, best.result, exact)) {
      out << "gap: " << (exact ? "" : "at most ") << fixed(*gap, 2) << " % below the optimum"
          << (exact ? "" : " (by the Dantzig bound)") << "\n";
   }
   printItems(out, "best solution: ", best.result.selection);
   if (b.exact && b.exact->status == knapsack::ExactResult::Status::Solved) {
      printItems(out, "optimal solution (exact): ", b.exact->selection);
   }
   out.flush();
}

void printCsv(std::ostream& out, const Options& o, const knapsack::Instance& instance,
              const Bounds& b, const std::vector<Run>& runs) {
   out << "instance,format,n,capacity,run,seed,value,weight,feasible,seconds,iterations,stop,"
          "proven_optimal,greedy,dantzig_bound,optimum,gap_percent\n";
   const std::optional<std::int64_t> optimum = knownOptimum(b);
   for (std::size_t i = 0; i < runs.size(); ++i) {
      const knapsack::SolverResult& r = runs[i].result;
      bool exact = false;
      const auto gap = gapPercent(b, r, exact);
      out << csvField(o.instance) << ',' << layoutName(o) << ',' << instance.size() << ','
          << instance.capacity() << ',' << i + 1 << ',' << runs[i].seed << ',' << valueText(r)
          << ',' << r.weight << ',' << (r.feasible ? "true" : "false") << ',' << fixed(r.seconds, 6)
          << ',' << r.iterations << ',' << r.stop << ',' << (r.provenOptimal ? "true" : "false")
          << ',' << (b.greedy ? std::to_string(*b.greedy) : "") << ','
          << (b.dantzig ? fixed(b.dantzig->value, 6) : "") << ','
          << (optimum ? std::to_string(*optimum) : "") << ',' << (gap ? fixed(*gap, 6) : "")
          << '\n';
   }
   out.flush();
}

void printJson(std::ostream& out, const Options& o, const knapsack::Instance& instance,
               const Bounds& b, const std::vector<Run>& runs) {
   const std::optional<std::int64_t> optimum = knownOptimum(b);
   out << "{\n  \"instance\": " << jsonString(o.instance) << ",\n  \"format\": \"" << layoutName(o)
       << "\",\n  \"n\": " << instance.size() << ",\n  \"capacity\": " << instance.capacity()
       << ",\n  \"method\": \"solver\""
       << ",\n  \"parameters\": {\"time_limit\": "
       << (o.iterations > 0 && !o.timeLimit
               ? "null"
               : fixed(o.timeLimitOr(knapsack::SolverOptions{}.timeLimit), 6))
       << ", \"iterations\": " << (o.iterations > 0 ? std::to_string(o.iterations) : "null")
       << ", \"init\": \"" << (o.init.empty() ? "greedy" : o.init) << "\"},\n"
       << "  \"greedy\": " << (b.greedy ? std::to_string(*b.greedy) : "null")
       << ",\n  \"dantzig_bound\": " << (b.dantzig ? fixed(b.dantzig->value, 6) : "null")
       << ",\n  \"optimum\": " << (optimum ? std::to_string(*optimum) : "null")
       << ",\n  \"runs\": [";
   for (std::size_t i = 0; i < runs.size(); ++i) {
      const knapsack::SolverResult& r = runs[i].result;
      bool exact = false;
      const auto gap = gapPercent(b, r, exact);
      out << (i ? "," : "") << "\n    {\"run\": " << i + 1 << ", \"seed\": " << runs[i].seed
          << ", \"value\": " << valueText(r) << ", \"weight\": " << r.weight
          << ", \"feasible\": " << (r.feasible ? "true" : "false")
          << ", \"seconds\": " << fixed(r.seconds, 6) << ", \"iterations\": " << r.iterations
          << ", \"stop\": \"" << r.stop
          << "\", \"proven_optimal\": " << (r.provenOptimal ? "true" : "false")
          << ", \"gap_percent\": " << (gap ? fixed(*gap, 6) : "null") << ", \"items\": [";
      const std::vector<std::size_t> items = itemsOf(r.selection);
      for (std::size_t k = 0; k < items.size(); ++k) out << (k ? ", " : "") << items[k];
      out << "]}";
   }
   out << "\n  ],\n  \"interrupted\": " << (interrupted ? "true" : "false") << "\n}" << std::endl;
}

}  // namespace

int runSolverMethod(const Options& o) {
   std::optional<knapsack::Instance> loaded;
   try {
      KP_plume::ProblemContext read;
      lexmill::Scanner scanner = KP_plume::openInstance(o.instance);
      read.read(scanner, o.layout);
      loaded.emplace(std::vector<std::int64_t>(read.p.begin(), read.p.end()),
                     std::vector<std::int64_t>(read.w.begin(), read.w.end()), read.Q);
   } catch (const std::exception& e) {  // InstanceError, or knapsack::InvalidInstance
      std::cerr << "error: " << KP_plume::printable(o.instance) << ": " << e.what() << std::endl;
      return 1;
   }
   const knapsack::Instance& instance = *loaded;

   std::ofstream traceFile;
   std::mutex traceLock;
   if (!o.trace.empty()) {
      traceFile.open(o.trace);
      if (!traceFile) {
         std::cerr << "error: " << KP_plume::printable(o.trace) << ": cannot be written"
                   << std::endl;
         return 1;
      }
      traceFile << "run,stage,seconds,temperature,best\n" << std::setprecision(10);
   }

   const std::uint32_t baseSeed = o.seeds ? o.seeds->rand : std::random_device("default")();
   const double timeLimit = o.timeLimitOr(knapsack::SolverOptions{}.timeLimit);
   if (o.output == Output::Text) {
      std::cout << "instance: " << o.instance << " (" << layoutName(o) << "), " << instance.size()
                << " items, capacity " << instance.capacity() << "\n"
                << "solver: " << (o.init.empty() ? "greedy" : o.init) << " start, budget ";
      if (o.iterations > 0) {
         std::cout << o.iterations << " iterations";
         if (o.timeLimit) std::cout << " or " << *o.timeLimit << " s";
      } else {
         std::cout << timeLimit << " s";
      }
      std::cout << " per run\nseed: " << baseSeed << (o.seeds ? "" : " (from the random device)")
                << "; replay with --seed " << baseSeed << std::endl;
   }

   Bounds bounds;
   if (const auto greedy = knapsack::greedySelection(instance)) {
      bounds.greedy = knapsack::totalsOf(instance, *greedy).profit;
   }
   bounds.dantzig = knapsack::dantzigBound(instance);
   if (o.exact) {
      bounds.exact = knapsack::solveExactly(instance, {}, [] { return interrupted.load(); });
   }

   knapsack::SolverOptions base;
   base.timeLimit = o.iterations > 0 && !o.timeLimit ? 0 : timeLimit;
   base.iterations = o.iterations;
   base.start = o.init == "random"  ? knapsack::Start::Random
                : o.init == "empty" ? knapsack::Start::Empty
                                    : knapsack::Start::Greedy;
   base.knownOptimum = knownOptimum(bounds);
   base.stopRequested = [] { return interrupted.load(); };

   std::vector<Run> runs(static_cast<std::size_t>(o.runs));
   const auto solveRun = [&](std::size_t r) {
      knapsack::SolverOptions options = base;
      options.seed = baseSeed + static_cast<std::uint32_t>(r);
      if (traceFile.is_open()) {
         options.onStage = [&traceFile, &traceLock, r](const knapsack::Progress& p) {
            std::lock_guard<std::mutex> hold(traceLock);
            traceFile << r + 1 << ',' << p.stage << ',' << p.seconds << ',' << p.temperature << ','
                      << p.best << '\n';
         };
      }
      runs[r].seed = options.seed;
      runs[r].result = knapsack::solve(instance, options);
   };
   const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
   const std::size_t jobs =
       std::min<std::size_t>(o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores, runs.size());
   if (jobs <= 1) {
      for (std::size_t r = 0; r < runs.size(); ++r) solveRun(r);
   } else {
      std::atomic<std::size_t> next{0};
      std::vector<std::thread> workers;
      for (std::size_t j = 0; j < jobs; ++j) {
         workers.emplace_back([&] {
            for (std::size_t r = next++; r < runs.size(); r = next++) solveRun(r);
         });
      }
      for (std::thread& worker : workers) worker.join();
   }

   double seconds = 0;
   if (o.output == Output::Text) {
      for (std::size_t r = 0; r < runs.size(); ++r) {
         const knapsack::SolverResult& result = runs[r].result;
         std::cout << "run " << r + 1 << ": value " << valueText(result) << ", weight "
                   << result.weight << " of " << instance.capacity() << ", " << result.iterations
                   << " iterations, stopped by " << stopText(result.stop) << "\n";
         seconds += result.seconds / runs.size();
      }
      printText(std::cout, instance, bounds, runs);
      std::cerr << "time: " << fixed(seconds, 3) << " s per run" << std::endl;
   } else if (o.output == Output::Csv) {
      printCsv(std::cout, o, instance, bounds, runs);
   } else {
      printJson(std::cout, o, instance, bounds, runs);
   }
   if (traceFile.is_open()) {
      traceFile.close();
      if (!traceFile) {
         std::cerr << "error: " << KP_plume::printable(o.trace)
                   << ": the trace could not be written completely" << std::endl;
         return 1;
      }
   }
   return interrupted ? 130 : 0;
}

}  // namespace kpsolve
