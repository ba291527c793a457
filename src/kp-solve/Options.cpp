// SPDX-License-Identifier: MIT
// kp-solve's command line with CLI11: each option is defined once, bound to its field, and
// the help text, defaults included, is generated from those definitions.
#include "kp-solve/Options.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "Kestrel/Lexmill/Escape.hpp"
#include "Knapsack/AllModels.hpp"
#include "Knapsack/Results.hpp"

namespace kpsolve {

namespace {

std::uint32_t parseSeedPart(const std::string& text) {
   errno = 0;
   char* end = nullptr;
   const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
   if (text.empty() || *end != '\0' || errno == ERANGE || text[0] == '-' || value > 4294967295ULL) {
      throw UsageError("--seed takes N or N:M, whole numbers from 0 to 4294967295, not \"" + text +
                       "\"");
   }
   return static_cast<std::uint32_t>(value);
}

Seeds parseSeeds(const std::string& text) {
   const std::size_t colon = text.find(':');
   if (colon == std::string::npos) return {parseSeedPart(text), parseSeedPart(text)};
   return {parseSeedPart(text.substr(0, colon)), parseSeedPart(text.substr(colon + 1))};
}

// The number `text` holds, whole: none for "abc", "" or "1x".
std::optional<double> numberIn(const std::string& text) {
   char* end = nullptr;
   const double value = std::strtod(text.c_str(), &end);
   if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
   return value;
}

// A check that a number is positive and finite, for CLI11 ("inf" was said not positive).
const CLI::Validator positive(
    [](std::string& text) {
       const std::optional<double> value = numberIn(text);
       if (!value) return "\"" + lexmill::escaped(text) + "\" is not a number";
       if (!std::isfinite(*value)) return std::string("must be finite");
       return *value > 0 ? std::string() : "must be positive";
    },
    "POSITIVE", "positive");

const CLI::Validator openUnitInterval(
    [](std::string& text) {
       const std::optional<double> value = numberIn(text);
       if (!value) return "\"" + lexmill::escaped(text) + "\" is not a number";
       return *value > 0 && *value < 1 ? std::string() : "must lie strictly between 0 and 1";
    },
    "(0, 1)", "strictly between 0 and 1");

// `text` wrapped at `width` columns, at spaces; paragraphs (blank lines) are kept.
std::string wrap(const std::string& text, std::size_t width) {
   std::string out;
   std::size_t column = 0;
   std::string word;
   for (std::size_t i = 0; i < text.size();) {
      if (text[i] == '\n') {
         out += '\n';
         column = 0;
         ++i;
         continue;
      }
      const std::size_t end = std::min(text.find_first_of(" \n", i), text.size());
      word = text.substr(i, end - i);
      if (column > 0 && column + 1 + word.size() > width) {
         out += '\n';
         column = 0;
      } else if (column > 0) {
         out += ' ';
         ++column;
      }
      out += word;
      column += word.size();
      i = end < text.size() && text[end] == ' ' ? end + 1 : end;
   }
   return out;
}

std::string number(double x) {
   std::ostringstream out;
   out << x;
   return out.str();
}

const char* const kDescription =
    "Solves knapsack instances (0/1, multidimensional, bounded, unbounded, multiple-choice and "
    "multiple: --problem) and "
    "reports, for each, the best selection found, the best upper bound proved and whether the "
    "answer is proved optimal.\n\n"
    "On the 0/1 knapsack the default method, the solver, runs an exact solver (Pisinger's "
    "minimal-core dynamic "
    "programming) and an annealing together: the annealing's best value prunes the exact "
    "solver's states, and the exact solver's proof ends the run, often in milliseconds. When "
    "the budget ends first, the answer is the better of the two with the exact solver's bound. "
    "--method anneal runs the annealing alone (from the greedy selection, moves priced in "
    "constant time, cycles that alternate between the feasible space and a mild penalty on "
    "excess weight); --exact runs the exact solver alone. --method late-acceptance, tabu, "
    "iterated-local-search or parallel-tempering runs that search of the framework alone on "
    "the model's own moves (0/1 and multidimensional knapsacks), staying in the feasible "
    "space, with the same records, budgets and seeds. --method program runs the program's "
    "own annealing instead (random start, one flip per iteration, the program's fixed "
    "schedule), with its parameters open, on one instance file.";

std::string footer() {
   return "Instance formats: plain is the program's own (n, Q, the n profits, the n weights); "
          "pairs is n and Q, then \"profit weight\" per item, then at most a 0/1 vector of "
          "the n items (any other word after the instance is refused, in plain files too); csv is "
          "Pisinger's: many instances, each with its name, n, c, z and time "
          "lines, its items \"i,p,w,x\" and a line of dashes, reported against its z; indexed "
          "is n, then n lines \"i p w\", then the capacity; mkp is the OR-Library layout of the "
          "multidimensional knapsack (the number of problems K, then for each \"n m z\", the "
          "n profits, m rows of n weights and the m capacities; or one problem without K), "
          "solved by the annealing with the linear relaxation's bound; bounded is n and the "
          "capacity, then n lines \"profit weight copies\" (the bounded knapsack); "
          "multiple-choice is the number of classes and the capacity, then for each class its "
          "number of items and a line \"profit weight\" per item (exactly one item of each "
          "class is taken); multiple is n and the number of knapsacks m, the m capacities, "
          "then n lines \"profit weight\" (each item in one knapsack at most). auto "
          "recognises csv by its header, indexed by its first two lines, mkp when its numbers "
          "make up the layout exactly, bounded by its 2 + 3n integers in lines of three (a "
          "regular file; give -f bounded for standard input), multiple-choice and multiple "
          "by their lines and counts (likewise in a regular file), and a .kp file as pairs, and "
          "tells plain from pairs by the lines, saying which it chose when the lines leave it "
          "open. --problem names the model where the layout does not: unbounded reads any 0/1 "
          "layout as an unbounded instance (any number of copies of each item).\n\n"
          "--exact: with the solver, the exact solver alone (of the 0/1, bounded, unbounded, "
          "multiple-choice and multiple knapsacks), until it proves its answer or the time limit "
          "given with -t ends it; its "
          "states take at most --memory. "
          "With the program's method, the optimum by dynamic programming when n x (Q + 1) <= "
          "10^10 and Q + 1 <= 2^25.\n\n"
          "Ctrl-C ends the current runs and reports the best solutions found so far (while the "
          "files are read, it says which one, and nothing is solved); the exit status is then "
          "130. Exit status 1: an instance file cannot be used or the output "
          "cannot be written; 2: the command line cannot be used.";
}

}  // namespace

std::string seedText(const Seeds& seeds) {
   return std::to_string(seeds.rand) + ":" + std::to_string(seeds.annealing);
}

std::string versionText() { return "kp-solve " KP_VERSION; }

Options parseOptions(int argc, const char* const* argv) {
   Options o;
   CLI::App app(wrap(kDescription, 92) + "\n", "kp-solve");
   app.footer(wrap(footer(), 92));
   app.get_formatter()->column_width(34);
   app.set_version_flag("-V,--version", versionText());

   std::string method = "solver";
   std::string format = "auto";
   std::string output = "text";
   std::string items = "summary";
   std::string seed;
   double timeLimit = 0;
   double target = 0;
   bool progress = false;
   bool noProgress = false;
   const std::map<std::string, Output> outputs = {{"text", Output::Text},
                                                  {"csv", Output::Csv},
                                                  {"json", Output::Json},
                                                  {"jsonl", Output::JsonLines}};

   app.add_option("INSTANCE", o.instances, "instance files; - reads standard input")
       ->required()
       ->type_name("FILE");
   app.add_option("-m,--method", method,
                  "the method: the solver (exact solver and annealing), its annealing alone, "
                  "another search alone (late acceptance, tabu search, iterated local search, "
                  "parallel tempering), or the program's annealing")
       ->check(CLI::IsMember({"solver", "anneal", "late-acceptance", "tabu",
                              "iterated-local-search", "parallel-tempering", "program"}))
       ->capture_default_str();
   app.add_option("-f,--format", format, "the layout of the instance files (see below)")
       ->check(CLI::IsMember(knapsack::formatNames()))
       ->capture_default_str();
   app.add_option("-p,--problem", o.problem,
                  "the knapsack model the files hold; auto goes by their layout")
       ->check(CLI::IsMember(knapsack::problemNames(knapsack::allModels())))
       ->capture_default_str();
   app.add_option("-s,--seed", seed,
                  "the seed of run 1; run r uses N + r - 1. Without it the random device gives "
                  "one, printed for replay. The program's method also takes N:M, its rand() "
                  "and its annealing's seeds")
       ->type_name("N");
   app.add_option("-t,--time-limit", timeLimit,
                  "seconds per run: the budget the solver spends (default " +
                      number(knapsack::SolverOptions{}.timeLimit) +
                      "); for the program, an upper bound (default " +
                      number(KP_plume::Schedule::timeLimit) + ")")
       ->check(positive)
       ->type_name("S");
   app.add_option("-i,--iterations", o.iterations,
                  "(solver) a budget of N moves per run instead of seconds: the result then "
                  "depends only on the seeds and options, not on the machine")
       ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 62))
       ->type_name("N");
   app.add_option("-j,--jobs", o.jobs,
                  "(solver) runs at once in N threads (default: the cores available, at most "
                  "the runs of all instances; parallel tempering's replicas share them out); "
                  "the results do not depend on it")
       ->check(CLI::Range(1, 4096))
       ->type_name("N");
   app.add_option("--init", o.init,
                  "the start: random bits, items by decreasing profit/weight ratio while they "
                  "fit, or nothing packed (default greedy for the solver, random for the "
                  "program; empty only for the solver)")
       ->check(CLI::IsMember({"random", "greedy", "empty"}));
   app.add_option("-r,--runs", o.runs, "independent runs of each instance, then a summary")
       ->check(CLI::Range(1, 1000000))
       ->capture_default_str();
   app.add_option(
          "--memory", o.memoryMiB,
          "(solver) MiB the exact solver's states may take, shared by the runs at once "
          "(default: a quarter of the machine's memory, or of a smaller address-space limit); "
          "past it the exact solver stops with "
          "its bound and the annealing goes on")
       ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 40))
       ->type_name("MIB");
   const knapsack::SolverOptions knobs;
   app.add_option("--history", o.history,
                  "(late-acceptance) iterations between a value and the one it is compared "
                  "with (default " +
                      std::to_string(knobs.historyLength) + ")")
       // The history is held whole from the start: 2^30 values took 8 GB before the first move.
       ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 24))
       ->type_name("N");
   app.add_option("--tenure", o.tenure,
                  "(tabu) moves an item, or a pair swapped, stays tabu (default " +
                      std::to_string(knobs.tabuTenure) + "; 0: none)")
       ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{1} << 20))
       ->type_name("N");
   app.add_option("--sample", o.sample,
                  "(tabu) moves drawn each step, the best admissible one made (default " +
                      std::to_string(knobs.tabuSample) + ")")
       ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 20))
       ->type_name("N");
   app.add_option("--perturbation", o.perturbation,
                  "(iterated-local-search) random moves of each kick from the accepted local "
                  "optimum (default " +
                      std::to_string(knobs.perturbation) + ")")
       ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 20))
       ->type_name("N");
   app.add_option("--replicas", o.replicas,
                  "(parallel-tempering) replicas on the ladder of temperatures, calibrated on "
                  "the start (default " +
                      std::to_string(knobs.replicas) +
                      "); they move in threads of --jobs, with the same answer")
       ->check(CLI::Range(std::size_t{1}, std::size_t{1024}))
       ->type_name("N");
   app.add_flag("-x,--exact", o.exact,
                "the solver: the exact solver alone, with no time limit unless -t gives one; "
                "the program: also compute the optimum by dynamic programming (see below)");
   app.add_flag("--trust-z", o.trustZ,
                "end a run when it reaches a CSV instance's z (z is the file's claim: it is "
                "reported and compared, never taken as a proof)");
   app.add_option("--trace", o.trace,
                  "one CSV row per temperature stage: run, stage, seconds, temperature, best "
                  "value that fits")
       ->type_name("FILE");
   app.add_option("-o,--output", output,
                  "results as text for people, one CSV row per run, JSON (one document; one "
                  "line per instance when there are several) or JSON Lines (one line per "
                  "instance, always)")
       ->check(CLI::IsMember({"text", "csv", "json", "jsonl"}))
       ->capture_default_str();
   app.add_option("--items", items,
                  "(solver) the best solution's items in the text report: the count and ranges "
                  "of consecutive items up to a line (3-7, 12, ..., 950), every item, or the "
                  "count alone. CSV and JSON always list them all")
       ->check(CLI::IsMember({"summary", "full", "none"}))
       ->capture_default_str();
   app.add_flag("-q,--quiet", o.quiet, "(program) leave out the annealing's per-improvement lines");
   app.add_flag("--progress", progress,
                "a live status line on standard error, even when it is not a terminal");
   app.add_flag("--no-progress", noProgress, "no status line, even on a terminal");
   app.add_option("--alpha", o.alpha, "(program) cooling factor")
       ->check(openUnitInterval)
       ->capture_default_str();
   app.add_option("--iters-per-temp", o.itersPerTemp, "(program) iterations per temperature")
       ->check(CLI::Range(1, 2147483647))
       ->capture_default_str();
   app.add_option("--initial-temp", o.initialTemp, "(program) initial temperature")
       ->check(positive)
       ->capture_default_str();
   app.add_option("--target", target,
                  "(program) stop a run once its best value reaches V (tested between "
                  "temperature stages)")
       ->type_name("V");

   for (CLI::Option* option : app.get_options()) {
      option->description(wrap(option->get_description(), 58));
   }
   try {
      app.parse(argc, argv);
   } catch (const CLI::CallForHelp&) {
      o.print = app.help();
      return o;
   } catch (const CLI::CallForVersion&) {
      o.print = versionText() + "\n";
      return o;
   } catch (const CLI::ParseError& e) {
      throw UsageError(e.what());
   }

   o.method = method == "program"  ? Method::Program
              : method == "anneal" ? Method::Anneal
              : method == "solver" ? Method::Solver
                                   : Method::Search;
   if (o.method == Method::Search) o.search = *knapsack::methodNamed(method);
   o.format = *knapsack::formatFromName(format);
   o.output = outputs.at(output);
   o.items = items == "full"   ? ItemList::Full
             : items == "none" ? ItemList::None
                               : ItemList::Summary;
   if (app.count("--seed")) o.seeds = parseSeeds(seed);  // "" is refused, not taken as random
   // Run r uses seed N + r - 1: past 2^32 - 1 it would wrap onto the seeds of other runs.
   if (o.seeds && static_cast<std::uint64_t>(std::max(o.seeds->rand, o.seeds->annealing)) +
                          static_cast<std::uint64_t>(o.runs) - 1 >
                      4294967295ULL) {
      throw UsageError("--seed N with --runs R needs N + R - 1 <= 4294967295");
   }
   if (app.count("--time-limit")) o.timeLimit = timeLimit;
   if (app.count("--target")) o.target = target;
   if (progress && noProgress) throw UsageError("--progress and --no-progress exclude each other");
   if (progress) o.progress = true;
   if (noProgress) o.progress = false;
   o.greedyStart = o.init == "greedy";

   const bool program = o.method == Method::Program;
   for (const char* name : {"--alpha", "--iters-per-temp", "--initial-temp", "--target"}) {
      if (!program && app.count(name)) {
         throw UsageError(std::string(name) + " applies only to --method program");
      }
   }
   for (const char* name : {"--iterations", "--jobs", "--memory", "--items"}) {
      if (program && app.count(name)) {
         throw UsageError(std::string(name) + " applies only to the solver's methods");
      }
   }
   if (program && o.trustZ) throw UsageError("--trust-z applies only to the solver's methods");
   if ((o.method == Method::Anneal || o.method == Method::Search) && o.exact) {
      throw UsageError("--exact runs the exact solver alone: it excludes --method " + method);
   }
   // Each search's knobs only with it.
   struct Knob {
      const char* option;
      knapsack::Method method;
   };
   for (const Knob& knob :
        {Knob{"--history", knapsack::Method::LateAcceptance},
         Knob{"--tenure", knapsack::Method::Tabu}, Knob{"--sample", knapsack::Method::Tabu},
         Knob{"--perturbation", knapsack::Method::IteratedLocalSearch},
         Knob{"--replicas", knapsack::Method::ParallelTempering}}) {
      if (app.count(knob.option) && (o.method != Method::Search || o.search != knob.method)) {
         throw UsageError(std::string(knob.option) + " applies only to --method " +
                          knapsack::methodName(knob.method));
      }
   }
   if (o.exact && !program && (app.count("--iterations") || app.count("--init"))) {
      throw UsageError("--exact runs the exact solver alone: it takes no --iterations or --init");
   }
   if (program && o.init == "empty")
      throw UsageError("--init empty applies only to the solver's methods");
   if (!program && o.seeds && o.seeds->rand != o.seeds->annealing) {
      throw UsageError("--seed N:M applies only to --method program; the solver takes one seed");
   }
   if (program && o.instances.size() > 1) {
      throw UsageError("--method program takes one instance file");
   }
   if (program &&
       (o.format == Format::Csv || o.format == Format::Indexed || o.format == Format::Mkp)) {
      throw UsageError("--method program reads the plain or the pairs layout, not " +
                       knapsack::formatName(o.format));
   }
   // The trace file is truncated when it opens: never one of the instances (by device and
   // inode, so that another name for the same file is caught too).
   struct stat trace {};
   if (!o.trace.empty() && stat(o.trace.c_str(), &trace) == 0) {
      for (const std::string& file : o.instances) {
         struct stat input {};
         if (file != "-" && stat(file.c_str(), &input) == 0 && input.st_dev == trace.st_dev &&
             input.st_ino == trace.st_ino) {
            throw UsageError("--trace " + o.trace + " is the instance file " + file +
                             ": it would be overwritten");
         }
      }
   }
   return o;
}

}  // namespace kpsolve
