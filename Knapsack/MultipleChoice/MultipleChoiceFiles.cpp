// SPDX-License-Identifier: MIT
// The multiple-choice layout's reader and writer.
#include "Knapsack/MultipleChoice/MultipleChoiceFiles.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/TextWords.hpp"

namespace knapsack::multiplechoice {

namespace {

// The words of a text, with the line each is on, read as the layout's integers and counts.
class Words : public TextWords {
public:
   using TextWords::TextWords;

   // The next integer, named `what` in the errors.
   std::int64_t integer(const std::string& what) {
      const std::string_view word = next();
      if (word.empty()) {
         throw FormatError("the file ends at line " + std::to_string(line()) + " where " + what +
                           " is needed");
      }
      const std::optional<std::int64_t> value = integerOf(word);
      if (!value) {
         throw FormatError("line " + std::to_string(line()) + ": " + what +
                           " is not an integer in the 64-bit range: " + quotedWord(word));
      }
      return *value;
   }

   // A count read as `what`, at least `least`, refused past what the bytes left can hold when
   // each counted thing takes at least `bytesEach` of them.
   std::size_t count(const std::string& what, std::int64_t least, std::size_t bytesEach) {
      const std::int64_t value = integer(what);
      const std::string where = "line " + std::to_string(line()) + ": ";
      if (value < least) {
         throw FormatError(where + what + " is " + std::to_string(value) + ", below " +
                           std::to_string(least));
      }
      if (static_cast<std::uint64_t>(value) > left() / bytesEach + 1) {
         throw FormatError(where + what + " " + std::to_string(value) +
                           " is larger than the file can hold: " + std::to_string(left()) +
                           " bytes remain");
      }
      return static_cast<std::size_t>(value);
   }
};

// The integers on each line of `text` that hold any, as long as every word is one; stops
// after `lines` such lines (0: all). Empty when a word is not an integer.
std::vector<std::size_t> integersByLine(std::string_view text, std::size_t lines) {
   std::vector<std::size_t> counts;
   std::size_t on = 0;
   std::size_t from = 0;
   for (std::size_t at = 0; at <= text.size(); ++at) {
      if (at < text.size() && !isWordSpace(text[at])) continue;
      if (at > from) {
         if (!integerOf(text.substr(from, at - from))) return {};
         ++on;
      }
      from = at + 1;
      if (at == text.size() || text[at] == '\n') {
         if (on > 0) counts.push_back(on);
         on = 0;
         if (lines > 0 && counts.size() == lines) break;
      }
   }
   return counts;
}

}  // namespace

MultipleChoiceInstance readMultipleChoiceInstance(std::string_view text, const std::string& name) {
   Words words(text);
   // A class takes at least three integers: its count and an item's two, six bytes or more.
   const std::size_t classes = words.count("the number of classes", 0, 6);
   const std::int64_t capacity = words.integer("the capacity");
   std::vector<Profit> profits;
   std::vector<Weight> weights;
   std::vector<std::int64_t> classOf;
   for (std::size_t k = 0; k < classes; ++k) {
      const std::string of = "class " + std::to_string(k) + "'s ";
      const std::size_t items = words.count(of + "item count", 1, 4);
      for (std::size_t j = 0; j < items; ++j) {
         const std::string item = of + "item " + std::to_string(j) + ": its ";
         profits.push_back(words.integer(item + "profit"));
         weights.push_back(words.integer(item + "weight"));
         classOf.push_back(static_cast<std::int64_t>(k));
      }
   }
   const std::string_view after = words.next();
   if (!after.empty()) {
      throw FormatError("line " + std::to_string(words.line()) + ": words follow the " +
                        std::to_string(classes) + " classes, from " + quotedWord(after) +
                        ": a file holds one instance");
   }
   return MultipleChoiceInstance(std::move(profits), std::move(weights), classOf, capacity, name);
}

void writeMultipleChoiceInstance(std::ostream& out, const MultipleChoiceInstance& instance) {
   out << instance.classCount() << ' ' << instance.capacity() << '\n';
   for (std::size_t k = 0; k < instance.classCount(); ++k) {
      out << instance.members(k).size() << '\n';
      for (std::size_t i : instance.members(k)) {
         out << instance.profit(i) << ' ' << instance.weight(i) << '\n';
      }
   }
}

bool looksMultipleChoice(std::string_view prefix) {
   const std::vector<std::size_t> lines = integersByLine(prefix, 4);
   std::size_t header = 0;
   std::size_t at = 0;
   while (at < lines.size() && header < 2) header += lines[at++];
   return header == 2 && at + 1 < lines.size() && lines[at] == 1 && lines[at + 1] == 2;
}

bool fitsZeroOneCount(std::string_view text) {
   std::vector<std::int64_t> values;
   Words words(text);
   for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
      const std::optional<std::int64_t> value = integerOf(word);
      if (!value) return false;
      values.push_back(*value);
   }
   if (values.size() < 2 || values[0] < 0) return false;
   const auto n = static_cast<std::uint64_t>(values[0]);
   const std::uint64_t count = values.size() - 2;
   if (n > count) return n == 0;  // before 2n or 3n could wrap
   if (count == 2 * n) return true;
   if (n == 0 || count != 3 * n) return false;
   for (std::size_t i = values.size() - n; i < values.size(); ++i) {
      if (values[i] != 0 && values[i] != 1) return false;
   }
   return true;
}

}  // namespace knapsack::multiplechoice
