// SPDX-License-Identifier: MIT
// lexmill: a named input file (File) and a token scanner (Scanner) that cuts a stream into
// separator-delimited tokens and reads integers from them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace lexmill {

// A file opened for reading by name. Owns its stream; moving hands the stream over.
class File {
public:
   std::unique_ptr<std::ifstream> filestream;  // null when opening failed or after a hand-over
   std::string filename;                       // empty when there is no stream

   // Opens `name` for reading. A file that cannot be read, and a directory, leave the File
   // empty, silently. The file is opened once, read-only: a readable file loads even when it is
   // not writable, and the data of a FIFO reaches the stream that reads it (a second open would
   // wait for a writer that has already gone).
   explicit File(std::string name) {
      std::error_code error;
      if (std::filesystem::is_directory(name, error)) return;
      auto stream = std::make_unique<std::ifstream>(name);
      if (stream->is_open()) {
         filename = std::move(name);
         filestream = std::move(stream);
      }
   }

   File(File&& other) noexcept : filestream(std::move(other.filestream)), filename(other.filename) {
      other.filestream = nullptr;
      other.filename.clear();
   }

   File(const File&) = delete;
   File& operator=(const File&) = delete;
   File& operator=(File&&) = delete;

   ~File() { close(); }

   // True exactly when a stream is held (its own state is not consulted).
   bool isOpen() const { return filestream != nullptr; }

   // Closes the held stream, if any, and forgets the name; the stream object stays held.
   void close() {
      if (filestream) filestream->close();
      filename.clear();
   }
};

// Reads tokens separated by any byte of a separator set from a file or from a text.
// A NUL byte ends the input, as does the end of the stream or a read error.
class Scanner {
private:
   std::istream* input = nullptr;        // where tokens come from
   std::unique_ptr<File> inputfile;      // the file taken over, when file-backed
   std::string sep;                      // separator set: any of these bytes
   std::array<bool, 256> isSeparator{};  // sep as a table of bytes: a lookup per byte read
   bool isString = false;                // input is a string stream owned by the scanner

public:
   std::string discarded;  // the separators skipped in front of the most recent token

private:
   std::string contentString;  // the text behind an owned string stream

public:
   // Takes the file over; a file that is not open gives a scanner over an empty text.
   explicit Scanner(File&& file) {
      if (file.isOpen()) {
         isString = false;
         inputfile = std::make_unique<File>(std::move(file));
         input = inputfile->filestream.get();
      } else {
         openText(std::string());
      }
      useDefaultSeparators();
   }

   // A scanner over a text held in memory.
   explicit Scanner(std::string text) {
      openText(std::move(text));
      useDefaultSeparators();
   }

   Scanner(const Scanner&) = delete;
   Scanner& operator=(const Scanner&) = delete;

   ~Scanner() {
      if (inputfile) {
         inputfile.reset();
         input = nullptr;
      } else if (input && isString) {
         delete input;
      }
   }

   // Line feed, carriage return, tab and space.
   void useDefaultSeparators() { useSeparators("\n\r\t "); }

   // Replaces the separator set.
   void useSeparators(std::string s) {
      sep = std::move(s);
      isSeparator.fill(false);
      for (char c : sep) isSeparator[static_cast<unsigned char>(c)] = true;
   }

   // Whether `c` is one of the separator bytes.
   bool inSeparators(char c) const { return isSeparator[static_cast<unsigned char>(c)]; }

   // Whether a further character can be read: not at the end, no stream error, no NUL next.
   // Looks ahead as peek() does, straight on the stream buffer: the scanner reads every byte
   // of the file this way, and the stream's own per-call checks cost more than the read.
   bool hasNextChar() const {
      if (input->eof() || !input->good()) return false;
      int next = 0;
      try {
         next = input->rdbuf()->sgetc();
      } catch (...) {
         input->setstate(std::ios::badbit);  // a read error, as the stream itself records it
         return false;
      }
      if (next == std::char_traits<char>::eof()) {
         input->setstate(std::ios::eofbit);
         return false;
      }
      return next > 0;
   }

   // Reads one character; false at the end of the input or on a NUL byte (`c` unchanged).
   // Consumes as get() does, straight on the stream buffer.
   bool getChar(std::istream& in, char& c) const {
      if (!in.good()) {
         in.setstate(std::ios::failbit);
         return false;
      }
      int value = 0;
      try {
         value = in.rdbuf()->sbumpc();
      } catch (...) {
         in.setstate(std::ios::badbit);
         return false;
      }
      if (value == std::char_traits<char>::eof()) {
         in.setstate(std::ios::eofbit | std::ios::failbit);
         return false;
      }
      if (value <= 0) return false;
      c = static_cast<char>(value);
      return true;
   }

   // The next token; empty when no non-separator character is left.
   std::string next() {
      std::string token;
      scanToken([&token](char c) { token += c; });
      return token;
   }

