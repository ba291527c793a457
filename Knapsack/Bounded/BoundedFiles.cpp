// SPDX-License-Identifier: MIT
// The bounded layout's reader and writer.
#include "Knapsack/Bounded/BoundedFiles.hpp"

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/TextWords.hpp"

namespace knapsack::bounded {

namespace {

using Words = TextWords;

// Reads integer `index` of row `what` (index < 0: a single value), counting what was read.
std::int64_t nextInteger(Words& words, std::uint64_t& read, std::uint64_t needed, const char* what,
                         std::int64_t index) {
   const std::string_view word = words.next();
   if (word.empty()) {
      std::string message = "the file ends after " + std::to_string(read) +
                            (read == 1 ? " integer" : " integers") + "; " + std::to_string(needed) +
                            " are needed";
      if (needed > 2) message += " (2 + 3n with n = " + std::to_string((needed - 2) / 3) + ")";
      throw FormatError(message);
   }
   const std::optional<std::int64_t> value = integerOf(word);
   if (!value) {
      std::string name = what;
      if (index >= 0) name += " " + std::to_string(index);
      throw FormatError(name + " is not an integer in the 64-bit range: " + quotedWord(word));
   }
   ++read;
   return *value;
}

}  // namespace

BoundedInstance readBoundedInstance(std::string_view text) {
   Words words(text);
   std::uint64_t read = 0;
   const std::int64_t items = nextInteger(words, read, 2, "the item count", -1);
   if (items < 0) throw FormatError("the item count is negative: " + std::to_string(items));
   // Each further integer takes at least two bytes (a digit and a separator, but the last).
   if (static_cast<std::uint64_t>(items) > words.left() / 6 + 1) {
      throw FormatError("the item count " + std::to_string(items) +
                        " is larger than the file can hold: " + std::to_string(words.left()) +
                        " bytes remain for 3n integers");
   }
   const auto n = static_cast<std::uint64_t>(items);
   const std::uint64_t needed = 2 + 3 * n;
   const std::int64_t capacity = nextInteger(words, read, needed, "the capacity", -1);
   std::vector<Profit> profits(n);
   std::vector<Weight> weights(n);
   std::vector<Count> copies(n);
   for (std::uint64_t i = 0; i < n; ++i) {
      const auto index = static_cast<std::int64_t>(i);
      profits[i] = nextInteger(words, read, needed, "profit", index);
      weights[i] = nextInteger(words, read, needed, "weight", index);
      copies[i] = nextInteger(words, read, needed, "copies", index);
   }
   const std::string_view after = words.next();
   if (!after.empty()) {
      throw FormatError("words follow the instance's 2 + 3n = " + std::to_string(needed) +
                        " integers (n = " + std::to_string(n) + "), from " + quotedWord(after) +
                        ": a file holds one instance");
   }
   return BoundedInstance(std::move(profits), std::move(weights), std::move(copies), capacity);
}

BoundedInstance readBoundedInstance(std::istream& in) {
   const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
   if (in.bad()) throw FormatError("the file could not be read");
   return readBoundedInstance(text);
}

void writeBoundedInstance(std::ostream& out, const BoundedInstance& instance) {
   out << instance.size() << '\n' << instance.capacity() << '\n';
   for (std::size_t i = 0; i < instance.size(); ++i) {
      out << instance.profit(i) << ' ' << instance.weight(i) << ' ' << instance.copies(i) << '\n';
   }
}

LayoutFit layoutFit(std::string_view text) {
   Words words(text);
   std::vector<std::int64_t> values;
   for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
      const std::optional<std::int64_t> value = integerOf(word);
      if (!value) return LayoutFit::Neither;
      values.push_back(*value);
   }
   if (values.size() < 2 || values[0] < 0) return LayoutFit::Neither;
   const auto n = static_cast<std::uint64_t>(values[0]);
   const std::uint64_t count = values.size() - 2;
   if (n == 0) return count == 0 ? LayoutFit::Both : LayoutFit::Neither;
   if (count == 2 * n) return LayoutFit::ZeroOne;
   if (count != 3 * n) return LayoutFit::Neither;
   for (std::size_t i = values.size() - n; i < values.size(); ++i) {
      if (values[i] != 0 && values[i] != 1) return LayoutFit::Bounded;
   }
   return LayoutFit::Both;
}

}  // namespace knapsack::bounded
