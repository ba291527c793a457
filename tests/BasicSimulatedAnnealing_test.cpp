// SPDX-License-Identifier: MIT
// Tests of BasicSimulatedAnnealing with scripted neighbourhoods, evaluators and random draws:
// the acceptance table row by row, the stop rules, the cooling schedule and repeated searches.
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Heuristics/SA/BasicSimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "support/TestComponents.hpp"
#include "support/TestSupport.hpp"

namespace {

using namespace testsupport;
using kestrel::SearchStatus;
using SA = kestrel::BasicSimulatedAnnealing<Pair>;
using Stop = kestrel::StopCriteria<Ev>;

// Hands out scripted rand01() values and counts every draw.
class ScriptedRandGen : public kestrel::RandGen {
public:
   explicit ScriptedRandGen(std::deque<double> uniforms)
       : RandGen(1), uniforms(std::move(uniforms)) {}
   unsigned rand(unsigned n) override {
      ++indexDraws;
      return RandGen::rand(n);
   }
   double rand01() override {
      ++uniformDraws;
      if (uniforms.empty()) return 0.999999;
      const double x = uniforms.front();
      uniforms.pop_front();
      return x;
   }
   int indexDraws = 0;
   int uniformDraws = 0;

private:
   std::deque<double> uniforms;
};

// A neighbourhood that flips the scripted bits in turn and records the current pair it sees.
struct FlipScript {
   std::deque<int> flips;  // -1: no move this time
   std::vector<Bits> seen;
   ScriptedNS ns{[this](const Pair& se) -> kestrel::uptr<kestrel::Move<Pair>> {
      seen.push_back(se.first);
      if (flips.empty()) return std::make_unique<FlipMove>(0);
      const int k = flips.front();
      flips.pop_front();
      if (k < 0) return nullptr;
      return std::make_unique<FlipMove>(k);
   }};
};

// Lets exactly `stages` temperature stages run.
void limitStages(SA& sa, int stages) {
   sa.specificStopBy = [left = stages](const Pair&, const Stop&, SA*) mutable {
      return left-- <= 0;
   };
}

struct Rig {
   explicit Rig(Bits start, std::vector<double> scores, std::deque<int> flips,
                std::deque<double> uniforms, int SAmax = 100, double Ti = 1.0, double alpha = 0.5)
       : constructive(std::move(start)),
         evaluator(false, std::move(scores)),
         init(constructive, evaluator),
         rg(std::move(uniforms)),
         script{std::move(flips), {}},
         sa(evaluator, init, script.ns, alpha, SAmax, Ti, rg) {}

   std::string run(const Stop& stop = Stop(100.0)) {
      CoutCapture capture;
      status = sa.search(stop);
      return capture.text();
   }

