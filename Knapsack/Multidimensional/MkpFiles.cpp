// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpFiles.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "Knapsack/InstanceIo.hpp"

namespace knapsack::mkp {

namespace {

// Turns the text of an OR-Library file into instances, and judges from a file's first lines
// whether that is worth trying. The text is split into words and parsed whole into one list of
// integers, so line breaks carry no meaning there. Each permitted layout is then tried on that
// list, and one is accepted only when it uses up every number. A layout that does not match gives
// back a reason instead of throwing, so the next can be tried and the final FormatError can quote
// them.
std::vector<std::string> wordsOf(const std::string& text) {
   std::vector<std::string> words;
   std::istringstream in(text);
   for (std::string word; in >> word;) words.push_back(word);
   return words;
}

// Gives no value unless the whole word is one integer in 64-bit range: "12x" and "1.5" stop before
// the end of the word, and an overflow shows only in errno, which is why it is cleared first.
std::optional<std::int64_t> integerOf(const std::string& word) {
   errno = 0;
   char* end = nullptr;
   const long long value = std::strtoll(word.c_str(), &end, 10);
   if (errno != 0 || end == word.c_str() || *end != '\0') return std::nullopt;
   return static_cast<std::int64_t>(value);
}

std::vector<std::int64_t> integersOf(const std::string& text) {
   std::vector<std::int64_t> numbers;
   for (const std::string& word : wordsOf(text)) {
      const std::optional<std::int64_t> value = integerOf(word);
      if (!value) {
         // The position counts from 1 over the whole text, not within its line.
         throw FormatError("\"" + word + "\" (number " + std::to_string(numbers.size() + 1) +
                           ") is not an integer");
      }
      numbers.push_back(*value);
   }
   return numbers;
}

// The problems of `numbers` from `at` on, `count` of them (or one without a count), if they
// use every number exactly; else none, with `why` said.
std::optional<std::vector<LoadedMkp>> problemsOf(const std::vector<std::int64_t>& numbers,
                                                 bool withCount, const std::string& name,
                                                 std::string& why) {
   std::size_t at = 0;
   const auto left = [&] { return numbers.size() - at; };
   std::int64_t count = 1;
   if (withCount) {
      if (numbers.empty() || numbers[0] < 1) {
         why = "the number of problems must come first and be at least 1";
         return std::nullopt;
      }
      count = numbers[at++];
   }
   std::vector<LoadedMkp> problems;
   // Nothing is reserved for `count`, so an overstated one merely fails at the first header that
   // is missing.
   for (std::int64_t k = 0; k < count; ++k) {
      const std::string where = count > 1 ? "problem " + std::to_string(k + 1) + ": " : "";
      if (left() < 3) {
         why = where + "\"n m z\" is missing";
         return std::nullopt;
      }
      const std::int64_t n = numbers[at], m = numbers[at + 1], z = numbers[at + 2];
      at += 3;
      if (n < 1 || m < 1) {
         why = where + "n and m must be at least 1 (read " + std::to_string(n) + " and " +
               std::to_string(m) + ")";
         return std::nullopt;
      }
      // n profits, m rows of n weights, m capacities; checked before anything is taken.
      const std::uint64_t un = static_cast<std::uint64_t>(n), um = static_cast<std::uint64_t>(m);
      // n and m are each held against what is left before they are multiplied, so a huge header is
      // refused before the product is formed. For n = 2 and m = 1 the need is 2 * (1 + 1) + 1 = 5
      // numbers: 2 profits, 2 weights, 1 capacity.
      if (un > left() || um > left() || un * (um + 1) + um > left()) {
         why = where + std::to_string(n) + " items in " + std::to_string(m) + " constraints need " +
               "more numbers than the file holds";
         return std::nullopt;
      }
      std::vector<Profit> profits(numbers.begin() + at, numbers.begin() + at + n);
      at += un;
      std::vector<std::vector<Weight>> weights(um);
      for (auto& row : weights) {
         row.assign(numbers.begin() + at, numbers.begin() + at + n);
         at += un;
      }
      std::vector<Weight> capacities(numbers.begin() + at, numbers.begin() + at + m);
      at += um;
      LoadedMkp loaded;
      loaded.name = count > 1 ? name + " #" + std::to_string(k + 1) : name;
      // An InvalidInstance thrown here is not turned into `why`: it passes straight through to the
      // caller of readOrLibrary().
      loaded.instance = MkpInstance(std::move(profits), weights, std::move(capacities));
      // A negative z also counts as unknown.
      if (z > 0) loaded.bestKnown = z;
      problems.push_back(std::move(loaded));
   }
   // Leftover numbers refuse the layout, which is how Auto tells the two apart. "1 2 1 0 5 6 3 4
   // 7" read with a count is one problem of n = 2, m = 1 and ends exactly; read without, n = 1 and
   // m = 2 take 5 of the 6 numbers after the header, and one remains.
   if (left() != 0) {
      why = std::to_string(left()) + " numbers follow the last problem";
      return std::nullopt;
   }
   return problems;
}

}  // namespace

std::vector<LoadedMkp> readOrLibrary(const std::string& text, const std::string& name,
                                     OrLibraryLayout layout) {
   const std::vector<std::int64_t> numbers = integersOf(text);
   std::string withCountWhy, singleWhy;
   if (layout != OrLibraryLayout::Single) {
      // The layout with a count goes first, so it wins under Auto if a text satisfies both.
      if (auto problems = problemsOf(numbers, true, name, withCountWhy)) return *problems;
   }
   if (layout != OrLibraryLayout::WithCount) {
      if (auto problems = problemsOf(numbers, false, name, singleWhy)) return *problems;
   }
   if (layout == OrLibraryLayout::WithCount) throw FormatError(withCountWhy);
   if (layout == OrLibraryLayout::Single) throw FormatError(singleWhy);
   throw FormatError("not a multidimensional knapsack file: with the number of problems first, " +
                     withCountWhy + "; with one problem, " + singleWhy);
}

bool looksLikeOrLibrary(const std::string& prefix) {
   std::istringstream in(prefix);
   std::vector<std::vector<std::string>> lines;
   // Keeps the first two lines that hold any word; blank ones are skipped and do not count.
   for (std::string line; lines.size() < 2 && std::getline(in, line);) {
      std::vector<std::string> words = wordsOf(line);
      if (!words.empty()) lines.push_back(std::move(words));
   }
   const auto positive = [](const std::string& word, std::int64_t least) {
      const std::optional<std::int64_t> value = integerOf(word);
      return value && *value >= least;
   };
   if (!lines.empty() && lines[0].size() == 3) {
      return positive(lines[0][0], 1) && positive(lines[0][1], 1) && positive(lines[0][2], 0);
   }
   // Asking for at least 2 in both places keeps the indexed 0/1 layout out: "3" followed by "1 10
   // 4" fails, since its first item index is 1.
   return lines.size() == 2 && lines[0].size() == 1 && positive(lines[0][0], 1) &&
          lines[1].size() == 3 && positive(lines[1][0], 2) && positive(lines[1][1], 2) &&
          positive(lines[1][2], 0);
}

}  // namespace knapsack::mkp
