// SPDX-License-Identifier: MIT
// Opening instance files once, telling their layout, and reading plain, pairs and CSV files.
#include "Knapsack/InstanceFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <utility>

#include "Kestrel/Lexmill/Escape.hpp"
#include "Kestrel/Lexmill/Scanner.hpp"

namespace knapsack {

namespace {

using InstanceError = FormatError;

constexpr std::size_t kPrefixBytes = 65536;
// The most read from a pipe or FIFO that must be read whole (a CSV, the program method).
constexpr std::size_t kStreamBytes = std::size_t{4} << 30;

std::vector<std::string> tokensOf(const std::string& line) {
   std::vector<std::string> tokens;
   std::istringstream in(line);
   for (std::string token; in >> token;) tokens.push_back(token);
   return tokens;
}

// The lines of `text` without their line ends; a last line cut by the end of a prefix is kept
// and marked by `lastCut`.
std::vector<std::string> linesOf(const std::string& text, bool& lastCut) {
   std::vector<std::string> lines;
   std::size_t start = 0;
   lastCut = false;
   while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string::npos) {
         lines.push_back(text.substr(start));
         lastCut = true;
         break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
   }
   for (std::string& line : lines) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
   }
   return lines;
}

bool isBlank(const std::string& line) { return tokensOf(line).empty(); }

// A line of dashes, the end of a CSV instance.
bool isDashes(const std::string& line) {
   return line.find('-') != std::string::npos &&
          line.find_first_not_of("- \t") == std::string::npos;
}

std::int64_t wholeNumber(const std::string& text, const std::string& what, std::size_t line) {
   errno = 0;
   char* end = nullptr;
   const long long value = std::strtoll(text.c_str(), &end, 10);
   if (text.empty() || *end != '\0' || errno == ERANGE) {
      throw InstanceError("line " + std::to_string(line) + ": " + what +
                          " is not a whole number in 64 bits: " + quotedWord(text));
   }
   return value;
}

