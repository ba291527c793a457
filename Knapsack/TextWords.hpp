// SPDX-License-Identifier: MIT
// TextWords, the words of a text held whole with the line each is on, and integerOf(), a word as
// a 64-bit integer: what the readers of the models' own layouts share (bounded,
// multiple-choice, multiple).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace knapsack {

// The bytes that part words: space, tab, newline, carriage return, vertical tab, form feed.
inline bool isWordSpace(char c) {
   return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `word` as a 64-bit integer: digits after at most one sign; none for anything else (a second
// sign, "+-", a letter, a NUL byte) or a value past the 64-bit range.
inline std::optional<std::int64_t> integerOf(std::string_view word) {
   const bool plus = !word.empty() && word[0] == '+';
   if (plus) word.remove_prefix(1);
   if (word.empty() || word[0] == '+' || (plus && word[0] == '-')) return std::nullopt;
   std::int64_t value = 0;
   const char* end = word.data() + word.size();
   const auto [stop, error] = std::from_chars(word.data(), end, value);
   if (error != std::errc() || stop != end) return std::nullopt;
   return value;
}

class TextWords {
public:
   explicit TextWords(std::string_view text) : text(text) {}

   // The next word, empty at the end.
   std::string_view next() {
      while (at < text.size() && isWordSpace(text[at])) {
         if (text[at] == '\n') ++line_;
         ++at;
      }
      const std::size_t from = at;
      while (at < text.size() && !isWordSpace(text[at])) ++at;
      return text.substr(from, at - from);
   }
   // The line of the last word, from 1 (at the end, the text's last line).
   std::size_t line() const { return line_; }
   // Bytes not read yet.
   std::size_t left() const { return text.size() - at; }

private:
   std::string_view text;
   std::size_t at = 0;
   std::size_t line_ = 1;
};

}  // namespace knapsack
