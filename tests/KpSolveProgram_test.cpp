// SPDX-License-Identifier: MIT
// End-to-end tests of kp-solve --method program: replayable seeds, both instance layouts, the
// exact optimum, the target, the trace, CSV and JSON read back with Python's own parsers,
// Ctrl-C and errors; and its output, byte for byte, against that of the tool before the solver.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

const std::string instances = std::string(KP_DATA) + "/instances/";

// kp-solve --method program with `args`, in `dir`.
RunResult runProgramMethod(const fs::path& dir, std::vector<std::string> args,
                           unsigned timeout = 60) {
   args.insert(args.begin(), {"--method", "program"});
   return runProgram(KP_SOLVE, dir, args, timeout);
}

RunResult solve(const std::vector<std::string>& args, unsigned timeout = 60) {
   TempDir dir;
   return runProgramMethod(dir.path(), args, timeout);
}

// Runs a Python snippet on a text (as the file named by sys.argv[1]) and gives what it printed.
std::string python(const std::string& code, const std::string& text) {
   TempDir dir;
   const fs::path input = dir.write("input", text);
   const RunResult run = runProgram("/usr/bin/python3", dir.path(), {"-c", code, input.string()});
   EXPECT_EQ(run.status, 0) << run.err;
   return run.out;
}

TEST(KpSolve, SameSeedSameOutputByteForByte) {
   const std::vector<std::string> args = {"--seed", "7", "--runs", "2",
                                          instances + "knapPI_1_200_1000_1.txt"};
   const RunResult first = solve(args);
   const RunResult second = solve(args);
   ASSERT_EQ(first.status, 0) << first.err;
   EXPECT_EQ(first.out, second.out);
   EXPECT_NE(first.out.find("Best fo: "), std::string::npos);  // the annealing's own lines
   const RunResult other =
       solve({"--seed", "8", "--runs", "2", instances + "knapPI_1_200_1000_1.txt"});
   EXPECT_NE(first.out, other.out);
}

TEST(KpSolve, PrintsTheSeedsItChoseSoTheRunCanBeReplayed) {
   const RunResult chosen = solve({"--quiet", instances + "knapPI_1_100_1000_1.txt"});
   ASSERT_EQ(chosen.status, 0) << chosen.err;
   const std::string key = "replay with --seed ";
   const std::size_t at = chosen.out.find(key);
   ASSERT_NE(at, std::string::npos) << chosen.out;
   const std::string seeds =
       chosen.out.substr(at + key.size(), chosen.out.find('\n', at) - at - key.size());
   const RunResult replay =
       solve({"--quiet", "--seed", seeds, instances + "knapPI_1_100_1000_1.txt"});
   const auto fromRun = [](const std::string& out) { return out.substr(out.find("\nrun 1:")); };
   EXPECT_EQ(fromRun(chosen.out), fromRun(replay.out));
}

class PairsFormatTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PairsFormatTest, GivesTheSameInstanceAsThePlainFile) {
   const std::string name = GetParam();
   const RunResult pairs = solve(
       {"--format", "pairs", "--seed", "3", "--quiet", "--exact", instances + "pairs/" + name});
   const RunResult plain = solve({"--seed", "3", "--quiet", "--exact", instances + name + ".txt"});
   ASSERT_EQ(pairs.status, 0) << pairs.err;
   ASSERT_EQ(plain.status, 0) << plain.err;
   const auto afterFirstLine = [](const std::string& out) { return out.substr(out.find('\n')); };
   EXPECT_EQ(afterFirstLine(pairs.out), afterFirstLine(plain.out));
}

INSTANTIATE_TEST_SUITE_P(KpSolve, PairsFormatTest,
                         ::testing::Values("f1_l-d_kp_10_269", "f8_l-d_kp_23_10000",
                                           "knapPI_1_100_1000_1", "knapPI_3_200_1000_1"));

