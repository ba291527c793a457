// Parsing of kp-solve's command line.
#include "kp-solve/Options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Knapsack/Solver.hpp"

namespace kpsolve {

namespace {

double parseDouble(const std::string& option, const std::string& text) {
   errno = 0;
   char* end = nullptr;
   const double value = std::strtod(text.c_str(), &end);
   if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
      throw UsageError(option + " needs a number, not \"" + text + "\"");
   }
   return value;
}

long long parseInteger(const std::string& option, const std::string& text, long long lo,
                       long long hi) {
   errno = 0;
   char* end = nullptr;
   const long long value = std::strtoll(text.c_str(), &end, 10);
   if (text.empty() || *end != '\0' || errno == ERANGE) {
      throw UsageError(option + " needs a whole number, not \"" + text + "\"");
   }
   if (value < lo || value > hi) {
      throw UsageError(option + " must be from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", not " + text);
   }
   return value;
}

Seeds parseSeeds(const std::string& text) {
   const std::size_t colon = text.find(':');
   const auto part = [](const std::string& t) {
      return static_cast<std::uint32_t>(parseInteger("--seed", t, 0, 4294967295LL));
   };
   if (colon == std::string::npos) return {part(text), part(text)};
   return {part(text.substr(0, colon)), part(text.substr(colon + 1))};
}

}  // namespace

std::string seedText(const Seeds& seeds) {
   return std::to_string(seeds.rand) + ":" + std::to_string(seeds.annealing);
}

Options parseOptions(int argc, const char* const* argv) {
   Options o;
   std::vector<std::string> positional;
   std::set<std::string> programOnly;  // options given that only the program's method takes
   std::set<std::string> solverOnly;   // and those only the solver takes
   for (int i = 1; i < argc; ++i) {
      std::string arg = argv[i];
      if (arg == "--") {
         for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
         break;
      }
      if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
         positional.push_back(arg);
         continue;
      }
      std::optional<std::string> inlineValue;
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
         inlineValue = arg.substr(eq + 1);
         arg = arg.substr(0, eq);
      }
      const auto flag = [&]() {
         if (inlineValue) throw UsageError(arg + " takes no value");
      };
      const auto value = [&]() -> std::string {
         if (inlineValue) return *inlineValue;
         if (i + 1 >= argc) throw UsageError(arg + " needs a value");
         return argv[++i];
      };
      if (arg == "--method") {
         const std::string v = value();
         if (v == "solver") {
            o.method = Method::Solver;
         } else if (v == "program") {
            o.method = Method::Program;
         } else {
            throw UsageError("--method must be solver or program, not \"" + v + "\"");
         }
      } else if (arg == "--iterations") {
         o.iterations = static_cast<std::uint64_t>(parseInteger(arg, value(), 1, 1LL << 62));
         solverOnly.insert(arg);
      } else if (arg == "--jobs") {
         o.jobs = static_cast<int>(parseInteger(arg, value(), 1, 4096));
         solverOnly.insert(arg);
      } else if (arg == "--help") {
         flag();
         o.help = true;
      } else if (arg == "--format") {
         const std::string v = value();
         if (v == "plain") {
            o.layout = KP_plume::InstanceLayout::Plain;
         } else if (v == "pairs") {
            o.layout = KP_plume::InstanceLayout::Pairs;
         } else {
            throw UsageError("--format must be plain or pairs, not \"" + v + "\"");
         }
      } else if (arg == "--seed") {
         o.seeds = parseSeeds(value());
      } else if (arg == "--time-limit") {
         o.timeLimit = parseDouble(arg, value());
         if (!(o.timeLimit > 0)) throw UsageError("--time-limit must be positive");
      } else if (arg == "--alpha") {
         programOnly.insert(arg);
         o.alpha = parseDouble(arg, value());
         if (!(o.alpha > 0 && o.alpha < 1))
            throw UsageError("--alpha must lie strictly between 0 and 1");
      } else if (arg == "--iters-per-temp") {
         programOnly.insert(arg);
         o.itersPerTemp = static_cast<int>(parseInteger(arg, value(), 1, 2147483647));
      } else if (arg == "--initial-temp") {
         programOnly.insert(arg);
         o.initialTemp = parseDouble(arg, value());
         if (!(o.initialTemp > 0)) throw UsageError("--initial-temp must be positive");
      } else if (arg == "--init") {
         const std::string v = value();
         if (v != "random" && v != "greedy" && v != "empty") {
            throw UsageError("--init must be random, greedy or empty, not \"" + v + "\"");
         }
         o.greedyStart = v == "greedy";
         o.init = v;
      } else if (arg == "--runs") {
         o.runs = static_cast<int>(parseInteger(arg, value(), 1, 1000000));
      } else if (arg == "--target") {
         programOnly.insert(arg);
         o.target = parseDouble(arg, value());
      } else if (arg == "--exact") {
         flag();
         o.exact = true;
      } else if (arg == "--trace") {
         o.trace = value();
         if (o.trace.empty()) throw UsageError("--trace needs a file name");
      } else if (arg == "--output") {
         const std::string v = value();
         if (v == "text") {
            o.output = Output::Text;
         } else if (v == "csv") {
            o.output = Output::Csv;
         } else if (v == "json") {
            o.output = Output::Json;
         } else {
            throw UsageError("--output must be text, csv or json, not \"" + v + "\"");
         }
      } else if (arg == "--quiet") {
         flag();
         o.quiet = true;
      } else {
         throw UsageError("unknown option " + arg);
      }
   }
   if (o.help) return o;
   const std::set<std::string>& misplaced = o.method == Method::Program ? solverOnly : programOnly;
   if (!misplaced.empty()) {
      throw UsageError(*misplaced.begin() + " applies only to --method " +
                       (o.method == Method::Program ? "solver" : "program"));
   }
   if (o.method == Method::Program && o.init == "empty") {
      throw UsageError("--init empty applies only to --method solver");
   }
   if (o.method == Method::Solver && o.seeds && o.seeds->rand != o.seeds->annealing) {
      throw UsageError("--seed N:M applies only to --method program; the solver takes one seed");
   }
   if (positional.empty()) throw UsageError("no instance file given");
   if (positional.size() > 1) throw UsageError("more than one instance file given");
   o.instance = positional.front();
   return o;
}

