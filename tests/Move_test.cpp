// SPDX-License-Identifier: MIT
// Tests of the Move, NS and Constructive contracts: applyUpdate and the outdated protocol,
// validRandomMove's single draw, and the defaults a move inherits.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Kestrel/Constructive.hpp"
#include "Kestrel/Move.hpp"
#include "Kestrel/NS.hpp"
#include "support/TestComponents.hpp"

// The framework only declares the multi-objective record; a stand-in is enough to call costMEV.
template <>
class kestrel::MultiEvaluation<double> {};

namespace {

using namespace testsupport;
using kestrel::uptr;
using M = kestrel::Move<Pair>;

// The move flips bit 1 and hands back the move that undoes it. The old value stays readable, but
// the flag says it no longer belongs to the solution.
TEST(Move, ApplyUpdateMarksOutdatedKeepsOldValuesAndReturnsTheReverse) {
   Pair se({true, false, true}, Ev(2.0));
   FlipMove move(1);
   uptr<M> reverse = move.applyUpdate(se);
   EXPECT_EQ(se.first, (Bits{true, true, true}));
   EXPECT_TRUE(se.second.outdated);
   EXPECT_EQ(se.second.evaluation(), 2.0);  // stale until re-evaluated
   EXPECT_FALSE(se.second.estimated);
   ASSERT_NE(reverse, nullptr);
   // Cleared by hand, so that the last check shows the reverse move setting the flag again.
   se.second.outdated = false;
   reverse->applyUpdate(se);
   EXPECT_EQ(se.first, (Bits{true, false, true}));
   EXPECT_TRUE(se.second.outdated);
}

TEST(Move, ApplyUpdateCallsTheNeighbourhoodStatusHook) {
   // The hook records bit 0 as it finds it. The bit starts false and the move flips it, so 1 means
   // the hook ran after the change, 0 would mean before, and -1 not at all.
   struct HookedMove : FlipMove {
      using FlipMove::FlipMove;
      void updateNeighStatus(Pair& se) override { seenBit = se.first[0]; }
      int seenBit = -1;
   };
   Pair se({false}, Ev(0.0));
   HookedMove move(0);
   move.applyUpdate(se);
   EXPECT_EQ(move.seenBit, 1);  // called after the move was applied
}

// The order to keep is: draw a move for the current pair, apply it to a copy with applyUpdate,
// then call reevaluate, which does work only while the copy is marked outdated.
TEST(Move, OutdatedProtocolEvaluatesAChangedPairOnce) {
   CountingEvaluator ev;
   ScriptedNS ns([](const Pair&) { return std::make_unique<FlipMove>(0); });
   const Pair current({false, true}, ev.evaluate({false, true}));
   // Building the current pair already used the evaluator, so the count restarts here.
   ev.calls = 0;
   Pair candidate = current;
   uptr<M> move = ns.validRandomMove(current);
   ASSERT_NE(move, nullptr);
   move->applyUpdate(candidate);
   ev.reevaluate(candidate);
   EXPECT_EQ(ev.calls, 1);
   // Flipping bit 0 of {false, true} gives {true, true}, which evaluates to 2.
   EXPECT_EQ(candidate.second.evaluation(), 2.0);
   EXPECT_TRUE(ev.betterStrict(candidate.second, current.second));
   // The first call cleared the mark, so this one leaves the count at 1.
   ev.reevaluate(candidate);
   EXPECT_EQ(ev.calls, 1);
}

TEST(NS, ValidRandomMoveWithoutAMoveGivesNull) {
   ScriptedNS ns([](const Pair&) { return nullptr; });
   EXPECT_EQ(ns.validRandomMove(Pair()), nullptr);
   EXPECT_EQ(ns.calls, 1);
}

TEST(NS, ValidRandomMoveDropsARefusedMoveWithoutRetrying) {
   // The counter is static and shared by all FlipMove objects, so it must be reset before it is
   // used.
   FlipMove::canBeAppliedCalls = 0;
   // The false argument makes the move refuse to be applied. One draw and one check must then end
   // in null, and a caller has to expect null even where moves exist.
   ScriptedNS ns([](const Pair&) { return std::make_unique<FlipMove>(0, false); });
   EXPECT_EQ(ns.validRandomMove(Pair()), nullptr);
   EXPECT_EQ(ns.calls, 1);
   EXPECT_EQ(FlipMove::canBeAppliedCalls, 1);
}

TEST(NS, ValidRandomMoveHandsOutAnApplicableMove) {
   ScriptedNS ns([](const Pair&) { return std::make_unique<FlipMove>(3); });
   const uptr<M> move = ns.validRandomMove(Pair());
   ASSERT_NE(move, nullptr);
   // The cast to a reference throws if the move handed out is of another type.
   EXPECT_EQ(dynamic_cast<FlipMove&>(*move).k, 3);
}

// The defaults promise little: no independence from other moves, no local optimum and no cost, so
// a caller must be ready for an empty cost or a null costMEV.
TEST(Move, DefaultsOfAMoveThatOverridesNothingElse) {
   FlipMove move(2);
   const Pair se({false, false, false}, Ev(0.0));
   EXPECT_EQ(move.mid(), 0u);
   EXPECT_TRUE(move.hasReverse());
   EXPECT_FALSE(move.independentOf(FlipMove(1)));
   EXPECT_FALSE(move.isPartialLocalOptimum(se));
   EXPECT_FALSE(move.cost(se, true).has_value());
   EXPECT_EQ(move.costMEV(kestrel::MultiEvaluation<>(), se, false), nullptr);
   // Inequality follows the move's own equality: flips of bits 2 and 1 differ, two flips of bit 2
   // do not.
   EXPECT_TRUE(move != FlipMove(1));
   EXPECT_FALSE(move != FlipMove(2));
}

TEST(Constructive, GeneratesOrYieldsNothing) {
   FixedConstructive some(Bits{true});
   EXPECT_EQ(some.generateSolution(2.5), (Bits{true}));
   // The time limit must reach the component unchanged.
   EXPECT_EQ(some.lastTimelimit, 2.5);
   FixedConstructive none(std::nullopt);
   EXPECT_FALSE(none.generateSolution(0).has_value());
}

}  // namespace
