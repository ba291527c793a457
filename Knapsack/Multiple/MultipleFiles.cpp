// SPDX-License-Identifier: MIT
// The multiple knapsack layout's reader, writer and fit.
#include "Knapsack/Multiple/MultipleFiles.hpp"

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "Knapsack/TextWords.hpp"
#include "Knapsack/Wide.hpp"

namespace knapsack::multiple {

namespace {

using Words = TextWords;

// Reads the integers of the layout, counting them, with messages that name the line.
class Reader {
public:
   explicit Reader(std::string_view text) : words(text) {}

   std::int64_t next(const std::string& what) {
      const std::string_view word = words.next();
      if (word.empty()) {
         std::string message = "the file ends after " + std::to_string(read) +
                               (read == 1 ? " integer" : " integers") + " (line " +
                               std::to_string(words.line()) + ")";
         if (needed) message += "; 2 + m + 2n = " + std::to_string(*needed) + " are needed";
         throw FormatError(message);
      }
      const std::optional<std::int64_t> value = integerOf(word);
      if (!value) {
         throw FormatError("line " + std::to_string(words.line()) + ": " + what +
                           " is not an integer in the 64-bit range: " + quotedWord(word));
      }
      ++read;
      return *value;
   }
   std::size_t line() const { return words.line(); }

   Words words;
   std::uint64_t read = 0;
   std::optional<std::uint64_t> needed;
};

std::string numbered(const char* what, std::size_t index) {
   return std::string(what) + " " + std::to_string(index);
}

}  // namespace

MultipleInstance readMultipleInstance(std::string_view text, const std::string& name) {
   Reader in(text);
   const std::int64_t items = in.next("the item count");
   if (items < 0) throw FormatError("line 1: the item count is negative: " + std::to_string(items));
   const std::int64_t knapsacks = in.next("the knapsack count");
   if (knapsacks < 1) {
      throw FormatError("line " + std::to_string(in.line()) +
                        ": the knapsack count must be 1 or more, not " + std::to_string(knapsacks));
   }
   // Every integer still to come takes two bytes but the last (a digit and a separator):
   // counts past what the bytes left can hold are refused before anything is allocated.
   const Wide integers = Wide{knapsacks} + 2 * Wide{items};
   const Wide room = Wide{in.words.left()} / 2 + 1;
   if (integers > room) {
      throw FormatError("line 1: " + std::to_string(items) + " items and " +
                        std::to_string(knapsacks) +
                        " knapsacks need m + 2n integers, more than the " +
                        std::to_string(in.words.left()) + " bytes left can hold");
   }
   const auto n = static_cast<std::size_t>(items);
   const auto m = static_cast<std::size_t>(knapsacks);
   in.needed = 2 + m + 2 * std::uint64_t{n};
   std::vector<Weight> capacities(m);
   for (std::size_t k = 0; k < m; ++k) capacities[k] = in.next(numbered("capacity", k));
   std::vector<Profit> profits(n);
   std::vector<Weight> weights(n);
   for (std::size_t i = 0; i < n; ++i) {
      profits[i] = in.next(numbered("profit", i));
      weights[i] = in.next(numbered("weight", i));
   }
   const std::string_view after = in.words.next();
   if (!after.empty()) {
      throw FormatError("line " + std::to_string(in.line()) + ": words follow the instance's " +
                        "2 + m + 2n = " + std::to_string(*in.needed) + " integers, from " +
                        quotedWord(after) + ": a file holds one instance");
   }
   return MultipleInstance(std::move(profits), std::move(weights), std::move(capacities), name);
}

MultipleInstance readMultipleInstance(std::istream& in, const std::string& name) {
   const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
   if (in.bad()) throw FormatError("the file could not be read");
   return readMultipleInstance(text, name);
}

void writeMultipleInstance(std::ostream& out, const MultipleInstance& instance) {
   out << instance.size() << ' ' << instance.knapsacks() << '\n';
   for (std::size_t k = 0; k < instance.knapsacks(); ++k) {
      out << (k ? " " : "") << instance.capacity(k);
   }
   out << '\n';
   for (std::size_t i = 0; i < instance.size(); ++i) {
      out << instance.profit(i) << ' ' << instance.weight(i) << '\n';
   }
}

namespace {

// The integers on each line of a text that holds any, up to `maxLines` such lines, with their
// line numbers; `clean` is false for a word that is no integer. Of a prefix, the last line may
// be cut: a word there that is no integer (a sign alone) ends it.
struct Lines {
   std::vector<std::vector<std::int64_t>> rows;
   std::vector<std::size_t> numbers;
   bool clean = true;
   std::size_t badLine = 0;  // the line of the word that is no integer
   std::string badWord;
};

Lines linesOf(std::string_view text, std::size_t maxLines, bool prefix) {
   Lines lines;
   std::size_t number = 0;
   for (std::size_t at = 0; at < text.size() && lines.rows.size() < maxLines;) {
      std::size_t end = text.find('\n', at);
      const bool last = end == std::string_view::npos;
      if (last) end = text.size();
      ++number;
      Words words(text.substr(at, end - at));
      std::vector<std::int64_t> row;
      for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
         const std::optional<std::int64_t> value = integerOf(word);
         if (!value) {
            lines.clean = prefix && last;
            lines.badLine = number;
            lines.badWord = quotedWord(word);
            break;
         }
         row.push_back(*value);
      }
      if (!lines.clean) break;
      if (!row.empty()) {
         lines.rows.push_back(std::move(row));
         lines.numbers.push_back(number);
      }
      at = end + 1;
   }
   return lines;
}

}  // namespace

