// SPDX-License-Identifier: MIT
// Instance files: opening one once (a regular file, standard input, a FIFO), telling its layout
// (plain, pairs, Pisinger's CSV of many instances, the indexed layout of Jooken, Leyman and De
// Causmaecker's set), and reading every instance it holds.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Knapsack/Instance.hpp"
#include "Knapsack/InstanceIo.hpp"

namespace knapsack {

// How an instance file is laid out; Auto tells the layouts apart by the first lines. kplib's
// .kp files (n, the capacity, then a profit and a weight per line) are pairs. Indexed: n, then
// n lines "i p w" numbered from 0 or 1, then the capacity. Mkp: the OR-Library layout of the
// multidimensional knapsack (Knapsack/Multidimensional/MkpFiles.hpp), which holds no 0/1
// instance: resolveFormat() never chooses it and readInstances() refuses it. Bounded: n and the
// capacity, then n lines "profit weight copies" (Knapsack/Bounded/BoundedFiles.hpp), likewise
// no 0/1 instance. MultipleChoice: the number of classes and the capacity, then each class's
// number of items and its lines "profit weight" (Knapsack/MultipleChoice/). Multiple: n and the
// number of knapsacks m, the m capacities, then n lines "profit weight" (Knapsack/Multiple/).
// Each model's own layouts hold no 0/1 instance (isZeroOneLayout()).
enum class Format { Auto, Plain, Pairs, Csv, Indexed, Mkp, Bounded, MultipleChoice, Multiple };

// Whether `format` is one of the 0/1 layouts (plain, pairs, CSV, indexed), which
// readInstances() reads; Auto is not.
bool isZeroOneLayout(Format format);

// One instance as read, with where it came from.
struct LoadedInstance {
   std::string file;  // the file as given ("-": standard input)
   std::string name;  // the file, or for a CSV instance its own name
   Format format = Format::Plain;
   Instance instance;
   std::optional<std::int64_t> fileOptimum;  // a CSV instance's z, when its x has that value
};

// An opened instance file: the name it was given, and either the path of a regular file (which
// may be read again) or a stream (standard input, a FIFO, a pipe: read once, as far as an
// instance needs, its first bytes already in `prefix`), or a whole text.
struct Source {
   std::string file;
   std::optional<std::string> text;
   std::shared_ptr<std::istream> stream;  // what follows `prefix` of a stream source
   std::string prefix;                    // the first bytes, to tell the layout by
};

// The whole text of a stream source (its prefix and the rest, up to 4 GiB) or of a given text;
// throws FormatError when it cannot be read or is larger.
std::string wholeText(const Source& source);

// Opens `file` ("-" is standard input). Of a stream, the first bytes are read to tell the
// layout by, unless `tellLayout` is false (the layout is given): three lines that are not
// blank, or its end, must then have arrived. Throws FormatError with the fault.
Source openSource(const std::string& file, bool tellLayout = true);

// The layout of `source` for `requested` (Auto tells it by the text). When the lines do not
// settle it, `note` says which was chosen and why (also of lines that show the indexed layout
// but number their first item otherwise than 0 or 1).
Format resolveFormat(const Source& source, Format requested, std::string& note);

// Every instance of `source` in `format` (Plain, Pairs, Csv or Indexed). A plain or pairs file
// holds one instance: words after its 2 + 2n integers are refused (Rest::Refused), but for a
// 0/1 vector of its items. Throws FormatError (or
// InvalidInstance) with the fault; adds to `notes` what the reader noticed (a CSV
// instance whose x disagrees with its z). With `skipped`, a CSV instance that cannot be used is
// left out, its fault added there, and the others are read; the file is refused only when none
// can be. Without it, the first such instance refuses the file.
std::vector<LoadedInstance> readInstances(const Source& source, Format format,
                                          std::vector<std::string>& notes,
                                          std::vector<std::string>* skipped = nullptr);

// "auto", "plain", "pairs", "csv", "indexed", "mkp" or "bounded".
std::string formatName(Format format);
// The format of one of those names, if it is one.
std::optional<Format> formatFromName(const std::string& name);
// The names, in the order above.
std::vector<std::string> formatNames();

}  // namespace knapsack
