// SPDX-License-Identifier: MIT
// kp-solve --method program: the program's annealing on any instance file, with replayable
// seeds, tunable parameters, several runs, bounds on the optimum and machine-readable results.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KP-plume.hpp"
#include "KP-reference.hpp"
#include "KP-run.hpp"
#include "Kestrel/Heuristics/SA/AnnealingObserver.hpp"
#include "Kestrel/Heuristics/SA/BasicSimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/Lexmill/Escape.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Knapsack/AllModels.hpp"
#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Problem.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/ZeroOne/Exact/DynamicProgramming.hpp"
#include "Plumage/FConstructive.hpp"
#include "QuietOutput.hpp"
#include "kp-solve/Options.hpp"
#include "kp-solve/Report.hpp"
#include "kp-solve/ResultWriter.hpp"

namespace {

using namespace KP_plume;
using kpsolve::Options;
using kpsolve::Output;
using Ev = kestrel::Evaluation<double>;
using Stop = KPStop;
using SA = KPAnnealing;

using kpsolve::fixed;
using kpsolve::interrupted;
using kpsolve::whole;

struct RunResult {
   kpsolve::Seeds seeds;
   std::vector<bool> solution;
   double value = 0;
   std::int64_t weight = 0;
   double seconds = 0;
   knapsack::Stop stop = knapsack::Stop::Time;  // Schedule, Time, Target or Interrupted
};

struct Bounds {
   std::int64_t greedy = 0;
   std::optional<double> dantzig;
   std::optional<std::int64_t> optimum;
   std::string optimumNote;  // why there is no optimum, when there is none
};

std::int64_t weightOf(const std::vector<bool>& s) {
   std::int64_t total = 0;
   for (int i = 0; i < pKP.n; ++i) total += s[i] ? pKP.w[i] : 0;
   return total;
}

Bounds computeBounds(const Options& o) {
   Bounds b;
   b.greedy = feasibleValue(pKP, greedySolution(pKP)).value_or(0);
   b.dantzig = dantzigBound(pKP);
   if (!o.exact) {
      b.optimumNote = "not computed (ask with --exact)";
      return b;
   }
   // The value only, in O(C) memory; the table's capacity C is the one after negative weights
   // have been moved into it (the standard form), which is what the bound must hold for.
   knapsack::DynamicProgrammingLimits limits;
   limits.keepChoices = false;
   limits.maxCapacity = static_cast<std::uint64_t>(kpsolve::exactCapacityBound);
   limits.maxWork = kpsolve::exactWorkBound;
   const knapsack::ExactResult exact =
       knapsack::solveExactly(toSolverInstance(pKP), limits, [] { return interrupted.load(); });
   using Status = knapsack::ExactResult::Status;
   switch (exact.status) {
      case Status::Solved:
         b.optimum = exact.profit;
         break;
      case Status::NoFit:
         b.optimumNote = "none: no selection fits the capacity";
         break;
      case Status::TooLarge: {
         std::ostringstream why;
         why << "skipped: n x (Q + 1) = "
             << static_cast<double>(exact.items) * (static_cast<double>(exact.capacity) + 1)
             << " is beyond the bound of the exact solver";
         b.optimumNote = why.str();
         break;
      }
      case Status::Interrupted:
         b.optimumNote = "not computed: interrupted";
         break;
   }
   return b;
}

// The program's flip neighbourhood, which also ends a run inside a temperature stage when
// Ctrl-C comes: the annealing asks its stop rule only between stages, and a stage may be
// 2^31 - 1 iterations long.
struct Interrupted {};
class InterruptibleFlips : public kestrel::NS<ESolutionKP> {
public:
   kestrel::uptr<kestrel::Move<ESolutionKP>> randomMove(const ESolutionKP& se) override {
      if (interrupted.load(std::memory_order_relaxed)) throw Interrupted{};
      return fRandomFlip(se);
   }
};

// Writes the trace: a row per temperature stage with the value of the best selection that
// fits (empty while the best is over the capacity, so that a plot shows the values that count).
class TraceWriter : public kestrel::AnnealingObserver<ESolutionKP> {
public:
   TraceWriter(std::ostream& out, int run) : out(out), run(run) {}

