// SPDX-License-Identifier: MIT
// What both methods of kp-solve share: the layout chosen with its note, number and field
// formatting, the summary line, and the Ctrl-C flag.
#pragma once

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "Knapsack/InstanceFiles.hpp"
#include "Knapsack/Multidimensional/MkpFiles.hpp"
#include "Knapsack/Results.hpp"

namespace kpsolve {

// resolveFormat() of the library, with its note, if any, on standard error; in the auto layout,
// a file whose first lines look like the multidimensional knapsack's and whose numbers make up
// that layout exactly is Mkp. A stream read whole for that keeps its text in `source`, and the
// problems read on the way go to `read` (may be null), so that the file is not read twice.
knapsack::Format resolveFormatAndSay(knapsack::Source& source, knapsack::Format requested,
                                     std::vector<knapsack::mkp::LoadedMkp>* read = nullptr);

// The text of `source`: the whole of a stream or of a regular file (up to 4 GiB).
std::string textOf(const knapsack::Source& source);

// Set by SIGINT; runs poll it.
extern std::atomic<bool> interrupted;

// `x` with no decimals.
std::string whole(double x);
// `x` with `decimals` decimals.
std::string fixed(double x, int decimals);
// A percentage to two decimals, or below 0.01 to two significant digits.
std::string percent(double x);
// A number to `decimals` decimals rounded up, for bounds: never below x.
std::string fixedUp(double x, int decimals);
// `s` as a CSV field, quoted when it must be.
std::string csvField(const std::string& s);
// Opens the trace file `path` (when not empty) and writes its header line; false, after a
// message on standard error, when it cannot be written.
bool openTrace(std::ofstream& trace, const std::string& path, const std::string& header);
// Closes an open trace; false, after a message, when not all of it could be written.
bool closeTrace(std::ofstream& trace, const std::string& path);

// "summary of R runs: best B, median M, mean X, worst W", the line both methods print.
std::string summaryLine(const knapsack::RunSummary& summary, std::size_t runs);

}  // namespace kpsolve
