// Parsing of kp-solve's command line.
#include "kp-solve/Options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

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
      if (arg == "--help") {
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
         o.alpha = parseDouble(arg, value());
         if (!(o.alpha > 0 && o.alpha < 1))
            throw UsageError("--alpha must lie strictly between 0 and 1");
      } else if (arg == "--iters-per-temp") {
         o.itersPerTemp = static_cast<int>(parseInteger(arg, value(), 1, 2147483647));
      } else if (arg == "--initial-temp") {
         o.initialTemp = parseDouble(arg, value());
         if (!(o.initialTemp > 0)) throw UsageError("--initial-temp must be positive");
      } else if (arg == "--init") {
         const std::string v = value();
         if (v != "random" && v != "greedy") {
            throw UsageError("--init must be random or greedy, not \"" + v + "\"");
         }
         o.greedyStart = v == "greedy";
      } else if (arg == "--runs") {
         o.runs = static_cast<int>(parseInteger(arg, value(), 1, 1000000));
      } else if (arg == "--target") {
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
   if (positional.empty()) throw UsageError("no instance file given");
   if (positional.size() > 1) throw UsageError("more than one instance file given");
   o.instance = positional.front();
   return o;
}

std::string usageText() {
   return R"(usage: kp-solve [options] INSTANCE

Solves the 0/1 knapsack instance in the file INSTANCE by simulated annealing, with the
program's annealing, evaluation and flip moves, and reports the best solution found with the
greedy value, the Dantzig upper bound and, on request, the exact optimum.

  --format plain|pairs   instance layout: plain is the program's own (n, Q, the n profits,
                         the n weights); pairs is n and Q, then "profit weight" per item,
                         anything after the n-th pair ignored (default plain)
  --seed N | N:M         seeds the knapsack functions' rand() with N and the annealing's
                         generator with M (N:N for a single N); run r adds r - 1 to both.
                         Without it, the clock and the random device give the seeds, which
                         are printed so the run can be replayed
  --time-limit S         seconds per run, positive (default 10)
  --alpha A              cooling factor, strictly between 0 and 1 (default 0.98)
  --iters-per-temp K     iterations per temperature, at least 1 (default 100)
  --initial-temp T       initial temperature, positive (default 99999)
  --init random|greedy   starting solution: random bits, or items by decreasing
                         profit/weight ratio while they fit (default random)
  --runs R               R independent runs, then a summary (default 1)
  --target V             stop a run once its best value reaches V (tested between
                         temperature stages)
  --exact                also compute the optimum by dynamic programming when
                         n x (Q + 1) <= 10^10 and Q + 1 <= 2^25 (a table of at most 256 MiB);
                         otherwise say it was skipped
  --trace FILE           write one CSV row per temperature stage: run, stage, seconds,
                         temperature, best value
  --output text|csv|json results as a table for people, one CSV row per run, or one JSON
                         document (default text); csv and json leave out the annealing's
                         own lines so the output parses. Text output is the same, byte for
                         byte, for the same command and seeds (unless the time limit ends a
                         run); the mean time per run goes to standard error
  --quiet                leave out the annealing's per-improvement lines
  --help                 this text

Ctrl-C ends the current run at the end of its temperature stage and reports the best
solution found so far; the exit status is then 130. Exit status 1: the instance file cannot
be used; 2: the command line cannot.
)";
}

}  // namespace kpsolve