TEST(KpSolve, ExactMatchesThePublishedOptima) {
   std::ifstream table(instances + "optima.tsv");
   int checked = 0;
   for (std::string line; std::getline(table, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string name;
      long n = 0, capacity = 0, optimum = 0;
      fields >> name >> n >> capacity >> optimum;
      if (n > 1000) continue;  // the large ones are the exact solver's own test
      const RunResult run = solve({"--exact", "--seed", "1", "--time-limit", "2", "--output",
                                   "json", instances + name + ".txt"});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(python("import json,sys; print(json.load(open(sys.argv[1]))['optimum'])", run.out),
                std::to_string(optimum) + "\n")
          << name;
      ++checked;
   }
   EXPECT_EQ(checked, 21);
}

TEST(KpSolve, ExactTellsATableTooLargeFromNoSelectionThatFits) {
   // The bound holds for the table actually built: a negative weight moves its room into the
   // capacity, but room beyond the other weights together is never used, so 33554000 more
   // with 2000 light items is a small table, solved at once (it ran 50 s when the bound was
   // checked on n and Q alone).
   std::ostringstream shifted;
   shifted << "2000 0\n";
   for (int i = 0; i < 2000; ++i) shifted << 1 + i % 7 << ' ';
   shifted << "\n-33554000";
   for (int i = 1; i < 2000; ++i) shifted << ' ' << 1 + i % 5;
   struct Case {
      const char* name;
      std::string instance;
      std::string optimum;
   };
   for (const Case& c :
        {Case{"wide", "2 2000000000 5 6 1000000000 1500000000", "optimum: skipped"},
         Case{"shifted", shifted.str(), "optimum: 7995 (exact)"},
         Case{"shifted past 2^25", "2 10\n-1 5\n-100000000 5", "optimum: skipped"},
         Case{"nothing fits", "2 -5\n3 4\n1 2", "optimum: none: no selection fits"}}) {
      TempDir dir;
      dir.write("x.txt", c.instance);
      const RunResult run = runProgramMethod(
          dir.path(), {"--exact", "--quiet", "--seed", "1", "--time-limit", "0.2", "x.txt"}, 20);
      EXPECT_EQ(run.status, 0) << c.name << run.err;
      EXPECT_NE(run.out.find(c.optimum), std::string::npos) << c.name << "\n" << run.out;
   }
}

// Runs kp-solve's program method with `args` in `dir` (standard output to out.txt, standard
// error to err.txt), sends it SIGINT after `delayMicros`, and returns its wait status and the
// seconds it took to end after the signal.
std::pair<int, double> interruptProgramMethod(const fs::path& dir, std::vector<std::string> args,
                                              useconds_t delayMicros) {
   args.insert(args.begin(), {KP_SOLVE, "--method", "program"});
   const pid_t pid = fork();
   if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      if (!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(KP_SOLVE, argv.data());
      _exit(127);
   }
   usleep(delayMicros);
   const auto sent = std::chrono::steady_clock::now();
   kill(pid, SIGINT);
   int status = 0;
   waitpid(pid, &status, 0);
   return {status, std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count()};
}

TEST(KpSolve, CtrlCEndsARunInsideATemperatureStage) {
   TempDir dir;
   dir.write("x.txt", "3 10 5 4 3 6 5 4");
   const auto [status, waited] = interruptProgramMethod(
       dir.path(),
       {"--seed", "1", "--quiet", "--iters-per-temp", "2147483647", "--time-limit", "60", "x.txt"},
       500000);
   ASSERT_TRUE(WIFEXITED(status));
   EXPECT_EQ(WEXITSTATUS(status), 130);
   EXPECT_LT(waited, 5.0);  // a bound for a loaded machine; the check is per iteration
   EXPECT_NE(readFile(dir.path() / "out.txt").find("stopped by Ctrl-C"), std::string::npos);
}

TEST(KpSolve, CsvHasOneRowPerRunAndParses) {
   const RunResult run = solve({"--seed", "11", "--runs", "3", "--exact", "--output", "csv",
                                instances + "knapPI_2_100_1000_1.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(python("import csv,sys\n"
                    "rows = list(csv.DictReader(open(sys.argv[1])))\n"
                    "print(len(rows), rows[0]['n'], rows[0]['optimum'],\n"
                    "      rows[2]['seed'] + ':' + rows[2]['annealing_seed'],\n"
                    "      all(float(r['value']) <= float(r['optimum']) for r in rows),\n"
                    "      all(r['stop'] == 'schedule' for r in rows))",
                    run.out),
             "3 100 1514 13:13 True True\n");
}

TEST(KpSolve, JsonIsOneDocumentThatParses) {
   const RunResult run = solve({"--seed", "5", "--runs", "2", "--init", "greedy", "--output",
                                "json", instances + "f10_l-d_kp_20_879.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(python("import json,sys\n"
                    "d = json.load(open(sys.argv[1]))\n"
                    "print(d['n'], len(d['runs']), d['parameters']['init'], d['optimum'],\n"
                    "      d['summary']['best'] >= d['greedy'], d['interrupted'])",
                    run.out),
             "20 2 greedy None True False\n");
}

TEST(KpSolve, TargetStopsTheRunEarly) {
   TempDir dir;
   const RunResult run =
       runProgramMethod(dir.path(), {"--seed", "2", "--target", "8000", "--trace", "trace.csv",
                                     "--output", "csv", instances + "knapPI_1_100_1000_1.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(python("import csv,sys\n"
                    "r = next(csv.DictReader(open(sys.argv[1])))\n"
                    "print(r['stop'], float(r['value']) >= 8000)",
                    run.out),
             "target True\n");
   const std::vector<std::string> rows = lines(readFile(dir.path() / "trace.csv"));
   EXPECT_LT(rows.size(), std::size_t(driverSchedule().stages));
}

TEST(KpSolve, TraceHasOneRowPerStage) {
   const std::string stages = std::to_string(driverSchedule().stages);
   TempDir dir;
   const RunResult run =
       runProgramMethod(dir.path(), {"--seed", "4", "--quiet", "--runs", "2", "--trace",
                                     "trace.csv", instances + "f3_l-d_kp_4_20.txt"});
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(python("import csv,sys\n"
                    "rows = list(csv.DictReader(open(sys.argv[1])))\n"
                    "one = [r for r in rows if r['run'] == '1']\n"
                    "print(len(one), len(rows) - len(one), one[-1]['stage'],\n"
                    "      all(float(a['temperature']) > float(b['temperature']) for a, b in "
                    "zip(one, one[1:])))",
                    readFile(dir.path() / "trace.csv")),
             stages + " " + stages + " " + stages + " True\n");
}

TEST(KpSolve, ATraceThatCannotBeWrittenIsAnError) {
   const RunResult unwritable =
       solve({"--seed", "1", "--quiet", "--trace", "/dev/full", instances + "f3_l-d_kp_4_20.txt"});
   EXPECT_EQ(unwritable.status, 1);
   EXPECT_NE(unwritable.err.find("/dev/full: the trace could not be written completely"),
             std::string::npos)
       << unwritable.err;
   const RunResult missingFolder =
       solve({"--trace", "/nonexistent/t.csv", instances + "f3_l-d_kp_4_20.txt"});
   EXPECT_EQ(missingFolder.status, 1);
   EXPECT_NE(missingFolder.err.find("cannot be written"), std::string::npos);
}

TEST(KpSolve, CtrlCEndsTheRunAndStillReports) {
   TempDir dir;
   std::ostringstream big;
   big << "20000 5000000\n";
   for (int i = 0; i < 40000; ++i) big << 1 + (i * 7919) % 1000 << ' ';
   dir.write("big.txt", big.str());
   // Stages long enough that no run ends by its temperature floor before the interrupt (on
   // an idle machine a run of 100 iterations a stage took 0.4 s).
   const int status =
       interruptProgramMethod(dir.path(),
                              {"--seed", "1", "--quiet", "--runs", "3", "--iters-per-temp",
                               "1000000", "--time-limit", "60", "big.txt"},
                              800000)
           .first;
   ASSERT_TRUE(WIFEXITED(status));
   EXPECT_EQ(WEXITSTATUS(status), 130);
   const std::string out = readFile(dir.path() / "out.txt");
   EXPECT_NE(out.find("run 1: value "), std::string::npos) << out;
   EXPECT_NE(out.find("stopped by Ctrl-C"), std::string::npos);
   EXPECT_EQ(out.find("run 2:"), std::string::npos);  // the remaining runs are not started
   EXPECT_NE(out.find("best solution: "), std::string::npos);
}

struct ErrorCase {
   const char* name;
   std::vector<std::string> args;
   int status;
   std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class KpSolveErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(KpSolveErrorTest, ExitStatusAndMessage) {
   TempDir dir;
   dir.write("short.txt", "3 10 5 4 3 2");
   const RunResult run = runProgramMethod(dir.path(), GetParam().args);
   ASSERT_TRUE(run.exited);
   EXPECT_EQ(run.status, GetParam().status);
   EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
   EXPECT_EQ(run.out, "");
   if (GetParam().status == 2) {  // one line, and where to look
      EXPECT_EQ(lines(run.err).size(), 2u) << run.err;
      EXPECT_NE(run.err.find("Run kp-solve --help for the options."), std::string::npos);
   }
}

INSTANTIATE_TEST_SUITE_P(
    KpSolve, KpSolveErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownOption", {"--fast", "short.txt"}, 2, "not expected: --fast"},
        ErrorCase{"MissingValue", {"short.txt", "--alpha"}, 2, "--alpha: 1 required"},
        ErrorCase{"MalformedValue",
                  {"--alpha", "0.9x", "short.txt"},
                  2,
                  "--alpha: \"0.9x\" is not a number"},
        ErrorCase{"AlphaOutOfRange", {"--alpha", "1", "short.txt"}, 2, "strictly between 0 and 1"},
        ErrorCase{"NegativeTimeLimit",
                  {"--time-limit", "-1", "short.txt"},
                  2,
                  "--time-limit: must be positive"},
        ErrorCase{"InfiniteTimeLimit",
                  {"--time-limit", "inf", "short.txt"},
                  2,
                  "--time-limit: must be finite"},
        // It once said "must be positive".
        ErrorCase{"TimeLimitThatIsNoNumber",
                  {"--time-limit", "abc", "short.txt"},
                  2,
                  "--time-limit: \"abc\" is not a number"},
        ErrorCase{"ZeroRuns", {"--runs", "0", "short.txt"}, 2, "--runs: Value 0 not in range 1"},
        ErrorCase{"MemoryIsTheSolvers",
                  {"--memory", "5", "short.txt"},
                  2,
                  "--memory applies only to the solver's methods"},
        ErrorCase{"BadFormat", {"--format", "xml", "short.txt"}, 2, "--format: xml not in"},
        ErrorCase{"CsvFormat", {"--format", "csv", "short.txt"}, 2, "not csv"},
        ErrorCase{"BadSeed", {"--seed", "-3", "short.txt"}, 2, "--seed takes N or N:M"},
        ErrorCase{"NoInstance", {"--quiet"}, 2, "INSTANCE is required"},
        ErrorCase{
            "TwoInstances", {"a.txt", "b.txt"}, 2, "--method program takes one instance file"},
        ErrorCase{
            "BadInstance",
            {"short.txt"},
            1,
            "error: short.txt: the file ends after 6 integers; 8 are needed (2 + 2n with n = 3)"},
        ErrorCase{"MissingInstance", {"absent.txt"}, 1, "error: absent.txt: no such file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KpSolve, HelpAndVersionGoToStandardOutputWithStatusZero) {
   for (const char* ask : {"--help", "-h"}) {
      const RunResult run = solve({ask});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      for (const char* option :
           {"--format",   "--seed",           "--time-limit",   "--iterations", "--jobs",
            "--alpha",    "--iters-per-temp", "--initial-temp", "--init",       "--runs",
            "--target",   "--exact",          "--trace",        "--output",     "--quiet",
            "--progress", "--no-progress",    "--help",         "--version",    "Ctrl-C"}) {
         EXPECT_NE(run.out.find(option), std::string::npos) << option;
      }
      // Defaults come from the fields themselves.
      EXPECT_NE(run.out.find("=0.98"), std::string::npos);
      EXPECT_NE(run.out.find("=99999"), std::string::npos);
   }
   const RunResult version = solve({"-V"});
   EXPECT_EQ(version.status, 0);
   EXPECT_EQ(version.out, "kp-solve " KP_VERSION "\n");
}

TEST(KpSolve, InstanceWithoutItemsReportsTheEmptySelection) {
   TempDir dir;
   dir.write("zero.txt", "0 10");
   const RunResult run = runProgramMethod(dir.path(), {"--seed", "1", "zero.txt"}, 10);
   EXPECT_EQ(run.status, 0);
   EXPECT_NE(run.out.find("best solution: 0 items:"), std::string::npos) << run.out;
   EXPECT_NE(run.err.find("the instance has no items"), std::string::npos);
}

}  // namespace

namespace {

TEST(KpSolve, ProgramMethodPrintsWhatTheToolPrintedBeforeTheSolver) {
   struct Case {
      std::vector<std::string> args;
      const char* recorded;
   };
   const std::string recorded = std::string(KP_FIXTURES) + "/program-method/";
   for (const Case& c : std::vector<Case>{
            {{"--seed", "7", "--runs", "2", "knapPI_1_200_1000_1.txt"}, "seed7-runs2.txt"},
            {{"--seed", "3:9", "--init", "greedy", "--exact", "--quiet", "--alpha", "0.99",
              "f8_l-d_kp_23_10000.txt"},
             "greedy-exact.txt"},
            {{"--seed", "5", "--format", "pairs", "--quiet", "pairs/f1_l-d_kp_10_269"},
             "pairs.txt"}}) {
      const RunResult run = runProgramMethod(instances, c.args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, readFile(recorded + c.recorded)) << c.recorded;
   }
}

}  // namespace