   void started(const ESolutionKP& initial, double, double) override { note(initial); }
   void newBest(const ESolutionKP& best, std::uint64_t, double) override { note(best); }
   void stageEnded(const kestrel::AnnealingStage& stage) override {
      out << run << ',' << stage.stage << ',' << stage.seconds << ',' << stage.temperature << ',';
      if (feasibleBest) out << *feasibleBest;
      out << '\n';
   }

private:
   void note(const ESolutionKP& best) {
      if (weightOf(best.first) <= pKP.Q) feasibleBest = best.second.evaluation();
   }

   std::ostream& out;
   int run;
   std::optional<double> feasibleBest;
};

// One run of the annealing with the given seeds; the trace, if any, gets a row per stage.
RunResult runOnce(const Options& o, const kpsolve::Seeds& seeds, int run, std::ostream* trace) {
   srand(seeds.rand);
   kestrel::RandGen rg(seeds.annealing);
   kestrel::FConstructive<std::vector<bool>> greedy(fgreedy);
   kestrel::Constructive<std::vector<bool>>& start =
       o.greedyStart ? static_cast<kestrel::Constructive<std::vector<bool>>&>(greedy)
                     : construtivoAleatorio;
   kestrel::BasicInitialSearch<ESolutionKP, Ev, ESolutionKP> init(start, avaliador);
   InterruptibleFlips flips;
   SA sa(avaliador, init, flips, o.alpha, o.itersPerTemp, o.initialTemp, rg);

   std::optional<TraceWriter> writer;
   if (trace) {
      writer.emplace(*trace, run);
      sa.addObserver(*writer);
   }
   // The caller's rule, asked between stages: Ctrl-C, the target, the time.
   Stop stop(o.timeLimitOr(KP_plume::Schedule::timeLimit));
   stop.stopBy = [rule = stop.stopBy, target = o.target](const std::optional<Ev>& best) {
      return interrupted || (target && best && best->evaluation() >= *target) || rule(best);
   };

   const auto started = std::chrono::steady_clock::now();
   try {
      annealOrTakeEmpty(sa, init, stop, o.instance);
   } catch (const Interrupted&) {
      // The best so far stays in sa.best: the search keeps it there as it goes.
   }
   RunResult r;
   r.seeds = seeds;
   r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
   r.solution = sa.best->first;
   r.value = sa.best->second.evaluation();
   r.weight = weightOf(r.solution);
   if (interrupted) {
      r.stop = knapsack::Stop::Interrupted;
   } else if (o.target && r.value >= *o.target) {
      r.stop = knapsack::Stop::Target;
   } else if (pKP.n == 0 || sa.getT() <= KPAnnealing::temperatureFloor) {
      r.stop = knapsack::Stop::Schedule;
   } else {
      r.stop = knapsack::Stop::Time;
   }
   return r;
}

std::string layoutName(const Options& o) {
   return o.layout == InstanceLayout::Pairs ? "pairs" : "plain";
}

// How far below the optimum `value` is, in percent: exactly when the optimum is known, else
// at most, by the Dantzig bound.
std::optional<double> gapPercent(const Bounds& b, double value, bool& exact) {
   exact = b.optimum.has_value();
   const std::optional<double> reference =
       b.optimum ? std::optional<double>(double(*b.optimum)) : b.dantzig;
   if (!reference || *reference <= 0) return std::nullopt;
   return 100.0 * (*reference - value) / *reference;
}

// The runs as the solver's records hold them: seeds, selection, profit, weight, value, stop.
knapsack::BatchRecord recordOf(const Options& o, const Bounds& b,
                               const std::vector<RunResult>& runs) {
   knapsack::BatchRecord batch;
   batch.name = batch.file = o.instance;
   batch.format =
       o.layout == InstanceLayout::Pairs ? knapsack::Format::Pairs : knapsack::Format::Plain;
   batch.n = static_cast<std::size_t>(pKP.n);
   batch.capacity = pKP.Q;
   batch.method = "program";
   batch.greedy = b.greedy;
   batch.dantzigBound = b.dantzig;
   if (b.optimum) {
      batch.optimum = batch.upperBound = b.optimum;
      batch.optimumSource = "exact";
   }
   for (const RunResult& r : runs) {
      knapsack::RunRecord run;
      run.seed = r.seeds.rand;
      run.annealingSeed = r.seeds.annealing;
      run.countsIterations = false;
      knapsack::SolverResult& result = run.result;
      result.selection = r.solution;
      for (int i = 0; i < pKP.n; ++i) result.profit += r.solution[i] ? pKP.p[i] : 0;
      result.weight = r.weight;
      result.feasible = r.weight <= pKP.Q;
      result.value = r.value;
      result.seconds = r.seconds;
      result.stop = r.stop;
      result.provenOptimal = b.optimum && result.feasible && result.profit >= *b.optimum;
      batch.runs.push_back(std::move(run));
   }
   batch.interrupted = interrupted;
   return batch;
}

void printText(std::ostream& out, const Bounds& b, const knapsack::BatchRecord& batch) {
   const knapsack::RunSummary s = knapsack::summaryOf(batch);
   out << "greedy value: " << b.greedy << "\n";
   out << "Dantzig upper bound: "
       << (b.dantzig ? fixed(*b.dantzig, 2) : "none (needs positive weights and capacity)") << "\n";
   out << "optimum: " << (b.optimum ? std::to_string(*b.optimum) + " (exact)" : b.optimumNote)
       << "\n";
   if (batch.runs.size() > 1) {
      out << kpsolve::summaryLine(s, batch.runs.size());
      if (s.optimumHits)
         out << ", optimum reached in " << *s.optimumHits << " of " << batch.runs.size();
      out << "\n";
   }
   const knapsack::RunRecord& best = batch.runs[knapsack::bestRun(batch)];
   out << "best value: " << whole(best.result.value) << " (weight " << best.result.weight << " of "
       << pKP.Q << ", seeds " << kpsolve::seedText({best.seed, *best.annealingSeed}) << ")\n";
   bool exact = false;
   if (const auto gap = gapPercent(b, best.result.value, exact)) {
      out << "gap: " << (exact ? "" : "at most ") << fixed(*gap, 2) << " % below the optimum"
          << (exact ? "" : " (by the Dantzig bound)") << "\n";
   }
   std::vector<int> items;
   for (int i = 0; i < pKP.n; ++i) {
      if (best.result.selection[i]) items.push_back(i);
   }
   out << "best solution: " << items.size() << " items:";
   for (int i : items) out << ' ' << i;
   out << std::endl;
   // Times differ from run to run; standard error takes them, so that standard output is the
   // same, byte for byte, for the same command and seeds.
   std::cerr << "time: " << fixed(s.meanSeconds, 3) << " s per run" << std::endl;
}

// The annealing's parameters as the JSON record gives them.
kpsolve::Json parametersOf(const Options& o) {
   kpsolve::Json parameters;
   parameters["alpha"] = o.alpha;
   parameters["iters_per_temp"] = o.itersPerTemp;
   parameters["initial_temp"] = o.initialTemp;
   parameters["time_limit"] = o.timeLimitOr(KP_plume::Schedule::timeLimit);
   parameters["init"] = o.greedyStart ? "greedy" : "random";
   parameters["target"] = o.target ? kpsolve::Json(*o.target) : kpsolve::Json(nullptr);
   parameters["runs"] = o.runs;
   parameters["exact"] = o.exact;
   return parameters;
}

}  // namespace