   FixedConstructive constructive;
   CountingEvaluator evaluator;
   kestrel::BasicInitialSearch<Pair> init;
   ScriptedRandGen rg;
   FlipScript script;
   SA sa;
   SearchStatus status = SearchStatus::FAILED;
};

TEST(BasicSimulatedAnnealing, BetterThanCurrentAndBestReplacesBothWithoutADraw) {
   Rig rig({false, false}, {1, 2}, {0, 1}, {}, 2, 8.0);
   limitStages(rig.sa, 1);
   const std::string out = rig.run();
   EXPECT_EQ(out,
             "SA search(100)\n"
             "Best fo: 1 Found on Iter = 0 and T = 8\n"
             "Best fo: 3 Found on Iter = 1 and T = 8\n"
             "T=4\n");
   EXPECT_EQ(rig.rg.uniformDraws, 0);
   EXPECT_EQ(rig.rg.indexDraws, 2);
   ASSERT_TRUE(rig.sa.best.has_value());
   EXPECT_EQ(rig.sa.best->first, (Bits{true, true}));
   EXPECT_EQ(rig.status, SearchStatus::NO_REPORT);
}

TEST(BasicSimulatedAnnealing, AcceptedWorseningThenImprovingBackLeavesBestAlone) {
   // start 10 (value 1, the best); flip 0 -> 00 (worse, accepted by x = 0); flip 0 -> 10
   // (better than current, equal to best: no "Best fo:" line, no draw)
   Rig rig({true, false}, {1, 2}, {0, 0}, {0.0}, 2);
   limitStages(rig.sa, 1);
   const std::string out = rig.run();
   EXPECT_EQ(out, "SA search(100)\nT=0.5\n");
   EXPECT_EQ(rig.rg.uniformDraws, 1);
   EXPECT_EQ(rig.script.seen, (std::vector<Bits>{{true, false}, {false, false}}));
   EXPECT_EQ(rig.sa.best->first, (Bits{true, false}));
}

TEST(BasicSimulatedAnnealing, WorseningIsAcceptedExactlyBelowTheMetropolisBound) {
   // delta = 1, T = 1: the bound is e^-1; a draw just below it accepts, one at it rejects
   const double bound = std::exp(-1.0);
   Rig accepted({true}, {1}, {0, 0}, {std::nextafter(bound, 0.0)}, 2);
   limitStages(accepted.sa, 1);
   accepted.run();
   EXPECT_EQ(accepted.script.seen, (std::vector<Bits>{{true}, {false}}));

   Rig rejected({true}, {1}, {0, 0}, {bound, bound}, 2);
   limitStages(rejected.sa, 1);
   rejected.run();
   EXPECT_EQ(rejected.script.seen, (std::vector<Bits>{{true}, {true}}));
   EXPECT_EQ(rejected.rg.uniformDraws, 2);
}

TEST(BasicSimulatedAnnealing, EqualValuedCandidateIsAcceptedButNeverBecomesBest) {
   Rig rig({false, false}, {0, 0}, {1, 0}, {0.999999, 0.999999}, 2);
   limitStages(rig.sa, 1);
   const std::string out = rig.run();
   EXPECT_EQ(out, "SA search(100)\nT=0.5\n");
   EXPECT_EQ(rig.script.seen, (std::vector<Bits>{{false, false}, {false, true}}));
   EXPECT_EQ(rig.sa.best->first, (Bits{false, false}));
   EXPECT_EQ(rig.rg.uniformDraws, 2);
}

TEST(BasicSimulatedAnnealing, DifferenceWithinTheToleranceGoesThroughMetropolis) {
   // +0.00005 is not strictly better: a draw is made, and with T tiny the candidate is refused
   Rig rig({false}, {0.00005}, {0, 0}, {0.5, 0.5}, 2, 1e-9);
   limitStages(rig.sa, 1);
   rig.run();
   EXPECT_EQ(rig.rg.uniformDraws, 2);
   EXPECT_EQ(rig.script.seen, (std::vector<Bits>{{false}, {false}}));
}

TEST(BasicSimulatedAnnealing, NoMoveWarnsAndDoesNotCountTheIteration) {
   Rig rig({false}, {1}, {-1, -1, 0}, {}, 1, 2.0);
   limitStages(rig.sa, 1);
   const std::string out = rig.run();
   EXPECT_EQ(out,
             "SA search(100)\n"
             "SA warning: no move in iter=0 T=2! continue...\n"
             "SA warning: no move in iter=0 T=2! continue...\n"
             "Best fo: 1 Found on Iter = 0 and T = 2\n"
             "T=1\n");
   EXPECT_EQ(rig.script.ns.calls, 3);
}

TEST(BasicSimulatedAnnealing, NoMoveWarningFollowsTheWarningFlag) {
   Rig rig({false}, {1}, {-1, 0}, {}, 1, 2.0);
   rig.sa.setMessageLevel(1);
   limitStages(rig.sa, 1);
   EXPECT_EQ(rig.run(), "SA search(100)\nBest fo: 1 Found on Iter = 0 and T = 2\nT=1\n");
}

TEST(BasicSimulatedAnnealing, StopsAtTheFirstTemperatureAtOrBelowTheFloor) {
   Rig rig({false}, {1}, {}, {}, 0, 99999, 0.98);
   int stages = 0;
   Stop stop(100.0);
   stop.stopBy = [&stages](const std::optional<Ev>&) {
      ++stages;
      return false;
   };
   const std::string out = rig.run(stop);
   const Schedule schedule = driverSchedule();
   std::ostringstream last;
   last << "T=" << schedule.finalTemperature << "\n";
   EXPECT_EQ(out, "SA search(100)\n" + last.str());
   EXPECT_EQ(stages, schedule.stages);
   EXPECT_EQ(rig.script.ns.calls, 0);  // SAmax 0: every stage is empty
   EXPECT_EQ(rig.sa.best->first, Bits{false});
}

TEST(BasicSimulatedAnnealing, NonPositiveInitialTemperatureStopsBeforeTheFirstStage) {
   Rig rig({true}, {1}, {}, {}, 100, 0.0);
   EXPECT_EQ(rig.run(), "SA search(100)\nT=0\n");
   EXPECT_EQ(rig.script.ns.calls, 0);
   EXPECT_EQ(rig.sa.best->first, Bits{true});
}

TEST(BasicSimulatedAnnealing, CallerStopCriteriaEndTheSearch) {
   Rig rig({false}, {1}, {}, {}, 100, 50.0);
   EXPECT_EQ(rig.run(Stop(-1.0)), "SA search(-1)\nT=50\n");
}

TEST(BasicSimulatedAnnealing, TheCallersRuleSeesTheBestEvaluationOfEachStage) {
   Rig rig({false, false}, {1, 2}, {0, 1}, {}, 1, 4.0);
   std::vector<double> seen;
   Stop stop(100.0);
   stop.stopBy = [&seen](const std::optional<Ev>& best) {
      seen.push_back(best->evaluation());
      return seen.size() == 3;
   };
   rig.run(stop);
   EXPECT_EQ(seen, (std::vector<double>{0, 1, 3}));
}

// Records what an observer of the annealing is told.
struct Recorder : kestrel::AnnealingObserver<Pair> {
   void started(const Pair& initial, double t, double) override {
      events.push_back("started " + std::to_string(initial.second.evaluation()) +
                       " T=" + std::to_string(t));
   }
   void newBest(const Pair& best, std::uint64_t iteration, double) override {
      events.push_back("best " + std::to_string(best.second.evaluation()) + " at " +
                       std::to_string(iteration));
   }
   void stageEnded(const kestrel::AnnealingStage& s) override {
      events.push_back("stage " + std::to_string(s.stage) + " after " +
                       std::to_string(s.iterations) + " accepted " + std::to_string(s.acceptance) +
                       " best " + std::to_string(s.best));
   }
   std::vector<std::string> events;
};

TEST(BasicSimulatedAnnealing, ObserversAreToldOfTheStartBestsAndStagesAndChangeNothing) {
   Rig watched({false, false}, {1, 2}, {0, 1, 0, 0}, {0.0}, 2, 8.0);
   Rig plain({false, false}, {1, 2}, {0, 1, 0, 0}, {0.0}, 2, 8.0);
   Recorder recorder;
   watched.sa.addObserver(recorder);
   limitStages(watched.sa, 2);
   limitStages(plain.sa, 2);
   EXPECT_EQ(watched.run(), plain.run());
   EXPECT_EQ(watched.script.seen, plain.script.seen);
   EXPECT_EQ(watched.rg.uniformDraws, plain.rg.uniformDraws);
   // 00 (0) -> 10 (1) -> 11 (3); then 01 (2, accepted by the draw 0) and 11 again (3, no new best)
   EXPECT_EQ(recorder.events,
             (std::vector<std::string>{"started 0.000000 T=8.000000", "best 1.000000 at 1",
                                       "best 3.000000 at 2",
                                       "stage 1 after 2 accepted 1.000000 best 3.000000",
                                       "stage 2 after 4 accepted 1.000000 best 3.000000"}));
}

TEST(BasicSimulatedAnnealing, NoFirstPairGivesNoSolution) {
   Rig rig({}, {}, {}, {});
   rig.constructive.solution = std::nullopt;
   EXPECT_EQ(rig.run(), "SA search(100)\n");
   EXPECT_EQ(rig.status, SearchStatus::NO_SOLUTION);
   EXPECT_FALSE(rig.sa.best.has_value());
}

TEST(BasicSimulatedAnnealing, ASecondSearchContinuesFromBest) {
   Rig rig({false, false}, {1, 2}, {0, 1}, {}, 1, 4.0);
   limitStages(rig.sa, 1);
   rig.run();
   EXPECT_EQ(rig.sa.best->first, (Bits{true, false}));
   limitStages(rig.sa, 1);
   const std::string out = rig.run();
   EXPECT_EQ(out, "SA search(100)\nBest fo: 3 Found on Iter = 0 and T = 4\nT=2\n");
   EXPECT_EQ(rig.constructive.calls, 1);
   EXPECT_EQ(rig.script.seen.back(), (Bits{true, false}));
}

TEST(BasicSimulatedAnnealing, ListConstructorDrawsANeighbourhoodIndexPerIteration) {
   FixedConstructive constructive(Bits{false, false});
   CountingEvaluator evaluator(false, {1, 2});
   kestrel::BasicInitialSearch<Pair> init(constructive, evaluator);
   ScriptedNS first([](const Pair&) { return std::make_unique<FlipMove>(0); });
   ScriptedNS second([](const Pair&) { return std::make_unique<FlipMove>(1); });
   kestrel::RandGen rg(5);
   SA sa(evaluator, init, {&first, &second}, 0.5, 50, 1.0, rg);
   limitStages(sa, 1);
   CoutCapture quiet;
   sa.search(Stop(100.0));
   EXPECT_EQ(first.calls + second.calls, 50);
   EXPECT_GT(first.calls, 0);
   EXPECT_GT(second.calls, 0);
}

// A whole annealing of a random 0/1 problem, for the same-seed-same-result check.
std::string anneal(unsigned seed) {
   std::vector<double> scores;
   std::mt19937 values(1);
   for (int i = 0; i < 30; ++i) scores.push_back(double(values() % 21) - 10.0);
   FixedConstructive constructive(Bits(30, false));
   CountingEvaluator evaluator(false, scores);
   kestrel::BasicInitialSearch<Pair> init(constructive, evaluator);
   std::mt19937 moves(seed);
   ScriptedNS ns([&moves](const Pair&) { return std::make_unique<FlipMove>(int(moves() % 30)); });
   kestrel::RandGen rg(seed);
   SA sa(evaluator, init, ns, 0.9, 20, 50.0, rg);
   CoutCapture capture;
   sa.search(Stop(100.0));
   std::ostringstream out;
   for (bool b : sa.best->first) out << b;
   return capture.text() + out.str();
}

TEST(BasicSimulatedAnnealing, SameSeedSameResult) {
   EXPECT_EQ(anneal(17), anneal(17));
   EXPECT_NE(anneal(17), anneal(18));
}

}  // namespace
