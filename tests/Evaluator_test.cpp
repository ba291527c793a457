// SPDX-License-Identifier: MIT
// Tests of Evaluator and GeneralEvaluator: re-evaluation of outdated pairs only, comparisons
// of pairs and evaluations, improvement tests and the contract of betterStrict.
#include <string>

#include <gtest/gtest.h>

#include "Kestrel/Evaluator.hpp"
#include "Kestrel/GeneralEvaluator.hpp"
#include "support/TestComponents.hpp"

namespace {

using namespace testsupport;

// Builds a pair whose stored value need not agree with its bits. A test can then tell a kept value
// from a computed one, since CountingEvaluator yields the number of set bits.
Pair stalePair(Bits bits, double storedValue, bool outdated) {
   Pair se(std::move(bits), Ev(storedValue));
   // Set after construction, because an evaluation built from a value starts as not outdated.
   se.second.outdated = outdated;
   return se;
}

TEST(Evaluator, ReevaluateOnlyTouchesAnOutdatedPair) {
   CountingEvaluator ev;
   // Two set bits would evaluate to 2, so a surviving 99 shows that the stored value was kept.
   Pair fresh = stalePair({true, true}, 99.0, false);
   ev.reevaluate(fresh);
   EXPECT_EQ(ev.calls, 0);
   EXPECT_EQ(fresh.second.evaluation(), 99.0);

   Pair old = stalePair({true, true, false}, 99.0, true);
   ev.reevaluate(old);
   EXPECT_EQ(ev.calls, 1);
   EXPECT_EQ(old.second.evaluation(), 2.0);
   EXPECT_FALSE(old.second.outdated);
   // The first call cleared the flag, so a repeat must not raise the count.
   ev.reevaluate(old);
   EXPECT_EQ(ev.calls, 1);
}

TEST(Evaluator, BetterThanOnModifiablePairsRefreshesOutdatedOnesOnly) {
   CountingEvaluator ev;
   Pair a = stalePair({true}, 0.0, false);         // stale but trusted: value 0
   Pair b = stalePair({false, false}, 5.0, true);  // outdated: evaluated to 0
   // The stored 0 of a meets the computed 0 of b: a tie, so a is not better, at the cost of one
   // evaluation.
   EXPECT_FALSE(ev.betterThan(a, b));
   EXPECT_EQ(ev.calls, 1);
   EXPECT_EQ(b.second.evaluation(), 0.0);
   a.second.outdated = true;
   // Only a is outdated this time, so the count rises by one, to 2; the evaluator maximises by
   // default, and 1 beats 0.
   EXPECT_TRUE(ev.betterThan(a, b));  // a is now evaluated to 1
   EXPECT_EQ(ev.calls, 2);
}

// The stored values, -100 against 100, would give the opposite answer; the evaluated ones, 2
// against 1, make a better. Constant pairs cannot take the new values, so the stored -100 remains.
TEST(Evaluator, BetterThanOnConstantPairsAlwaysEvaluatesBoth) {
   CountingEvaluator ev;
   const Pair a = stalePair({true, true}, -100.0, false);
   const Pair b = stalePair({true}, 100.0, false);
   EXPECT_TRUE(ev.betterThan(a, b));
   EXPECT_EQ(ev.calls, 2);
   EXPECT_EQ(a.second.evaluation(), -100.0);
}

// Each row gives the expected answers for both argument orders, so that a tie shows as false twice
// in the strict columns and true twice in the others.
struct StrictCase {
   bool minimizing;
   double a;
   double b;
   bool strictAB;
   bool strictBA;
   bool nonStrictAB;
   bool nonStrictBA;
};

void PrintTo(const StrictCase& c, std::ostream* os) {
   *os << (c.minimizing ? "min " : "max ") << c.a << " vs " << c.b;
}

class StrictTest : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictTest, StrictAndNonStrict) {
   const StrictCase& c = GetParam();
   CountingEvaluator ev(c.minimizing);
   // The comparisons go through the GeneralEvaluator interface, which the evaluator has to serve
   // as well as its own.
   kestrel::GeneralEvaluator<Pair>& general = ev;
   EXPECT_EQ(general.betterStrict(Ev(c.a), Ev(c.b)), c.strictAB);
   EXPECT_EQ(general.betterStrict(Ev(c.b), Ev(c.a)), c.strictBA);
   EXPECT_EQ(general.betterNonStrict(Ev(c.a), Ev(c.b)), c.nonStrictAB);
   EXPECT_EQ(general.betterNonStrict(Ev(c.b), Ev(c.a)), c.nonStrictBA);
}

