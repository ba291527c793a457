// SPDX-License-Identifier: MIT
// Tests of the knapsack models' searches beyond the annealing (late acceptance, tabu search,
// iterated local search, parallel tempering), through the seam and with kp-solve: answers
// checked against brute force, runs replayed, threads, the stop rule, refusals and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Knapsack/Multidimensional/MkpProblem.hpp"
#include "Knapsack/Results.hpp"
#include "Knapsack/Solver.hpp"
#include "Knapsack/ZeroOne/ZeroOneProblem.hpp"
#include "support/Differential.hpp"
#include "support/MkpBruteForce.hpp"
#include "support/TestSupport.hpp"

namespace {

using knapsack::Method;
using knapsack::SolverOptions;
using knapsack::SolverResult;
using knapsack::Start;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

constexpr Method searches[] = {Method::LateAcceptance, Method::Tabu, Method::IteratedLocalSearch,
                               Method::ParallelTempering};
constexpr Start starts[] = {Start::Greedy, Start::Random, Start::Empty};

SolverOptions budgeted(Method method, std::uint32_t seed, std::uint64_t iterations = 20000) {
   SolverOptions options;
   options.method = method;
   options.timeLimit = 0;
   options.iterations = iterations;
   options.seed = seed;
   return options;
}

// `n` items of weights in [1, `most`] and profits drawn alike, or with `correlated` their
// weights and a tenth of `most` more; the capacity half their weight.
knapsack::Instance zeroOneInstance(std::uint32_t seed, std::size_t n, std::int64_t most = 100,
                                   bool correlated = false) {
   std::mt19937 gen(seed);
   std::uniform_int_distribution<std::int64_t> draw(1, most);
   std::vector<std::int64_t> profits, weights;
   for (std::size_t i = 0; i < n; ++i) {
      weights.push_back(draw(gen));
      profits.push_back(correlated ? weights.back() + most / 10 : draw(gen));
   }
   std::int64_t total = 0;
   for (std::int64_t w : weights) total += w;
   return knapsack::Instance(profits, weights, total / 2);
}

// `n` items in `m` constraints, weights in [0, 100], each capacity half its row.
knapsack::mkp::LoadedMkp mkpInstance(std::uint32_t seed, std::size_t n, std::size_t m) {
   std::mt19937 gen(seed);
   std::uniform_int_distribution<std::int64_t> draw(0, 100);
   std::vector<std::int64_t> profits(n);
   for (auto& p : profits) p = draw(gen) + 1;
   std::vector<std::vector<std::int64_t>> weights(m, std::vector<std::int64_t>(n));
   std::vector<std::int64_t> capacities(m, 0);
   for (std::size_t i = 0; i < m; ++i) {
      for (auto& w : weights[i]) {
         w = draw(gen);
         capacities[i] += w;
      }
      capacities[i] /= 2;
   }
   knapsack::mkp::LoadedMkp loaded;
   loaded.name = "seed " + std::to_string(seed);
   loaded.instance = knapsack::mkp::MkpInstance(profits, weights, capacities);
   return loaded;
}

// The same run: its selection, profit, moves and reason to stop.
void expectSameRun(const SolverResult& a, const SolverResult& b, const std::string& what) {
   EXPECT_EQ(a.selection, b.selection) << what;
   EXPECT_EQ(a.profit, b.profit) << what;
   EXPECT_EQ(a.iterations, b.iterations) << what;
   EXPECT_EQ(a.stop, b.stop) << what;
}

std::string nameOf(Method method, Start start, std::uint32_t seed) {
   const char* starts[] = {"greedy", "random", "empty"};
   return knapsack::methodName(method) + ", " + starts[static_cast<int>(start)] + " start, seed " +
          std::to_string(seed);
}

// Each search from each start on small 0/1 instances: the answer fits, never passes the
// optimum nor claims a proof it has not, a proof is its profit reaching its bound, and the same
// options replay the run. Each search finds the optimum of most (late acceptance, which settles
// once its history has caught up with it, of 15 of the 18).
TEST(KnapsackSearches, ZeroOneAnswersAgreeWithBruteForceAndReplay) {
   for (const Method method : searches) {
      int optimal = 0;
      for (std::uint32_t seed = 1; seed <= 6; ++seed) {
         const knapsack::Instance instance = zeroOneInstance(seed, 14);
         const auto optimum = testsupport::bruteOptimum(instance);
         const knapsack::ZeroOneProblem problem(instance);
         for (const Start start : starts) {
            SolverOptions options = budgeted(method, seed);
            options.start = start;
            const SolverResult r = problem.solve(options);
            const std::string what = nameOf(method, start, seed);
            EXPECT_EQ(testsupport::runFault(instance, optimum, r), std::nullopt) << what;
            ASSERT_TRUE(r.bound) << what;
            EXPECT_EQ(r.provenOptimal, r.profit >= *r.bound) << what;
            expectSameRun(r, problem.solve(options), what);
            if (r.profit == *optimum) ++optimal;
         }
      }
      EXPECT_GE(optimal, 14) << knapsack::methodName(method) << ": optima of 18 runs";
   }
}

// The same on the multidimensional knapsack: the answer fits every constraint, its loads and
// profit are its selection's, it never passes the optimum, and its bound never falls below it.
// Each search finds the optimum of most (late acceptance of 17 of the 18, the others of all).
TEST(KnapsackSearches, MultidimensionalAnswersAgreeWithBruteForceAndReplay) {
   for (const Method method : searches) {
      int optimal = 0;
      for (std::uint32_t seed = 1; seed <= 6; ++seed) {
         knapsack::mkp::LoadedMkp loaded = mkpInstance(seed, 14, 3);
         const std::int64_t optimum = testsupport::bruteMkpOptimum(loaded.instance);
         const knapsack::mkp::MkpProblem problem(loaded);
         const knapsack::mkp::MkpInstance& instance = problem.instance();
         for (const Start start : starts) {
            SolverOptions options = budgeted(method, seed);
            options.start = start;
            const SolverResult r = problem.solve(options);
            const std::string what = nameOf(method, start, seed);
            ASSERT_EQ(r.selection.size(), instance.size()) << what;
            EXPECT_TRUE(r.feasible) << what;
            EXPECT_EQ(r.loads, knapsack::mkp::loadsOf(instance, r.selection)) << what;
            EXPECT_TRUE(knapsack::mkp::fits(instance, r.loads)) << what;
            std::int64_t profit = 0;
            for (std::size_t j = 0; j < instance.size(); ++j) {
               if (r.selection[j]) profit += instance.profit(j);
            }
            EXPECT_EQ(r.profit, profit) << what;
            EXPECT_LE(r.profit, optimum) << what;
            ASSERT_TRUE(r.bound) << what;
            EXPECT_GE(*r.bound, optimum) << what;
            EXPECT_EQ(r.provenOptimal, r.profit >= *r.bound) << what;
            expectSameRun(r, problem.solve(options), what);
            if (r.profit == optimum) ++optimal;
         }
      }
      EXPECT_GE(optimal, 14) << knapsack::methodName(method) << ": optima of 18 runs";
   }
}

// The instances with nothing to search: no items, all of them fitting, none fitting.
TEST(KnapsackSearches, ZeroOneEdgeCasesAreAnsweredWithoutASearch) {
   const knapsack::Instance cases[] = {knapsack::Instance({}, {}, 10),
                                       knapsack::Instance({3, 4}, {1, 2}, 10),
                                       knapsack::Instance({3, 4}, {5, 6}, 2)};
   for (const Method method : searches) {
      for (const knapsack::Instance& instance : cases) {
         const SolverResult r = knapsack::ZeroOneProblem(instance).solve(budgeted(method, 1));
         EXPECT_EQ(testsupport::runFault(instance, testsupport::bruteOptimum(instance), r),
                   std::nullopt)
             << knapsack::methodName(method) << ", " << instance.size() << " items";
         EXPECT_TRUE(r.provenOptimal) << knapsack::methodName(method);
      }
   }
}

// Past 2^53 the searches' doubles cannot tell these profits apart (they differ by less than a
// double's step): whatever the start, the answer fits, its profit is its selection's, exact,
// and it is at least the greedy selection's and within the bound.
TEST(KnapsackSearches, ZeroOneProfitsPast2To53AreComparedInIntegers) {
   const std::int64_t big = std::int64_t{1} << 61;
   std::vector<std::int64_t> profits, weights;
   for (std::int64_t k = 0; k < 40; ++k) {
      profits.push_back(big / 64 - 3 * k);
      weights.push_back(1000 + (k % 7));
   }
   const knapsack::Instance instance(profits, weights, 20000);
   const knapsack::ZeroOneProblem problem(instance);
   const SolverResult greedy = problem.greedy();
   for (const Method method : searches) {
      for (const Start start : starts) {
         SolverOptions options = budgeted(method, 2);
         options.start = start;
         const SolverResult r = problem.solve(options);
         const std::string what = nameOf(method, start, 2);
         EXPECT_TRUE(r.feasible) << what;
         EXPECT_EQ(r.profit, knapsack::totalsOf(instance, r.selection).profit) << what;
         EXPECT_GE(r.profit, greedy.profit) << what;
         ASSERT_TRUE(r.bound) << what;
         EXPECT_LE(r.profit, *r.bound) << what;
      }
   }
}

// The multidimensional instances with nothing to search: no items, and capacities of 0 that no
// item with a weight fits in.
TEST(KnapsackSearches, MultidimensionalEdgeCasesAreAnswered) {
   struct Case {
      knapsack::mkp::MkpInstance instance;
      std::int64_t optimum;
   };
   const Case cases[] = {
       {knapsack::mkp::MkpInstance({}, {{}, {}}, {5, 5}), 0},
       {knapsack::mkp::MkpInstance({4, 7, 2}, {{1, 0, 2}, {3, 1, 0}}, {0, 0}), 0},
       {knapsack::mkp::MkpInstance({4, 7, 2}, {{0, 0, 0}, {0, 0, 0}}, {0, 0}), 13}};
   for (const Method method : searches) {
      for (const Case& c : cases) {
         knapsack::mkp::LoadedMkp loaded;
         loaded.instance = c.instance;
         for (const Start start : starts) {
            SolverOptions options = budgeted(method, 1);
            options.start = start;
            const SolverResult r = knapsack::mkp::MkpProblem(loaded).solve(options);
            const std::string what =
                nameOf(method, start, 1) + ", " + std::to_string(c.instance.size()) + " items";
            EXPECT_TRUE(r.feasible) << what;
            EXPECT_TRUE(knapsack::mkp::fits(c.instance, r.loads)) << what;
            EXPECT_EQ(r.profit, c.optimum) << what;
            EXPECT_TRUE(r.provenOptimal) << what;
         }
      }
   }
}

// Parallel tempering's replicas in one thread or four give the same run; TSan checks the
// threads.
TEST(KnapsackSearches, ParallelTemperingGivesTheSameRunInAnyThreads) {
   const knapsack::ZeroOneProblem zeroOne(zeroOneInstance(7, 300));
   const knapsack::mkp::MkpProblem mkp(mkpInstance(7, 120, 5));
   for (const knapsack::Problem* problem : {static_cast<const knapsack::Problem*>(&zeroOne),
                                            static_cast<const knapsack::Problem*>(&mkp)}) {
      SolverOptions options = budgeted(Method::ParallelTempering, 3, 200000);
      const SolverResult one = problem->solve(options);
      options.searchThreads = 4;
      expectSameRun(one, problem->solve(options), problem->model());
      EXPECT_EQ(one.iterations, 200000u) << problem->model();
   }
}

// A stop asked ends each search at its first block with its best so far, which fits.
TEST(KnapsackSearches, AStopRequestEndsARunWithItsBest) {
   // Strongly correlated: the greedy start is not proved optimal.
   const knapsack::ZeroOneProblem zeroOne(zeroOneInstance(8, 2000, 1000000, true));
   const knapsack::mkp::MkpProblem mkp(mkpInstance(8, 500, 5));
   for (const knapsack::Problem* problem : {static_cast<const knapsack::Problem*>(&zeroOne),
                                            static_cast<const knapsack::Problem*>(&mkp)}) {
      for (const Method method : searches) {
         SolverOptions options;
         options.method = method;
         options.timeLimit = 60;
         int asked = 0;
         options.stopRequested = [&asked] { return ++asked > 2; };
         const SolverResult r = problem->solve(options);
         const std::string what = problem->model() + ", " + knapsack::methodName(method);
         EXPECT_EQ(r.stop, knapsack::Stop::Interrupted) << what;
         EXPECT_TRUE(r.feasible) << what;
         EXPECT_GT(r.profit, 0) << what;
         EXPECT_LT(r.seconds, 30) << what;
      }
   }
}

// --- kp-solve end to end ---

const char* const methodNames[] = {"late-acceptance", "tabu", "iterated-local-search",
                                   "parallel-tempering"};

bool generateInto(const TempDir& dir, const std::string& arguments, const std::string& file) {
   const std::string command =
       "exec \"" + std::string(KP_GENERATE) + "\" " + arguments + " > " + file;
   return runProgram("/bin/sh", dir.path(), {"-c", command}).status == 0;
}

std::vector<std::string> split(const std::string& line) {
   std::vector<std::string> cells;
   std::stringstream in(line);
   for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
   return cells;
}

// The CSV's columns of `names`, row by row, the header left out.
std::vector<std::string> columns(const std::string& csv, const std::vector<std::string>& names) {
   const std::vector<std::string> rows = testsupport::lines(csv);
   std::vector<std::string> picked;
   if (rows.empty()) return picked;
   const std::vector<std::string> header = split(rows[0]);
   for (std::size_t k = 1; k < rows.size(); ++k) {
      const std::vector<std::string> cells = split(rows[k]);
      std::string row;
      for (const std::string& name : names) {
         const auto at = std::find(header.begin(), header.end(), name) - header.begin();
         row += (static_cast<std::size_t>(at) < cells.size() ? cells[at] : "?") + ";";
      }
      picked.push_back(row);
   }
   return picked;
}

// Each method on a 0/1 and a multidimensional file: its records name it, and three runs under
// an iteration budget are the same with one thread or four; so is one run of parallel
// tempering, whose replicas then move in four threads.
TEST(KpSolveSearches, RecordsNameTheMethodAndRunsReplayInAnyThreads) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "strongly-correlated 400 -s 2", "kp.txt"));
   ASSERT_TRUE(generateInto(dir, "mkp 100 -m 5 -s 2", "mkp.txt"));
   const std::vector<std::string> fields = {"method",   "run",        "seed", "profit",
                                            "feasible", "iterations", "stop", "items"};
   for (const char* method : methodNames) {
      for (const char* file : {"kp.txt", "mkp.txt"}) {
         std::vector<std::string> runs[2];
         for (int k = 0; k < 2; ++k) {
            const RunResult run =
                runProgram(KP_SOLVE, dir.path(),
                           {"--method", method, "-s", "5", "-i", "30000", "--runs", "3", "-j",
                            k == 0 ? "1" : "4", "-o", "csv", file});
            ASSERT_EQ(run.status, 0) << method << " " << file << run.err;
            runs[k] = columns(run.out, fields);
         }
         ASSERT_EQ(runs[0].size(), 3u) << method << " " << file;
         EXPECT_EQ(runs[0], runs[1]) << method << " " << file;
         for (const std::string& row : runs[0]) {
            EXPECT_EQ(row.substr(0, row.find(';')), method) << row;
            EXPECT_NE(row.find(";true;30000;iterations;"), std::string::npos) << row;
         }
      }
      const RunResult json =
          runProgram(KP_SOLVE, dir.path(),
                     {"--method", method, "-s", "1", "-i", "1000", "-o", "json", "kp.txt"});
      ASSERT_EQ(json.status, 0) << json.err;
      EXPECT_NE(json.out.find("\"method\": \"" + std::string(method) + "\""), std::string::npos)
          << json.out;
   }
}