MultipleFit multipleFit(std::string_view prefix, const std::string* text, std::string& why) {
   // The first lines: "n m" with n >= 1 and m >= 1, a line of m capacities, a line of two. With
   // m = 2 the first three lines are a 0/1 pairs file's too ("n c", then items): those are told
   // by the count of the integers alone, and only a text that holds the layout is claimed.
   const Lines head = linesOf(prefix, 3, !text);
   if (!head.clean || head.rows.size() < 3) return MultipleFit::Not;
   const std::vector<std::int64_t>& first = head.rows[0];
   if (first.size() != 2 || first[0] < 1 || first[1] < 1) return MultipleFit::Not;
   const std::int64_t n = first[0];
   const std::int64_t m = first[1];
   if (head.rows[1].size() != static_cast<std::size_t>(m) || head.rows[2].size() != 2) {
      return MultipleFit::Not;
   }
   const bool shows = m != 2;  // a shape no 0/1 file has
   if (!text) return shows ? MultipleFit::Multiple : MultipleFit::Both;
   // The whole text: every line after the capacities a pair, n of them, nothing else.
   const Lines all = linesOf(*text, std::numeric_limits<std::size_t>::max(), false);
   const auto fail = [&](std::string message) {
      why = std::move(message);
      return shows ? MultipleFit::LooksLike : MultipleFit::Not;
   };
   if (!all.clean) {
      return fail("line " + std::to_string(all.badLine) + " holds a word that is not an integer " +
                  "in the 64-bit range: " + all.badWord);
   }
   const std::size_t pairs = all.rows.size() - 2;
   for (std::size_t r = 2; r < all.rows.size(); ++r) {
      if (all.rows[r].size() != 2) {
         return fail("line " + std::to_string(all.numbers[r]) + " holds " +
                     std::to_string(all.rows[r].size()) +
                     " integers where an item's \"profit weight\" is due");
      }
   }
   if (pairs != static_cast<std::uint64_t>(n)) {
      return fail("its first line says " + std::to_string(n) + " items and " +
                  std::to_string(pairs) + " lines of items follow the capacities");
   }
   // n = m = 2 with items of 0 or 1 last: "2 c", two items and their 0/1 vector as well.
   if (n == 2 && m == 2 && (all.rows[3][0] == 0 || all.rows[3][0] == 1) &&
       (all.rows[3][1] == 0 || all.rows[3][1] == 1)) {
      return MultipleFit::Both;
   }
   return MultipleFit::Multiple;
}

}  // namespace knapsack::multiple
