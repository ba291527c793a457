// SPDX-License-Identifier: MIT
// The main of a benchmark whose cases check what they time: it exits with 1 when a case ended
// in an error (SkipWithError), so that a script running it sees the failed check.
#pragma once

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace benchsupport {

// The console's report, which also remembers whether a case ended in an error.
class ErrorNotingReporter : public benchmark::ConsoleReporter {
public:
   // In colour on a terminal only, as the library's own console report.
   ErrorNotingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
   void ReportRuns(const std::vector<Run>& runs) override {
      for (const Run& run : runs) failed = failed || run.error_occurred;
      benchmark::ConsoleReporter::ReportRuns(runs);
   }
   bool failed = false;
};

inline int runCheckedBenchmarks(int argc, char** argv) {
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
   ErrorNotingReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();
   return reporter.failed ? 1 : 0;
}

}  // namespace benchsupport