// The models without these searches refuse them with a clear error and status 1; a search's
// knob with another method, and --exact with a search, are usage errors.
TEST(KpSolveSearches, ModelsWithoutTheSearchesAndMisusedKnobsAreRefused) {
   TempDir dir;
   dir.write("bounded.txt", "3 10\n5 4 2\n6 5 1\n3 2 3\n");
   dir.write("kp.txt", "3 10\n5 6 3\n4 5 2\n");
   for (const char* method : methodNames) {
      struct Case {
         std::vector<std::string> args;
         const char* model;
      };
      for (const Case& c : {Case{{"bounded.txt"}, "bounded"},
                            Case{{"--problem", "unbounded", "kp.txt"}, "unbounded"}}) {
         std::vector<std::string> args = {"--method", method, "-s", "1", "-i", "1000"};
         args.insert(args.end(), c.args.begin(), c.args.end());
         const RunResult run = runProgram(KP_SOLVE, dir.path(), args);
         EXPECT_EQ(run.status, 1) << method << " " << c.model;
         EXPECT_NE(run.err.find("the " + std::string(c.model) + " knapsack is not solved by " +
                                "--method " + method),
                   std::string::npos)
             << run.err;
         EXPECT_EQ(run.out, "") << method;
      }
   }
   struct Misuse {
      std::vector<std::string> args;
      const char* message;
   };
   for (const Misuse& c :
        {Misuse{{"--method", "anneal", "--tenure", "5"}, "--tenure applies only to --method tabu"},
         Misuse{{"--method", "tabu", "--history", "5"},
                "--history applies only to --method late-acceptance"},
         Misuse{{"--replicas", "4"}, "--replicas applies only to --method parallel-tempering"},
         // A history is held whole from the start: 2^30 values took 8 GB.
         Misuse{{"--method", "late-acceptance", "--history", "16777217"},
                "--history: Value 16777217 not in range"},
         Misuse{{"--method", "iterated-local-search", "--exact"},
                "--exact runs the exact solver alone: it excludes --method "
                "iterated-local-search"}}) {
      std::vector<std::string> args = c.args;
      args.push_back("kp.txt");
      const RunResult run = runProgram(KP_SOLVE, dir.path(), args);
      EXPECT_EQ(run.status, 2) << c.message;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
   }
}