// Pisinger's CSV: per instance its name; "n N", "c C", "z Z" and "time T", each once; N lines
// "i,p,w,x" numbered from 1; a line of dashes. A byte order mark before the first name is not
// part of it.
std::vector<LoadedInstance> readCsv(const Source& source, std::vector<std::string>& notes,
                                    std::vector<std::string>* skipped) {
   bool cut = false;
   std::vector<std::string> lines = linesOf(*source.text, cut);
   const std::string byteOrderMark = "\xEF\xBB\xBF";
   if (!lines.empty() && lines[0].compare(0, byteOrderMark.size(), byteOrderMark) == 0) {
      lines[0].erase(0, byteOrderMark.size());
   }
   std::vector<LoadedInstance> instances;
   std::size_t k = 0;
   const auto failAt = [](std::size_t line, const std::string& why) {
      throw InstanceError("line " + std::to_string(line) + ": " + why);
   };
   const auto fail = [&](const std::string& why) { failAt(k + 1, why); };
   std::optional<InstanceError> firstFault;
   // Leaves out the instance at hand: on to the line after the next dashes, where the next one
   // begins.
   const auto skip = [&](const std::string& why) {
      skipped->push_back(why);
      if (!firstFault) firstFault.emplace(why);
      while (k < lines.size() && !isDashes(lines[k])) ++k;
      if (k < lines.size()) ++k;
   };
   while (true) {
      while (k < lines.size() && isBlank(lines[k])) ++k;
      if (k == lines.size()) break;
      try {
         LoadedInstance loaded;
         loaded.file = source.file;
         loaded.format = Format::Csv;
         loaded.name = tokensOf(lines[k]).front();
         // The name as messages show it: a byte that is no text is escaped.
         const std::string shown = lexmill::escaped(loaded.name);
         ++k;
         std::optional<std::int64_t> n, c, z;
         std::size_t nLine = 0;
         // The header lines, up to the first item (or the dashes, when there is none).
         while (k < lines.size() && lines[k].find(',') == std::string::npos &&
                !isDashes(lines[k])) {
            const std::vector<std::string> fields = tokensOf(lines[k]);
            if (fields.size() != 2)
               fail("expected \"n N\", \"c C\", \"z Z\" or \"time T\" of " + shown);
            std::optional<std::int64_t>* field = fields[0] == "n"   ? &n
                                                 : fields[0] == "c" ? &c
                                                 : fields[0] == "z" ? &z
                                                                    : nullptr;
            if (field) {
               if (*field) fail("a second " + fields[0] + " line of " + shown);
               *field = wholeNumber(fields[1], fields[0], k + 1);
               if (field == &n) nLine = k + 1;
            } else if (fields[0] != "time") {
               fail("unknown field " + quotedWord(fields[0]) + " of " + shown);
            }
            ++k;
         }
         if (!n || !c || !z) fail("the instance " + shown + " lacks its n, c or z line");
         if (*n < 0) failAt(nLine, "n is negative");
         std::vector<std::int64_t> profits, weights;
         std::vector<bool> x;
         for (std::int64_t i = 0; i < *n; ++i, ++k) {
            if (k == lines.size()) fail("the file ends inside the items of " + shown);
            std::vector<std::string> fields;
            std::istringstream in(lines[k]);
            for (std::string field; std::getline(in, field, ',');)
               fields.push_back(tokensOf(field).empty() ? "" : tokensOf(field).front());
            if (fields.size() != 4) fail("expected an item \"i,p,w,x\" of " + shown);
            if (wholeNumber(fields[0], "an item's number", k + 1) != i + 1) {
               fail("item " + std::to_string(i + 1) + " of " + shown + " is numbered " +
                    lexmill::escaped(fields[0]));
            }
            profits.push_back(wholeNumber(fields[1], "a profit", k + 1));
            weights.push_back(wholeNumber(fields[2], "a weight", k + 1));
            const std::int64_t taken = wholeNumber(fields[3], "x", k + 1);
            if (taken != 0 && taken != 1) fail("x must be 0 or 1");
            x.push_back(taken == 1);
         }
         while (k < lines.size() && isBlank(lines[k])) ++k;
         if (k == lines.size() || !isDashes(lines[k])) {
            fail("expected the line of dashes that ends " + shown);
         }
         ++k;
         loaded.instance = Instance(std::move(profits), std::move(weights), *c);
         const Totals totals = totalsOf(loaded.instance, x);
         if (totals.profit == *z && totals.weight <= *c) {
            loaded.fileOptimum = *z;
         } else {
            notes.push_back(shown + ": its x has profit " + std::to_string(totals.profit) +
                            " and weight " + std::to_string(totals.weight) +
                            ", not z = " + std::to_string(*z) +
                            " within c = " + std::to_string(*c) + "; its z is not used");
         }
         instances.push_back(std::move(loaded));
      } catch (const InstanceError& fault) {
         if (!skipped) throw;
         skip(fault.what());
      } catch (const InvalidInstance& fault) {
         if (!skipped) throw;
         skip(fault.what());
      }
   }
   if (instances.empty()) {
      if (firstFault) {
         skipped->clear();
         throw *firstFault;
      }
      throw InstanceError("the file holds no instance");
   }
   return instances;
}

// A stream over a file descriptor whose reads return what has arrived (one read(2) each), so
// that a pipe is read as far as its writer has written, never waiting for a full buffer. A
// read cut by a signal (Ctrl-C) ends the input; the caller sees the interruption.
class DescriptorBuffer : public std::streambuf {
public:
   DescriptorBuffer(int fd, bool owned) : fd(fd), owned(owned), buffer(65536) {}
   ~DescriptorBuffer() override {
      if (owned) ::close(fd);
   }
   bool failed = false;

protected:
   int_type underflow() override {
      if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got <= 0) {
         failed = got < 0;
         return traits_type::eof();
      }
      setg(buffer.data(), buffer.data(), buffer.data() + got);
      return traits_type::to_int_type(*gptr());
   }

