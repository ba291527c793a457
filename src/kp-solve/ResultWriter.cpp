// SPDX-License-Identifier: MIT
// The text, CSV and JSON forms of the result records.
#include "kp-solve/ResultWriter.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "Knapsack/Wide.hpp"
#include "kp-solve/Report.hpp"

namespace kpsolve {

namespace {

using knapsack::BatchRecord;
using knapsack::RunRecord;
using knapsack::SolverResult;

template <class T>
Json orNull(const std::optional<T>& value) {
   return value ? Json(*value) : Json(nullptr);
}

std::string orEmpty(const std::optional<std::int64_t>& value) {
   return value ? std::to_string(*value) : "";
}

std::string truth(bool b) { return b ? "true" : "false"; }

// `value` in decimal: the standard streams print no 128-bit integer.
std::string decimalText(knapsack::UnsignedWide value) {
   std::string digits;
   do {
      digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
      value /= 10;
   } while (value != 0);
   return std::string(digits.rbegin(), digits.rend());
}

// The copies taken in all, in 128 bits: counts of up to 2^63 - 1 each overflow a 64-bit sum.
// Every count is one of the copies, never negative.
std::string totalCopiesText(const std::vector<std::int64_t>& counts) {
   knapsack::UnsignedWide total = 0;
   for (std::int64_t c : counts) total += static_cast<knapsack::UnsignedWide>(c);
   return decimalText(total);
}

// The Dantzig bound to `decimals` decimals, rounded up: from its exact parts when the library
// computed it, else (the program's own bound) from the double.
std::string dantzigText(const BatchRecord& b, int decimals) {
   return b.dantzig ? knapsack::decimalUp(*b.dantzig, decimals)
                    : fixedUp(*b.dantzigBound, decimals);
}

std::string valueText(const RunRecord& run) {
   return run.result.feasible ? std::to_string(run.result.profit) : whole(run.result.value);
}

// The items from `first` to `last` as a range: "3-5", or "9" alone.
std::string rangeText(std::size_t first, std::size_t last) {
   return std::to_string(first) + (last > first ? "-" + std::to_string(last) : std::string());
}

// `values` separated by spaces, for a CSV cell.
template <class T>
std::string spaced(const std::vector<T>& values) {
   std::string text;
   for (const T& v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
   return text;
}

// What stands for run i's items in the document until writeJson() writes them.
std::string itemsMarker(std::size_t run) {
   return "\x1f"
          "items of run " +
          std::to_string(run);
}

Json summaryJson(const BatchRecord& batch) {
   const knapsack::RunSummary s = knapsack::summaryOf(batch);
   Json summary;
   const auto either = [](const std::optional<std::int64_t>& profit, double value) {
      return profit ? Json(*profit) : Json(value);
   };
   summary["best"] = either(s.bestProfit, s.best);
   summary["median"] = either(s.medianProfit, s.median);
   summary["mean"] = s.mean;
   summary["worst"] = either(s.worstProfit, s.worst);
   summary["mean_seconds"] = s.meanSeconds;
   summary["optimum_hits"] = orNull(s.optimumHits);
   return summary;
}

// "weight W of C", or for a multidimensional instance "loads L1 ... of C1 ...".
std::string weightText(const BatchRecord& b, const SolverResult& result) {
   if (b.capacities.empty()) {
      return "weight " + std::to_string(result.weight) + " of " + std::to_string(b.capacity);
   }
   std::string loads = "loads", capacities;
   for (std::size_t i = 0; i < b.capacities.size(); ++i) {
      loads += ' ' + std::to_string(i < result.loads.size() ? result.loads[i] : 0);
      capacities += ' ' + std::to_string(b.capacities[i]);
   }
   return loads + " of" + capacities;
}

Json runJson(const BatchRecord& batch, std::size_t i) {
   const RunRecord& run = batch.runs[i];
   const SolverResult& r = run.result;
   bool exact = false;
   Json record;
   record["run"] = i + 1;
   record["seed"] = run.seed;
   record["annealing_seed"] = orNull(run.annealingSeed);
   record["value"] = r.feasible ? Json(r.profit) : Json(r.value);
   record["profit"] = r.profit;
   record["weight"] = r.weight;
   if (!batch.capacities.empty()) record["loads"] = r.loads;
   if (!r.counts.empty()) record["counts"] = r.counts;
   if (!r.choices.empty()) record["choices"] = r.choices;
   if (!r.assignment.empty()) record["assignment"] = r.assignment;
   record["feasible"] = r.feasible;
   record["seconds"] = r.seconds;
   record["iterations"] = run.countsIterations ? Json(r.iterations) : Json(nullptr);
   record["stop"] = std::string(knapsack::stopName(r.stop));
   record["proven_optimal"] = r.provenOptimal;
   record["bound"] = orNull(r.bound);
   record["bound_is_optimum"] = r.boundIsOptimum;
   record["exact_seconds"] = r.exactSeconds;
   record["gap_percent"] = orNull(knapsack::gapPercent(batch, r, exact));
   record["items"] = itemsMarker(i);  // streamed in its place by writeJson()
   return record;
}

}  // namespace

std::string stopText(knapsack::Stop stop) {
   using knapsack::Stop;
   switch (stop) {
      case Stop::Time:
         return "the time budget";
      case Stop::Iterations:
         return "the iteration budget";
      case Stop::Optimum:
         return "a proven optimum";
      case Stop::Target:
         return "the file's z (--trust-z)";
      case Stop::Memory:
         return "the exact solver's memory limit";
      case Stop::Infeasible:
         return "no selection fitting";
      case Stop::Schedule:
         return "the temperature floor";
      case Stop::Greedy:
         return "the greedy selection";
      case Stop::Callback:
      case Stop::Interrupted:
         break;
   }
   return "Ctrl-C";
}

void writeText(std::ostream& out, const BatchRecord& b, ItemList items) {
   for (std::size_t r = 0; r < b.runs.size(); ++r) {
      const SolverResult& result = b.runs[r].result;
      out << "run " << r + 1 << ": value " << valueText(b.runs[r]) << ", " << weightText(b, result)
          << ", " << result.iterations << " iterations, stopped by " << stopText(result.stop)
          << "\n";
   }
   // The empty selection fits a multidimensional instance unless a capacity is negative: with
   // no bound, its relaxation was cut short (the budget, Ctrl-C) or CLP failed on it, and "none
   // fits" would be false.
   const bool cutShort =
       !b.capacities.empty() && !b.dantzigBound &&
       std::all_of(b.capacities.begin(), b.capacities.end(), [](std::int64_t c) { return c >= 0; });
   const std::string none =
       cutShort ? "not known (the linear relaxation was cut short, or CLP could not solve it)"
                : "none (no selection fits)";
   out << "greedy value: " << (b.greedy ? std::to_string(*b.greedy) : none) << "\n";
   const std::string relaxation = !b.relaxationName.empty() ? b.relaxationName
                                  : b.capacities.empty()    ? "Dantzig upper bound"
                                                            : "linear relaxation's bound";
   out << relaxation << ": " << (b.dantzigBound ? dantzigText(b, 2) : none) << "\n";
   out << "upper bound: " << (b.upperBound ? std::to_string(*b.upperBound) : none) << "\n";
   const RunRecord& best = b.runs[knapsack::bestRun(b)];
   out << "optimum: ";
   if (b.optimum) {
      out << *b.optimum << " (" << b.optimumSource << ")";
      if (!knapsack::reachesOptimum(b, best.result)) {
         out << ", the answer below it (the budget ended before a selection of it was recovered)";
      }
   } else if (b.upperBound || cutShort) {
      out << "not proved";
   } else {
      out << "none: no selection fits the capacity";
   }
   out << "\n";
   if (b.fileZ) {
      out << "file's z: " << *b.fileZ << " (a claim of the file";
      if (best.result.feasible && best.result.profit > *b.fileZ) {
         out << "; the best value found is above it, so it is wrong";
      } else if (b.optimum && *b.optimum == *b.fileZ) {
         out << "; it is the optimum";
      } else if (b.optimum) {
         out << "; the optimum is below it, so it is wrong";
      }
      out << ")\n";
   }
   if (b.runs.size() > 1) {
      const knapsack::RunSummary s = knapsack::summaryOf(b);
      out << summaryLine(s, b.runs.size());
      if (s.optimumHits)
         out << ", optimum reached in " << *s.optimumHits << " of " << b.runs.size();
      out << "\n";
   }
   out << "best value: " << valueText(best) << " (" << weightText(b, best.result) << ", seed "
       << best.seed << ")" << (best.result.feasible ? "" : ", over the capacity: not feasible")
       << "\n";
   bool exact = false;
   if (knapsack::reachesOptimum(b, best.result)) {
      out << "proven optimal: yes\n";
   } else if (const auto gap = knapsack::gapPercent(b, best.result, exact)) {
      out << "gap: " << (exact ? "" : "at most ") << percent(*gap) << " % below the optimum"
          << (exact ? "" : " (by the upper bound)") << "\n";
   }
   out << "best solution: ";
   writeItemList(out, best.result.selection, items);
   out << "\n";
   const std::vector<std::int64_t>& counts = best.result.counts;
   if (!counts.empty()) {
      out << "copies taken: " << totalCopiesText(counts)
          << " in all (JSON and CSV give each item's)\n";
   }
}

void writeItemList(std::ostream& out, const std::vector<bool>& selection, ItemList list,
                   std::size_t width) {
   const std::size_t n = selection.size();
   const std::string count =
       std::to_string(std::count(selection.begin(), selection.end(), true)) + " items";
   out << count;
   if (list == ItemList::None) return;
   out << ':';
   if (list == ItemList::Full) {  // streamed: 10^7 items need no copy of their text
      for (std::size_t i = 0; i < n; ++i) {
         if (selection[i]) out << ' ' << i;
      }
      return;
   }
   // The ranges from the start while they could be shown, within `width`.
   std::vector<std::string> head;
   std::size_t length = count.size() + 1, i = 0;
   bool more = false;  // ranges after those in `head`
   for (;;) {
      while (i < n && !selection[i]) ++i;
      if (i == n) break;
      std::size_t last = i;
      while (last + 1 < n && selection[last + 1]) ++last;
      if (length > width) {
         more = true;
         break;
      }
      head.push_back(rangeText(i, last));
      length += head.back().size() + (head.size() > 1 ? 2 : 1);
      i = last + 1;
   }
   if (!more && length <= width) {
      for (std::size_t k = 0; k < head.size(); ++k) out << (k > 0 ? ", " : " ") << head[k];
      return;
   }
   // The first ranges that fit, then the last one: where the selection starts and ends.
   std::string lastRange;
   if (more) {
      std::size_t end = n;
      while (!selection[end - 1]) --end;
      std::size_t first = end - 1;
      while (first > 0 && selection[first - 1]) --first;
      lastRange = rangeText(first, end - 1);
   } else {
      lastRange = head.back();
      head.pop_back();
   }
   const std::string tail = ", ..., " + lastRange + " (--items full lists all)";
   length = count.size() + 1 + tail.size();
   for (std::size_t k = 0; k < head.size(); ++k) {
      length += head[k].size() + (k > 0 ? 2 : 1);
      if (k > 0 && length > width) break;
      out << (k > 0 ? ", " : " ") << head[k];
   }
   out << tail;
}

const char* const csvHeader =
    "instance,file,format,n,capacity,method,run,seed,annealing_seed,value,profit,weight,feasible,"
    "seconds,iterations,stop,proven_optimal,bound,exact_seconds,gap_percent,greedy,"
    "dantzig_bound,upper_bound,optimum,optimum_source,file_z,schema_version,m,capacities,loads,"
    "items,counts,problem,choices,assignment\n";

void writeCsv(std::ostream& out, const BatchRecord& b) {
   for (std::size_t i = 0; i < b.runs.size(); ++i) {
      const RunRecord& run = b.runs[i];
      const SolverResult& r = run.result;
      bool exact = false;
      const auto gap = knapsack::gapPercent(b, r, exact);
      out << csvField(b.name) << ',' << csvField(b.file) << ',' << knapsack::formatName(b.format)
          << ',' << b.n << ',' << (b.capacities.empty() ? std::to_string(b.capacity) : "") << ','
          << b.method << ',' << i + 1 << ',' << run.seed << ','
          << (run.annealingSeed ? std::to_string(*run.annealingSeed) : "") << ',' << valueText(run)
          << ',' << r.profit << ',' << r.weight << ',' << truth(r.feasible) << ','
          << fixed(r.seconds, 6) << ','
          << (run.countsIterations ? std::to_string(r.iterations) : "") << ','
          << knapsack::stopName(r.stop) << ',' << truth(r.provenOptimal) << ',' << orEmpty(r.bound)
          << ',' << fixed(r.exactSeconds, 6) << ',' << (gap ? fixed(*gap, 6) : "") << ','
          << orEmpty(b.greedy) << ',' << (b.dantzigBound ? dantzigText(b, 6) : "") << ','
          << orEmpty(b.upperBound) << ',' << orEmpty(b.optimum) << ',' << b.optimumSource << ','
          << orEmpty(b.fileZ) << ',' << knapsack::resultSchemaVersion << ',';
      if (!b.capacities.empty()) {
         out << b.capacities.size() << ',' << spaced(b.capacities) << ',' << spaced(r.loads);
      } else {
         out << ",,";
      }
      // Streamed: 10^7 items need no copy of their text.
      out << ',';
      const char* separator = "";
      for (std::size_t item = 0; item < r.selection.size(); ++item) {
         if (!r.selection[item]) continue;
         out << separator << item;
         separator = " ";
      }
      // The copies of each item, where items have several.
      out << ',' << spaced(r.counts) << ',' << b.problem << ',' << spaced(r.choices) << ','
          << spaced(r.assignment) << '\n';
   }
}

void writeJson(std::ostream& out, const BatchRecord& b, const Json& parameters, bool oneLine) {
   Json record;
   record["schema_version"] = knapsack::resultSchemaVersion;
   record["instance"] = b.name;
   // A name that is not UTF-8 is written with U+FFFD in its place (see dump()); its bytes are
   // then given in hexadecimal too, so that the run can be replayed.
   const std::string shown = Json(b.name).dump(-1, ' ', false, Json::error_handler_t::replace);
   if (shown != Json(b.name).dump(-1, ' ', false, Json::error_handler_t::ignore)) {
      static const char* const hex = "0123456789abcdef";
      std::string bytes;
      for (unsigned char c : b.name) {
         bytes += hex[c >> 4];
         bytes += hex[c & 15];
      }
      record["instance_hex"] = bytes;
   }
   record["file"] = b.file;
   record["format"] = knapsack::formatName(b.format);
   record["problem"] = b.problem;
   record["n"] = b.n;
   if (b.capacities.empty()) {
      record["capacity"] = b.capacity;
   } else {
      record["capacity"] = nullptr;
      record["m"] = b.capacities.size();
      record["capacities"] = b.capacities;
   }
   record["method"] = b.method;
   record["parameters"] = parameters;
   record["greedy"] = orNull(b.greedy);
   record["dantzig_bound"] = orNull(b.dantzigBound);
   record["upper_bound"] = orNull(b.upperBound);
   record["optimum"] = orNull(b.optimum);
   record["optimum_source"] = b.optimum ? Json(b.optimumSource) : Json(nullptr);
   record["file_z"] = orNull(b.fileZ);
   record["best_run"] = knapsack::bestRun(b) + 1;
   record["summary"] = summaryJson(b);
   Json runs = Json::array();
   for (std::size_t i = 0; i < b.runs.size(); ++i) runs.push_back(runJson(b, i));
   record["runs"] = runs;
   record["read_seconds"] = b.readSeconds;
   record["bounds_seconds"] = b.boundsSeconds;
   record["interrupted"] = b.interrupted;

   // Each run's items where its marker stands: built into the document and printed one per
   // line, 10^7 items doubled the peak memory.
   const std::string text =
       record.dump(oneLine ? -1 : 2, ' ', false, Json::error_handler_t::replace);
   std::size_t from = 0;
   for (std::size_t i = 0; i < b.runs.size(); ++i) {
      // After its key: a quote inside a string is always escaped, so no name can make this.
      const std::string key = oneLine ? "\"items\":" : "\"items\": ";
      const std::string marker = key + Json(itemsMarker(i)).dump();
      const std::size_t at = text.find(marker, from);
      out.write(text.data() + from, static_cast<std::streamsize>(at + key.size() - from));
      const std::vector<bool>& selection = b.runs[i].result.selection;
      out << '[';
      const char* separator = "";
      for (std::size_t item = 0; item < selection.size(); ++item) {
         if (!selection[item]) continue;
         out << separator << item;
         separator = ", ";
      }
      out << ']';
      from = at + marker.size();
   }
   out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
   out << "\n";
}

}  // namespace kpsolve