int kpsolve::runProgramMethod(const Options& given) {
   Options o = given;
   o.instance = given.instances.front();
   try {
      knapsack::Source source =
          knapsack::openSource(o.instance, given.format == kpsolve::Format::Auto);
      std::string note;
      const kpsolve::Format format =
          knapsack::tellLayout(knapsack::allModels(), source, given.format, note);
      if (!note.empty()) {
         std::cerr << "note: " << lexmill::escaped(source.file) << ": " << lexmill::escaped(note)
                   << " (choose with --format)" << std::endl;
      }
      if (format == kpsolve::Format::Indexed) {
         throw InstanceError(
             "an indexed instance file; --method program reads one plain or pairs instance");
      }
      if (!knapsack::isZeroOneLayout(format)) {
         throw InstanceError("a file in the " + knapsack::formatName(format) +
                             " layout; --method program reads one plain or pairs instance");
      }
      if (format == kpsolve::Format::Csv) {
         throw InstanceError(
             "a csv file of instances; --method program reads one plain or pairs instance");
      }
      o.layout = format == kpsolve::Format::Pairs ? InstanceLayout::Pairs : InstanceLayout::Plain;
      // The program's own loader reads the file, or the text a stream delivered.
      lexmill::Scanner scanner = source.stream ? lexmill::Scanner(knapsack::wholeText(source))
                                               : KP_plume::openInstance(o.instance);
      pKP.read(scanner, o.layout);
   } catch (const std::runtime_error& e) {  // InstanceError, or knapsack::FormatError
      std::cerr << "error: " << lexmill::escaped(o.instance) << ": " << e.what() << std::endl;
      return 1;
   }

   std::ofstream traceFile;
   if (!kpsolve::openTrace(traceFile, o.trace, "run,stage,seconds,temperature,best")) return 1;

   // The results go to standard output through their own stream; std::cout carries the
   // annealing's own lines, or goes to a sink when those are not wanted.
   std::ostream out(std::cout.rdbuf());
   const bool annealingLines = o.output == Output::Text && !o.quiet;
   const KP_plume::QuietCout quiet(!annealingLines);

   kpsolve::Seeds base;
   if (o.seeds) {
      base = *o.seeds;
   } else {
      base.rand = static_cast<std::uint32_t>(time(nullptr));
      base.annealing = std::random_device("default")();
   }
   if (o.output == Output::Text) {
      out << "instance: " << o.instance << " (" << layoutName(o) << "), " << pKP.n
          << " items, capacity " << pKP.Q << "\n"
          << "annealing: alpha " << o.alpha << ", " << o.itersPerTemp
          << " iterations per temperature, initial temperature " << o.initialTemp << ", time limit "
          << o.timeLimitOr(KP_plume::Schedule::timeLimit) << " s, "
          << (o.greedyStart ? "greedy" : "random") << " start\n"
          << "seeds: " << kpsolve::seedText(base)
          << (o.seeds ? "" : " (from the clock and the random device)") << "; replay with --seed "
          << kpsolve::seedText(base) << std::endl;
   }

   const Bounds bounds = computeBounds(o);
   const bool progress = o.runs > 1 && isatty(STDERR_FILENO);
   std::vector<RunResult> runs;
   double bestValue = -std::numeric_limits<double>::infinity();
   for (int run = 1; run <= o.runs && !(interrupted && !runs.empty()); ++run) {
      const kpsolve::Seeds seeds{base.rand + std::uint32_t(run - 1),
                                 base.annealing + std::uint32_t(run - 1)};
      if (annealingLines)
         out << "run " << run << " (seeds " << kpsolve::seedText(seeds) << "):" << std::endl;
      runs.push_back(runOnce(o, seeds, run, traceFile.is_open() ? &traceFile : nullptr));
      const RunResult& r = runs.back();
      if (o.output == Output::Text) {
         out << "run " << run << ": value " << whole(r.value) << ", weight " << r.weight << " of "
             << pKP.Q << ", stopped by "
             << (r.stop == knapsack::Stop::Time       ? "the time limit"
                 : r.stop == knapsack::Stop::Schedule ? "the temperature floor"
                 : r.stop == knapsack::Stop::Target   ? "the target"
                                                      : "Ctrl-C")
             << std::endl;
      }
      bestValue = std::max(bestValue, r.value);
      if (progress) {
         std::cerr << "\rrun " << run << " of " << o.runs << ": best so far " << whole(bestValue)
                   << "   " << std::flush;
      }
   }
   if (progress) std::cerr << "\n";

   const knapsack::BatchRecord record = recordOf(o, bounds, runs);
   switch (o.output) {
      case Output::Text:
         printText(out, bounds, record);
         break;
      case Output::Csv:
         out << kpsolve::csvHeader;
         kpsolve::writeCsv(out, record);
         break;
      case Output::Json:
      case Output::JsonLines:
         kpsolve::writeJson(out, record, parametersOf(o), o.output == Output::JsonLines);
         break;
   }
   out.flush();
   if (!kpsolve::closeTrace(traceFile, o.trace)) return 1;
   return interrupted ? 130 : 0;
}