private:
   int fd;
   bool owned;
   std::vector<char> buffer;
};

class DescriptorStream : public std::istream {
public:
   DescriptorStream(int fd, bool owned) : std::istream(nullptr), buffer(fd, owned) {
      rdbuf(&buffer);
   }
   bool failed() const { return buffer.failed; }

private:
   DescriptorBuffer buffer;
};

// Whether a read of a stream source's descriptor failed (not its end: an error, or Ctrl-C).
bool streamFailed(const Source& source) {
   return static_cast<const DescriptorStream&>(*source.stream).failed();
}

// How many lines of `text` end in it and hold more than separators.
std::size_t fullLines(const std::string& text) {
   std::size_t lines = 0, start = 0;
   for (std::size_t end = text.find('\n'); end != std::string::npos;
        start = end + 1, end = text.find('\n', start)) {
      if (text.find_first_not_of(" \t\r", start) < end) ++lines;
   }
   return lines;
}

// The indexed layout: n, then n lines "i p w" numbered from 0 or 1 in order, then the
// capacity; nothing after it.
Instance readIndexed(const std::string& text) {
   bool cut = false;
   const std::vector<std::string> lines = linesOf(text, cut);
   std::size_t k = 0;
   const auto nextLine = [&]() -> std::vector<std::string> {
      while (k < lines.size() && isBlank(lines[k])) ++k;
      if (k == lines.size()) return {};
      return tokensOf(lines[k++]);
   };
   const std::vector<std::string> count = nextLine();
   if (count.size() != 1) throw InstanceError("line " + std::to_string(k) + ": n alone is needed");
   const std::int64_t n = wholeNumber(count[0], "n", k);
   if (n < 0) throw InstanceError("line " + std::to_string(k) + ": n is negative");
   // Each item takes a line: a count beyond the lines there are is refused before any memory.
   if (static_cast<std::uint64_t>(n) > lines.size()) {
      throw InstanceError("n is " + std::to_string(n) + " but the file has " +
                          std::to_string(lines.size()) + " lines");
   }
   std::vector<std::int64_t> profits, weights;
   std::int64_t first = 0;
   for (std::int64_t i = 0; i < n; ++i) {
      const std::vector<std::string> item = nextLine();
      if (item.empty()) {
         throw InstanceError("the file ends after " + std::to_string(i) + " of its " +
                             std::to_string(n) + " items");
      }
      if (item.size() != 3) {
         throw InstanceError("line " + std::to_string(k) + ": \"i p w\" is needed");
      }
      const std::int64_t index = wholeNumber(item[0], "the index", k);
      if (i == 0 && (index == 0 || index == 1)) first = index;
      if (index != first + i) {
         throw InstanceError("line " + std::to_string(k) + ": item " + std::to_string(i + 1) +
                             " is numbered " + item[0]);
      }
      profits.push_back(wholeNumber(item[1], "the profit", k));
      weights.push_back(wholeNumber(item[2], "the weight", k));
   }
   const std::vector<std::string> capacity = nextLine();
   if (capacity.size() != 1) {
      throw InstanceError(capacity.empty()
                              ? "the file ends before the capacity"
                              : "line " + std::to_string(k) + ": the capacity alone is needed");
   }
   const std::int64_t c = wholeNumber(capacity[0], "the capacity", k);
   if (!nextLine().empty()) {
      throw InstanceError("line " + std::to_string(k) + ": more follows the capacity");
   }
   return Instance(std::move(profits), std::move(weights), c);
}

// Whether `text` holds the 2 + 2n integers of a whole plain or pairs instance.
bool holdsAnInstance(const std::string& text) {
   const std::vector<std::string> tokens = tokensOf(text);
   if (tokens.empty()) return false;
   const std::optional<int> n = lexmill::Scanner::parseInt(tokens[0]);
   return n && *n >= 0 && tokens.size() >= 2 + 2 * static_cast<std::size_t>(*n);
}