// Ctrl-C ends a run of each search on each model with its best so far: status 130 and a record
// of a selection that fits, stopped "interrupted".
TEST(KpSolveSearches, CtrlCEndsARunWithItsBestSoFar) {
   TempDir dir;
   ASSERT_TRUE(generateInto(dir, "uncorrelated 100000 -s 3", "kp.txt"));
   ASSERT_TRUE(generateInto(dir, "mkp 2000 -m 10 -s 3", "mkp.txt"));
   for (const char* method : methodNames) {
      for (const char* file : {"kp.txt", "mkp.txt"}) {
         std::vector<std::string> args = {KP_SOLVE, "--method", method, "-s",  "1",
                                          "-t",     "60",       "-o",   "csv", file};
         const pid_t pid = fork();
         ASSERT_GE(pid, 0);
         if (pid == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(126);
            if (!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(126);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            alarm(60);
            execv(KP_SOLVE, argv.data());
            _exit(127);
         }
         usleep(700000);
         kill(pid, SIGINT);
         int status = 0;
         waitpid(pid, &status, 0);
         ASSERT_TRUE(WIFEXITED(status)) << method << " " << file;
         EXPECT_EQ(WEXITSTATUS(status), 130) << method << " " << file;
         const std::vector<std::string> rows =
             columns(readFile(dir.path() / "out.txt"), {"method", "feasible", "stop"});
         ASSERT_EQ(rows.size(), 1u) << method << " " << file;
         EXPECT_EQ(rows[0], std::string(method) + ";true;interrupted;") << file;
      }
   }
}

}  // namespace