   // A token read in bounded memory, whatever its length.
   struct BoundedToken {
      std::string head;    // its first bytes, at most headBytes of them
      std::string number;  // a short form that parseInt() reads as the whole token
      static constexpr std::size_t headBytes = 25;
   };

   // The next token, consumed as next() consumes it, but kept in at most about 60 bytes: a
   // 300 MB run of digits must not take 300 MB. In `number`, leading white space is kept as
   // one byte, the zeros right after the sign (or the start) as one zero, and then at most 32
   // bytes; past 32 significant bytes the value is out of the int range, or has already ended
   // at a byte that is not a digit, either way as parseInt() reads the whole token.
   BoundedToken nextBounded() {
      BoundedToken token;
      std::size_t length = 0;
      // A token no longer than the head is its own short form: one append per byte, as next()
      // does (the loader reads every integer this way). A longer one is shortened as it goes.
      enum class Part { Space, Sign, Zeros, Rest } part = Part::Space;
      bool zero = false;
      std::size_t rest = 0;
      const auto shorten = [&](char c) {
         switch (part) {
            case Part::Space:
               if (isClassicSpace(c)) {
                  if (token.number.empty()) token.number += c;
                  return;
               }
               part = Part::Sign;
               [[fallthrough]];
            case Part::Sign:
               part = Part::Zeros;
               if (c == '+' || c == '-') {
                  token.number += c;
                  return;
               }
               [[fallthrough]];
            case Part::Zeros:
               if (c == '0') {
                  if (!zero) token.number += c;
                  zero = true;
                  return;
               }
               part = Part::Rest;
               [[fallthrough]];
            case Part::Rest:
               if (rest < 32) {
                  token.number += c;
                  ++rest;
               }
         }
      };
      scanToken([&](char c) {
         if (length < BoundedToken::headBytes) {
            token.head += c;
         } else {
            if (length == BoundedToken::headBytes) {
               for (char kept : token.head) shorten(kept);
            }
            shorten(c);
         }
         ++length;
      });
      if (length <= BoundedToken::headBytes) token.number = token.head;
      return token;
   }

   // The next token read as an int; empty when it is not one. The token is consumed either way.
   std::optional<int> nextInt() { return parseInt(nextBounded().number); }

   // Reads an int from the start of `token` exactly as formatted stream extraction does in the
   // classic locale: leading white space, an optional sign, then decimal digits up to the first
   // other character; a value outside the int range gives nothing. Written out by hand because
   // building a string stream per token dominated the cost of loading a large instance.
   static std::optional<int> parseInt(const std::string& token) {
      std::size_t i = 0;
      while (i < token.size() && isClassicSpace(token[i])) ++i;
      bool negative = false;
      if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
         negative = token[i] == '-';
         ++i;
      }
      if (i == token.size() || !isDigit(token[i])) return std::nullopt;
      constexpr std::int64_t limit = std::int64_t{1} << 31;  // magnitude of INT_MIN
      std::int64_t magnitude = 0;
      for (; i < token.size() && isDigit(token[i]); ++i) {
         magnitude = magnitude * 10 + (token[i] - '0');
         if (magnitude > limit) return std::nullopt;
      }
      if (!negative && magnitude == limit) return std::nullopt;
      return static_cast<int>(negative ? -magnitude : magnitude);
   }

   // Bytes left in the input from the current position, when the stream can tell.
   std::optional<std::uint64_t> remainingBytes() const {
      if (input->eof()) return 0;
      const std::streampos here = input->tellg();
      if (here == std::streampos(-1)) return std::nullopt;
      input->seekg(0, std::ios::end);
      const std::streampos end = input->tellg();
      input->seekg(here);
      if (end == std::streampos(-1) || end < here) return std::nullopt;
      return static_cast<std::uint64_t>(end - here);
   }

   // Whether reading stopped on a stream error rather than at the end of the input.
   bool inputError() const { return input->bad(); }

private:
   // Skips the separators in front of the next token (keeping them in `discarded`) and hands
   // each byte of the token to `take`; the separator after it stays in the input.
   template <class Take>
   void scanToken(Take&& take) {
      discarded.clear();
      char c = 0;
      while (hasNextChar()) {
         if (!getChar(*input, c)) break;
         if (inSeparators(c)) {
            discarded += c;
         } else {
            take(c);
            break;
         }
      }
      while (hasNextChar()) {
         if (!getChar(*input, c)) break;
         if (inSeparators(c)) {
            input->putback(c);
            break;
         }
         take(c);
      }
   }

   void openText(std::string text) {
      isString = true;
      contentString = std::move(text);
      input = new std::istringstream(contentString);
   }

   static bool isDigit(char c) { return c >= '0' && c <= '9'; }
   static bool isClassicSpace(char c) {
      return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
   }
};

}  // namespace lexmill