// Enough of a stream's first bytes to tell its layout: three lines that are not blank (a CSV
// name and its n; or n and Q, on one line or two, and a line of items), a whole instance (on
// one line or two, from a writer that stays open), 64 KiB, a NUL byte or its end, whichever
// comes first.
std::string readPrefix(std::istream& in) {
   std::string prefix;
   std::streambuf* buffer = in.rdbuf();
   while (prefix.size() < kPrefixBytes && fullLines(prefix) < 3 && !holdsAnInstance(prefix) &&
          prefix.find('\0') == std::string::npos) {
      if (buffer->sgetc() == std::char_traits<char>::eof()) break;
      const std::streamsize room = static_cast<std::streamsize>(kPrefixBytes - prefix.size());
      const std::streamsize there = std::max<std::streamsize>(1, buffer->in_avail());
      const std::size_t old = prefix.size();
      prefix.resize(old + static_cast<std::size_t>(std::min(room, there)));
      prefix.resize(old + static_cast<std::size_t>(
                              buffer->sgetn(prefix.data() + old, std::min(room, there))));
   }
   return prefix;
}

constexpr Format allFormats[] = {Format::Auto,    Format::Plain,          Format::Pairs,
                                 Format::Csv,     Format::Indexed,        Format::Mkp,
                                 Format::Bounded, Format::MultipleChoice, Format::Multiple};

bool endsWith(const std::string& text, const std::string& end) {
   return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The layout the first lines show, with a note when they leave a doubt; Auto when they show
// none (too short, or not numbers: the reader then says what is wrong).
Format layoutOf(const std::string& prefix, std::string& note) {
   bool cut = false;
   std::vector<std::string> lines = linesOf(prefix, cut);
   std::size_t k = 0;
   while (k < lines.size() && isBlank(lines[k])) ++k;
   // Pisinger's CSV: a name, then "n N".
   if (k + 1 < lines.size()) {
      const std::vector<std::string> second = tokensOf(lines[k + 1]);
      const std::vector<std::string> first = tokensOf(lines[k]);
      if (first.size() == 1 && second.size() == 2 && second[0] == "n" &&
          !lexmill::Scanner::parseInt(first[0])) {
         return Format::Csv;
      }
   }
   // The indexed layout: n alone, then "i p w" on a line that came whole, i 0 or 1; another
   // first number is said (a multidimensional file with its count begins so too).
   if (k < lines.size() && tokensOf(lines[k]).size() == 1) {
      std::size_t next = k + 1;
      while (next < lines.size() && isBlank(lines[next])) ++next;
      if (next < lines.size() && tokensOf(lines[next]).size() == 3 &&
          !(cut && next + 1 == lines.size())) {
         const std::string first = tokensOf(lines[next])[0];
         const std::optional<int> index = lexmill::Scanner::parseInt(first);
         if (!index || (*index != 0 && *index != 1)) {
            note = "its first lines show the indexed layout, but its first item is numbered " +
                   lexmill::escaped(first, lexmill::Keep::Ascii) + ", not 0 or 1";
         }
         return Format::Indexed;
      }
   }
   // n and Q, on one line or two; then the first line of items tells the layout.
   std::vector<std::string> header;
   for (; k < lines.size() && header.size() < 2; ++k) {
      for (const std::string& token : tokensOf(lines[k])) header.push_back(token);
   }
   const std::optional<int> n =
       header.empty() ? std::nullopt : lexmill::Scanner::parseInt(header[0]);
   if (header.size() != 2 || !n) {
      if (header.size() > 2) note = "n, Q and the items share a line; read as plain";
      return Format::Auto;
   }
   while (k < lines.size() && isBlank(lines[k])) ++k;
   if (k == lines.size()) return Format::Auto;
   const std::vector<std::string> items = tokensOf(lines[k]);
   const std::size_t count = items.size();
   const bool lineCut = cut && k + 1 == lines.size();
   if (*n != 2 && count == 2 && !lineCut) return Format::Pairs;
   if (*n != 2 && (count == static_cast<std::size_t>(*n) || (lineCut && count > 2))) {
      return Format::Plain;
   }
   const std::vector<std::string> next =
       k + 1 < lines.size() ? tokensOf(lines[k + 1]) : std::vector<std::string>{};
   if (*n == 2 && count == 2 && next.size() == 2) {
      const auto shown = [](const std::string& token) {
         return lexmill::escaped(token, lexmill::Keep::Ascii);
      };
      note = "two items, on lines of two integers, read as plain: profits " + shown(items[0]) +
             " " + shown(items[1]) + ", weights " + shown(next[0]) + " " + shown(next[1]) +
             "; as pairs they would be profits " + shown(items[0]) + " " + shown(next[0]) +
             ", weights " + shown(items[1]) + " " + shown(next[1]);
   } else {
      note = "the first line of items holds " + std::to_string(count) + " integer" +
             (count == 1 ? "" : "s") + ", which shows neither layout; read as plain";
   }
   return Format::Plain;
}

}  // namespace