// A strict win needs a gap beyond the tolerance of 0.0001: 1.0 against 1.0001 or 1.00005 is a tie,
// 1.0002 against 1.0 is not. Minimising turns the winner round, and equal values tie either way.
INSTANTIATE_TEST_SUITE_P(Evaluator, StrictTest,
                         ::testing::Values(StrictCase{false, 1.0, 1.0001, false, false, true, true},
                                           StrictCase{false, 1.0, 1.00005, false, false, true,
                                                      true},
                                           StrictCase{false, 1.0002, 1.0, true, false, true, false},
                                           StrictCase{true, 1.0002, 1.0, false, true, false, true},
                                           StrictCase{true, 7.0, 7.0, false, false, true, true}));

// The cost is compared with zero under the same tolerance. When maximising, 0.0002 is a strict
// gain, both 0.00005 and -0.00005 are ties that pass only the non-strict test, and -0.5 fails it.
TEST(Evaluator, ImprovementsAgainstTheZeroCost) {
   CountingEvaluator max(false);
   kestrel::GeneralEvaluator<Pair>& g = max;
   EXPECT_TRUE(g.isStrictImprovement(Ev(0.0002)));
   EXPECT_FALSE(g.isStrictImprovement(Ev(0.00005)));
   EXPECT_TRUE(g.isNonStrictImprovement(Ev(0.00005)));
   EXPECT_TRUE(g.isNonStrictImprovement(Ev(-0.00005)));
   EXPECT_FALSE(g.isNonStrictImprovement(Ev(-0.5)));
   // Unlike Evaluation::equals, this comparison is tolerant: a gap of 0.00009 still counts as
   // equal.
   EXPECT_TRUE(g.equals(Ev(2.0), Ev(2.00009)));
   // Minimising reverses the sign: a negative cost is now the gain.
   CountingEvaluator min(true);
   EXPECT_TRUE(min.isStrictImprovement(Ev(-0.5)));
   EXPECT_FALSE(min.isNonStrictImprovement(Ev(0.5)));
}

TEST(Evaluator, DefaultsForCostsAndWeight) {
   CountingEvaluator ev;
   EXPECT_TRUE(ev.getAllowCosts());
   EXPECT_EQ(ev.getWeight(), 1.0);
   // The defaults have to be read before this point, as the setters change the same object.
   ev.setAllowCosts(false);
   ev.setWeight(0.5);
   EXPECT_FALSE(ev.getAllowCosts());
   EXPECT_EQ(ev.getWeight(), 0.5);
}

#if defined(__GNUC__) && !defined(__clang__)
// GCC's spelling of the signature, matched to the letter, including the space in "> >"; a change
// to the template parameters or the argument types of betterStrict has to be repeated here.
const std::string betterStrictName =
    "bool kestrel::Evaluator<S, XEv, XES>::betterStrict(const XEv&, const XEv&) [with S = "
    "std::vector<bool>; XEv = kestrel::Evaluation<>; XES = std::pair<std::vector<bool>, "
    "kestrel::Evaluation<> >]: ";
#else
// With no prefix the death test below checks the assertion text alone.
const std::string betterStrictName;
#endif

TEST(EvaluatorDeathTest, BetterStrictRefusesOutdatedEvaluationsFirstArgumentFirst) {
   CountingEvaluator ev;
   Ev outdated;
   const Ev fresh(1.0);
   // Both arguments are outdated, so the mention of e1 proves which check comes first; e2 can only
   // be reported once the first argument is fresh, as in the next call.
   EXPECT_DEATH(ev.betterStrict(outdated, outdated),
                literal(betterStrictName + "Assertion `!e1.outdated' failed"));
   EXPECT_DEATH(ev.betterStrict(fresh, outdated),
                literal(betterStrictName + "Assertion `!e2.outdated' failed"));
   EXPECT_DEATH(ev.betterNonStrict(outdated, fresh), literal("Assertion `!e1.outdated' failed"));
}

// All three evaluations are fresh, so the abort does not come from an outdated flag: the expected
// message is that of the unconditional assertion, the same text that Evaluation::update gives.
TEST(EvaluatorDeathTest, IsImprovingStrictlyNeedsAnUnsupportedUpdate) {
   CountingEvaluator ev;
   EXPECT_DEATH(ev.isImprovingStrictly(Ev(1.0), Ev(2.0), Ev(3.0)),
                literal("Assertion `false' failed"));
}

}  // namespace
