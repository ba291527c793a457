// SPDX-License-Identifier: MIT
// Tests of Timer and StopCriteria: elapsed time, the destruction message, the default stop
// rule's time and count tests, and copies that keep testing their own fields.
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"

namespace {

using kestrel::Timer;
using Ev = kestrel::Evaluation<>;
using Stop = kestrel::StopCriteria<Ev>;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(Timer, MeasuresElapsedTimeInConsistentUnits) {
   Timer t(false);
   sleepMs(20);
   const double micro = t.inMicroSecs();
   const double secs = t.inSecs();
   EXPECT_GE(micro, 20000.0);
   EXPECT_GE(secs, 0.02);
   EXPECT_LT(secs, micro * 1e-6 + 0.5);
   EXPECT_GE(t.inMilliSecs(), 20.0);
   EXPECT_GE(t.now(), secs);
}

TEST(Timer, AssigningAFreshTimerRestartsIt) {
   Timer t(false);
   sleepMs(100);
   const double before = t.inSecs();
   t = Timer(false);
   EXPECT_LT(t.inSecs(), before);
}

TEST(Timer, DestructionMessageOnlyWhenAsked) {
   testing::internal::CaptureStdout();
   { Timer quiet(false); }
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
   testing::internal::CaptureStdout();
   { Timer loud(true); }
   const std::string text = testing::internal::GetCapturedStdout();
   EXPECT_TRUE(std::regex_match(text, std::regex("Spent time: [0-9]+\\.[0-9]{6} secs\n"))) << text;
}

TEST(StopCriteria, TheTimeLimitConstructorSetsTheDefaults) {
   const Stop stop(10.0);
   EXPECT_EQ(stop.timelimit, 10.0);
   EXPECT_EQ(stop.maxEvCount, 0u);
   EXPECT_EQ(stop.xshCount, 0u);
   EXPECT_TRUE(stop.target_f.outdated);  // a default-constructed evaluation
   EXPECT_FALSE(stop.shouldStop(std::nullopt));
}

TEST(StopCriteria, ZeroTimeLimitNeverStopsOnTime) {
   const Stop stop(0.0);
   sleepMs(5);
   EXPECT_FALSE(stop.timerExpired());
   EXPECT_FALSE(stop.shouldStop(std::nullopt));
}

TEST(StopCriteria, NegativeTimeLimitStopsAtOnce) {
   const Stop stop(-1.0);
   EXPECT_TRUE(stop.shouldStop(std::nullopt));
   EXPECT_TRUE(stop.shouldStop(Ev(5.0)));
}

TEST(StopCriteria, ReachedTimeLimitStopsWhateverTheBest) {
   const Stop stop(0.01);
   sleepMs(15);
   EXPECT_TRUE(stop.shouldStop(std::nullopt));
   EXPECT_TRUE(stop.shouldStop(Ev(1.0)));
}

TEST(StopCriteria, CountTestFiresOnlyOnceEvaluationsAreCounted) {
   Stop stop(0.0);
   stop.maxEvCount = 1;
   EXPECT_FALSE(stop.evCountExpired());
   EXPECT_FALSE(stop.shouldStop(std::nullopt));
   stop.incEvaluationCount(1);
   EXPECT_TRUE(stop.shouldStop(std::nullopt));
   stop.maxEvCount = 0;  // no limit
   EXPECT_FALSE(stop.shouldStop(std::nullopt));
   stop.maxEvCount = 3;
   EXPECT_FALSE(stop.shouldStop(std::nullopt));
}

TEST(StopCriteria, ACopiedDefaultRuleTestsTheCopy) {
   Stop original(1000.0);
   const Stop copy = original.newStopCriteriaWithTL(500.0);
   original.timelimit = -1.0;
   EXPECT_TRUE(original.shouldStop(std::nullopt));
   EXPECT_FALSE(copy.shouldStop(std::nullopt));
   Stop assigned(-1.0);
   assigned = copy;
   EXPECT_FALSE(assigned.shouldStop(std::nullopt));
   EXPECT_EQ(assigned.timelimit, 500.0);
}

TEST(StopCriteria, ReplaceableRuleAndEmptiedRule) {
   Stop stop([](const std::optional<Ev>& best) { return best && best->evaluation() >= 7.0; });
   EXPECT_FALSE(stop.shouldStop(Ev(6.0)));
   EXPECT_TRUE(stop.shouldStop(Ev(7.0)));
   stop.stopBy = nullptr;
   EXPECT_THROW(stop.shouldStop(std::nullopt), std::bad_function_call);
}

TEST(StopCriteria, TargetConstructorAndTimeLimitUpdate) {
   Stop stop(3.0, Ev(9.0));
   EXPECT_EQ(stop.target_f.evaluation(), 9.0);
   stop.updateTimeLimit(-1.0);
   EXPECT_TRUE(stop.shouldStop(std::nullopt));
   EXPECT_EQ(&stop.start(), &stop);
}

}  // namespace