std::string usageText() {
   std::string text = R"(usage: kp-solve [options] INSTANCE

Solves the 0/1 knapsack instance in the file INSTANCE and reports the best selection found
with the greedy value, the Dantzig upper bound and, on request, the exact optimum.

The default method, the solver, anneals the instance from the greedy selection with moves
priced in constant time, in cycles that alternate between the feasible space and a mild
penalty on excess weight, over the whole budget it is given; it stops early when its answer
reaches the Dantzig bound or the exact optimum, and then says that it is proven optimal.
--method program runs the program's own annealing instead (random start, one flip per
iteration, the program's fixed schedule), with its parameters open.

  --method solver|program  the method (default solver)
  --format plain|pairs   instance layout: plain is the program's own (n, Q, the n profits,
                         the n weights); pairs is n and Q, then "profit weight" per item,
                         anything after the n-th pair ignored (default plain)
  --seed N               the seed of run 1; run r uses N + r - 1. Without it the random
                         device gives one, printed so the run can be replayed
  --time-limit S         seconds per run, positive: the budget the solver spends (default {solver-time});
                         for the program, an upper bound (default {program-time})
  --iterations N         (solver) a budget of N moves per run instead of seconds: the result
                         then depends only on the seeds and options, not on the machine
  --jobs N               (solver) runs at once in N threads (default: the cores available, at
                         most the number of runs); the results do not depend on it
  --init random|greedy|empty  the start: random bits, items by decreasing profit/weight
                         ratio while they fit, or nothing packed (default greedy for the
                         solver, random for the program; empty only for the solver)
  --runs R               R independent runs, then a summary (default 1)
  --exact                also compute the optimum and an optimal selection by dynamic
                         programming when its table fits (see below)
  --trace FILE           one CSV row per temperature stage: run, stage, seconds,
                         temperature, best value
  --output text|csv|json results as a table for people, one CSV row per run, or one JSON
                         document (default text). Text output is the same, byte for byte, for
                         the same command and seeds under an iteration budget; times go to
                         standard error
  --quiet                (program) leave out the annealing's per-improvement lines
  --help                 this text

The program's method also takes:
  --seed N:M             seeds its rand() with N and its annealing's generator with M
  --alpha A              cooling factor, strictly between 0 and 1 (default {alpha})
  --iters-per-temp K     iterations per temperature, at least 1 (default {iters})
  --initial-temp T       initial temperature, positive (default {temperature})
  --target V             stop a run once its best value reaches V (tested between
                         temperature stages)

--exact: with the program's method when n x (Q + 1) <= 10^10 and Q + 1 <= 2^25; with the
solver when the table of choices, one bit per item and capacity, takes at most 2^31 bits
(256 MiB) and its capacity at most 2^25.

Ctrl-C ends the current runs and reports the best solution found so far; the exit status is
then 130. Exit status 1: the instance file cannot be used; 2: the command line cannot.
)";
   // The defaults, from where they are defined.
   const auto number = [](double x) {
      std::ostringstream out;
      out << x;
      return out.str();
   };
   for (const auto& [field, value] :
        {std::pair<std::string, std::string>{"{solver-time}",
                                             number(knapsack::SolverOptions{}.timeLimit)},
         {"{program-time}", number(KP_plume::Schedule::timeLimit)},
         {"{alpha}", number(KP_plume::Schedule::alpha)},
         {"{iters}", number(KP_plume::Schedule::itersPerTemp)},
         {"{temperature}", number(KP_plume::Schedule::initialTemp)}}) {
      text.replace(text.find(field), field.size(), value);
   }
   return text;
}

}  // namespace kpsolve