std::string formatName(Format format) {
   switch (format) {
      case Format::Auto:
         return "auto";
      case Format::Plain:
         return "plain";
      case Format::Pairs:
         return "pairs";
      case Format::Csv:
         return "csv";
      case Format::Indexed:
         return "indexed";
      case Format::Mkp:
         return "mkp";
      case Format::Bounded:
         return "bounded";
      case Format::MultipleChoice:
         return "multiple-choice";
      case Format::Multiple:
         return "multiple";
   }
   return "";
}

bool isZeroOneLayout(Format format) {
   return format == Format::Plain || format == Format::Pairs || format == Format::Csv ||
          format == Format::Indexed;
}

std::vector<std::string> formatNames() {
   std::vector<std::string> names;
   for (Format format : allFormats) {
      names.push_back(formatName(format));
   }
   return names;
}

std::optional<Format> formatFromName(const std::string& name) {
   for (Format format : allFormats) {
      if (formatName(format) == name) return format;
   }
   return std::nullopt;
}

std::string wholeText(const Source& source) {
   if (source.text) return *source.text;
   std::string text = source.prefix;
   std::streambuf* buffer = source.stream->rdbuf();
   std::vector<char> chunk(1 << 20);
   while (true) {
      const std::streamsize got =
          buffer->sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      if (got <= 0) break;
      if (text.size() + static_cast<std::size_t>(got) > kStreamBytes) {
         throw InstanceError("more than " + std::to_string(kStreamBytes >> 30) +
                             " GiB arrive: an instance that large must come from a regular file");
      }
      text.append(chunk.data(), static_cast<std::size_t>(got));
      // A read cut by Ctrl-C (or an error) ends the chunk early: reading on would block on a
      // writer that stays open and lose the interruption.
      if (streamFailed(source)) break;
   }
   if (streamFailed(source)) throw InstanceError("the file could not be read");
   return text;
}

Source openSource(const std::string& file, bool tellLayout) {
   Source source;
   source.file = file;
   int fd = 0;  // standard input for "-"
   if (file != "-") {
      std::filesystem::file_status status;
      if (const auto fault = lexmill::unreadablePath(file, status)) throw InstanceError(*fault);
      if (std::filesystem::is_regular_file(status)) {
         std::ifstream in(file, std::ios::binary);
         if (!in) throw InstanceError("cannot be opened for reading");
         // Read again from the start when it is solved: only the prefix is kept.
         std::string prefix(kPrefixBytes, '\0');
         in.read(prefix.data(), static_cast<std::streamsize>(prefix.size()));
         prefix.resize(static_cast<std::size_t>(in.gcount()));
         source.prefix = std::move(prefix);
         return source;
      }
      // A FIFO, a pipe, a device: opened once, read as its bytes come.
      fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw InstanceError("cannot be opened for reading");
   }
   auto stream = std::make_shared<DescriptorStream>(fd, file != "-");
   if (tellLayout) source.prefix = readPrefix(*stream);
   if (stream->failed()) {
      throw InstanceError(file == "-" ? "standard input could not be read"
                                      : "the file could not be read");
   }
   source.stream = std::move(stream);
   return source;
}

