// SPDX-License-Identifier: MIT
// Tests of the function-pointer adapters: each passes its function's result on unchanged, and
// FMove builds its reverse move from what its apply function returns.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Plumage/FConstructive.hpp"
#include "Plumage/FEvaluator.hpp"
#include "Plumage/FMove.hpp"
#include "Plumage/FNS.hpp"
#include "support/TestComponents.hpp"
#include "support/TestSupport.hpp"

namespace {

using namespace testsupport;
using kestrel::uptr;
using Flip = kestrel::FMove<int, Pair>;
using BaseMove = kestrel::Move<Pair>;

// Written by each call of applyReturningNext and shared by the tests. The two tests that read it
// apply a move first, so a value left by an earlier test cannot pass for theirs.
int lastApplied = -1;
// Returns k + 1 rather than k, so that data taken from the result can be told from the move's own:
// applying 1 gives a reverse holding 2. That reverse would flip another bit, not undo the first. k
// must index an existing bit, since the access is unchecked.
int applyReturningNext(const int& k, Pair& se) {
   se.first[k].flip();
   lastApplied = k;
   return k + 1;
}
bool onlyEven(const int& k, const Pair&) { return k % 2 == 0; }
// Ignores both moves, so a true result can be told from the default comparison, which is false
// even for a move and itself.
bool alwaysEqual(const int&, const BaseMove&) { return true; }

TEST(FMove, DefaultsApplyEverywhereAndNeverCompareEqual) {
   Flip move(0, applyReturningNext);
   EXPECT_TRUE(move.canBeApplied(Pair()));
   EXPECT_FALSE(move == move);
   EXPECT_TRUE(move != move);
   // The outer parentheses keep the comma between the template arguments from splitting the
   // macro's arguments.
   EXPECT_EQ(move.fCanBeApplied, (kestrel::fDefaultCanBeApplied<int, Pair>));
   EXPECT_EQ(move.fCompareEq, (kestrel::fDefaultCompareEq<int, Pair>));
}

TEST(FMove, ReverseHoldsWhatApplyReturnedAndTheSameFunctions) {
   Flip move(1, applyReturningNext, onlyEven, alwaysEqual);
   Pair se({false, false, false}, Ev(0.0));
   // apply does not ask fCanBeApplied first: the data is 1, which onlyEven refuses, yet the bit is
   // flipped.
   uptr<BaseMove> reverse = move.apply(se);
   EXPECT_EQ(se.first, (Bits{false, true, false}));
   EXPECT_EQ(lastApplied, 1);
   EXPECT_EQ(move.m, 1);              // the applied move is unchanged
   EXPECT_FALSE(se.second.outdated);  // apply alone leaves the evaluation alone
   // Casting to a reference throws std::bad_cast if the reverse is of another type, which fails
   // the test.
   auto& r = dynamic_cast<Flip&>(*reverse);
   EXPECT_EQ(r.m, 2);
   EXPECT_EQ(r.fApply, &applyReturningNext);
   EXPECT_EQ(r.fCanBeApplied, &onlyEven);
   EXPECT_EQ(r.fCompareEq, &alwaysEqual);
   // The reverse holds 2, which is even, and the applied move still holds 1, so the same function
   // gives opposite answers.
   EXPECT_TRUE(r.canBeApplied(se));
   EXPECT_FALSE(move.canBeApplied(se));
   EXPECT_TRUE(r == move);
}

// The path of a search that keeps no reverse move: the same change, the evaluation marked
// outdated, the neighbourhood's hook run.
TEST(FMove, AnUpdateWithoutReverseMakesTheSameChange) {
   struct Counted : Flip {
      using Flip::Flip;
      void updateNeighStatus(Pair&) override { ++hooks; }
      int hooks = 0;
   };
   Counted move(2, applyReturningNext);
   Pair se({false, false, false}, Ev(0.0));
   move.applyUpdateWithoutReverse(se);
   EXPECT_EQ(se.first, (Bits{false, false, true}));
   EXPECT_EQ(lastApplied, 2);
   EXPECT_TRUE(se.second.outdated);
   EXPECT_EQ(move.hooks, 1);
}

TEST(FMove, PrintWritesOnlyTheData) {
   Flip move(7, applyReturningNext);
   // Must exist before print() runs, or the output would miss it.
   CoutCapture capture;
   move.print();
   EXPECT_EQ(capture.text(), "7\n");
}

std::optional<Bits> nothing(double) { return std::nullopt; }
// The first bit depends on t, which shows that the argument reaches the function: 3 gives {true,
// true}, 0 gives {false, true}.
std::optional<Bits> twoBits(double t) { return Bits{t > 1, true}; }

TEST(FConstructive, PassesTheResultOnUnchanged) {
   kestrel::FConstructive<Bits> empty(nothing);
   EXPECT_FALSE(empty.generateSolution(3).has_value());
   kestrel::FConstructive<Bits> some(twoBits);
   EXPECT_EQ(some.generateSolution(3), (Bits{true, true}));
   EXPECT_EQ(some.generateSolution(0), (Bits{false, true}));
}

uptr<BaseMove> noMove(const Pair&) { return nullptr; }
// Holds 1, which onlyEven refuses: randomMove hands the move out, validRandomMove gives null
// instead.
uptr<BaseMove> oddMove(const Pair&) {
   return std::make_unique<Flip>(1, applyReturningNext, onlyEven);
}

TEST(FNS, PassesNullOnAndValidRandomMoveFiltersRefusedMoves) {
   kestrel::FNS<Pair> none(noMove);
   EXPECT_EQ(none.randomMove(Pair()), nullptr);
   EXPECT_EQ(none.validRandomMove(Pair()), nullptr);
   kestrel::FNS<Pair> odd(oddMove);
   EXPECT_NE(odd.randomMove(Pair()), nullptr);
   EXPECT_EQ(odd.validRandomMove(Pair()), nullptr);
}

// Sets a nonzero infeasibility and the estimated flag, so that losing either on the way through
// the adapter would show.
Ev ones(const Bits& s) {
   double count = 0;
   for (bool b : s) count += b;
   Ev e(count, 0.5);
   e.estimated = true;
   return e;
}

TEST(FEvaluator, SenseFollowsTheTemplateArgument) {
   kestrel::FEvaluator<Pair, true> min(ones);
   kestrel::FEvaluator<Pair, false> max(ones);
   EXPECT_TRUE(min.isMinimization());
   EXPECT_FALSE(max.isMinimization());
   // Both pairs carry the same infeasibility, 0.5, so the objectives 1 and 2 decide the
   // comparisons.
   const Pair one({true, false}, ones({true, false}));
   const Pair two({true, true}, ones({true, true}));
   EXPECT_TRUE(min.betterStrict(one.second, two.second));
   EXPECT_FALSE(max.betterStrict(one.second, two.second));
   EXPECT_TRUE(max.betterThan(two, one));
   EXPECT_EQ(max.toString(), "Direction:MAX");
   EXPECT_EQ(min.toString(), "Direction:MIN");
}

TEST(FEvaluator, PassesTheEvaluationOnFlagsIncluded) {
   kestrel::FEvaluator<Pair, false> ev(ones);
   const Ev e = ev.evaluate({true, true, true});
   EXPECT_EQ(e.getObjFunction(), 3.0);
   EXPECT_EQ(e.getInfMeasure(), 0.5);
   EXPECT_TRUE(e.estimated);
}

}  // namespace