Format resolveFormat(const Source& source, Format requested, std::string& note) {
   std::string doubt;
   const Format shown = layoutOf(source.prefix, doubt);
   if (requested != Format::Auto) {
      // A layout asked for that the lines plainly contradict solves another instance.
      if (doubt.empty() && shown != Format::Auto && shown != requested) {
         note = "read as " + formatName(requested) + " as asked, but its lines show the " +
                formatName(shown) + " layout";
      }
      return requested;
   }
   // kplib's files: n, the capacity, a blank line, then a profit and a weight a line.
   if (endsWith(source.file, ".kp") && shown != Format::Csv) return Format::Pairs;
   note = doubt;
   return shown == Format::Auto ? Format::Plain : shown;
}

std::vector<LoadedInstance> readInstances(const Source& source, Format format,
                                          std::vector<std::string>& notes,
                                          std::vector<std::string>* skipped) {
   if (format != Format::Auto && !isZeroOneLayout(format)) {
      throw FormatError("a file in the " + formatName(format) + " layout holds no 0/1 instance");
   }
   if (format == Format::Csv || format == Format::Indexed) {
      Source whole = source;
      if (!source.text && source.stream) {
         whole.text = wholeText(source);
      } else if (!source.text) {
         std::ifstream in(source.file, std::ios::binary);
         whole.text = std::string(std::istreambuf_iterator<char>(in), {});
         if (in.bad()) throw InstanceError("the file could not be read");
      }
      if (format == Format::Csv) return readCsv(whole, notes, skipped);
      LoadedInstance loaded;
      loaded.file = loaded.name = source.file;
      loaded.format = format;
      loaded.instance = readIndexed(*whole.text);
      std::vector<LoadedInstance> instances;
      instances.push_back(std::move(loaded));
      return instances;
   }
   const Layout layout = format == Format::Pairs ? Layout::Pairs : Layout::Plain;
   // One instance a file: more numbers than it holds are refused, never left unread.
   const Rest rest = Rest::Refused;
   LoadedInstance loaded;
   loaded.file = source.file;
   loaded.name = source.file;
   loaded.format = format;
   try {
      if (source.text) {
         loaded.instance = readInstance(*source.text, layout, rest);
      } else if (source.stream) {
         // As far as the instance goes: a writer that stays open does not hold it up.
         loaded.instance =
             readInstance(*source.stream, layout, std::nullopt, false, source.prefix, rest);
         if (streamFailed(source)) throw InstanceError("the file could not be read");
      } else {
         std::ifstream in(source.file, std::ios::binary);
         if (!in) throw InstanceError("cannot be opened for reading");
         // A file whose blocks cover its size has no holes: its bytes are data.
         struct stat status {};
         std::optional<std::uint64_t> size;
         bool dense = false;
         if (::stat(source.file.c_str(), &status) == 0) {
            size = static_cast<std::uint64_t>(status.st_size);
            dense = static_cast<std::uint64_t>(status.st_blocks) * 512 >= *size;
         }
         loaded.instance = readInstance(in, layout, size, dense, {}, rest);
      }
   } catch (const FormatError& e) {
      throw InstanceError(e.what());
   }
   std::vector<LoadedInstance> instances;
   instances.push_back(std::move(loaded));
   return instances;
}

}  // namespace knapsack
