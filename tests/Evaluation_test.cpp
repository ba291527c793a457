// SPDX-License-Identifier: MIT
// Tests of Evaluation and the zero tolerance: values, flags, copying, text and broken contracts.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Kestrel/Evaluation.hpp"
#include "Kestrel/SingleObjValue.hpp"
#include "support/TestComponents.hpp"
#include "support/TestSupport.hpp"

namespace {

using kestrel::Evaluation;
using testsupport::literal;
// NaN compares unequal even to itself, so the cases built on it expect neither a zero, nor
// feasibility, nor equality with another NaN.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Shows the protected zero value.
struct Inspectable : Evaluation<> {
   using Evaluation<>::Evaluation;
   using Evaluation<>::operator=;
   // Inherited constructors leave out the base's copy constructor, so a plain Evaluation<> needs
   // this way in; the copy test uses it to look at the protected zero of a copied record.
   explicit Inspectable(const Evaluation<>& e) : Evaluation<>(e) {}
   double zero() const { return objValZero; }
   // Puts 42.0 where a new object holds 0.0, so that zero() later tells whether a copy or an
   // assignment carried the field over.
   void spoilZero() { objValZero = 42.0; }
};

TEST(NumericTolerance, BoundIsInclusive) {
   struct Case {
      double value;
      bool zero;
   };
   // The bound 0.0001 itself counts as zero on both sides, while 0.00011 is already outside it.
   for (const Case& c :
        {Case{0.0, true}, Case{0.0001, true}, Case{-0.0001, true}, Case{0.00011, false},
         Case{-0.00011, false}, Case{nan, false}, Case{inf, false}}) {
      EXPECT_EQ(kestrel::numeric_is_zero(c.value), c.zero) << c.value;
   }
   double t = 7.5;
   // The argument is changed in place: 7.5 becomes exactly 0.0, however far it was from the
   // tolerance.
   kestrel::numeric_zero(t);
   EXPECT_EQ(t, 0.0);
}

struct TextCase {
   const char* name;
   double obj;
   // Inside this struct the name hides the infinity constant above; it is the infeasibility
   // measure, passed as the second constructor argument.
   double inf;
   bool estimated;
   bool feasible;
   // Trailing spaces count, as the comparison is exact; the line end is left out because only
   // print() adds it.
   std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase; a failure then shows the case's name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class EvaluationTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(EvaluationTextTest, FeasibilityAndText) {
   const TextCase& c = GetParam();
   Evaluation<> e(c.obj, c.inf);
   e.estimated = c.estimated;
   EXPECT_EQ(e.isFeasible(), c.feasible);
   EXPECT_EQ(e.toString(), c.text);
   EXPECT_FALSE(e.isEstimated());  // whatever the field says
   // The capture has to exist before print() is called, or the text would miss it.
   testsupport::CoutCapture capture;
   e.print();
   EXPECT_EQ(capture.text(), c.text + "\n");
}

// The number shown is the objective plus the measure, with six decimals: 12.0 and 0.0001 give
// 12.000100, and -3.5 and 0.00011 give -3.499890. The feasibility mark depends on the measure
// alone, which is why -3999988 still counts as feasible.
INSTANTIATE_TEST_SUITE_P(
    Evaluation, EvaluationTextTest,
    ::testing::Values(TextCase{"Feasible", 5.0, 0.0, false, true,
                               "Evaluation function value = 5.000000   "},
                      TextCase{"MeasureAtTheBound", 12.0, 0.0001, false, true,
                               "Evaluation function value = 12.000100   "},
                      TextCase{"NegativeMeasureAtTheBound", 12.0, -0.0001, false, true,
                               "Evaluation function value = 11.999900   "},
                      TextCase{"MeasureBeyondTheBound", -3.5, 0.00011, false, false,
                               "Evaluation function value = -3.499890 (not feasible)   "},
                      TextCase{"NanMeasure", 1.0, nan, false, false,
                               "Evaluation function value = nan (not feasible)   "},
                      TextCase{"Estimated", 5.0, 0.0, true, true,
                               "Evaluation function value = 5.000000   ESTIMATED "},
                      TextCase{"LargePenalisedValue", 12.0 - 4e6, 0.0, false, true,
                               "Evaluation function value = -3999988.000000   "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Evaluation, ConstructorsSetValuesAndFlags) {
   const Inspectable single(5.0);
   EXPECT_EQ(single.getObjFunction(), 5.0);
   EXPECT_EQ(single.getInfMeasure(), 0.0);
   EXPECT_EQ(single.evaluation(), 5.0);
   EXPECT_FALSE(single.outdated);
   EXPECT_FALSE(single.estimated);
   EXPECT_TRUE(single.isMini);
   EXPECT_EQ(single.zero(), 0.0);

   // A default record reads as 0.0 but is flagged outdated, so that zero is no result yet.
   const Inspectable empty;
   EXPECT_TRUE(empty.outdated);
   EXPECT_EQ(empty.evaluation(), 0.0);

   // The sum is 2.0 + 3.0 = 5.0; the third argument does not enter it, and the fourth sets isMini.
   const Inspectable full(2.0, 3.0, 0.5, false);
   EXPECT_EQ(full.evaluation(), 5.0);
   EXPECT_FALSE(full.isMini);
   EXPECT_FALSE(full.outdated);
}

TEST(Evaluation, CopyTakesValuesAndFlagsButNotTheComponentPart) {
   Inspectable source(3.0, 1.0, 1.0, false);
   source.estimated = true;
   source.outdated = true;
   source.spoilZero();
   source.setMessageLevel(5);
   // The cast selects the constructor from a plain Evaluation<>. The copy's zero is then 0.0 and
   // not the spoilt 42.0, and its verboseLevel is 2 and not the 5 set on the source.
   const Inspectable copy(static_cast<const Evaluation<>&>(source));
   EXPECT_EQ(copy.getObjFunction(), 3.0);
   EXPECT_EQ(copy.getInfMeasure(), 1.0);
   EXPECT_TRUE(copy.outdated);
   EXPECT_TRUE(copy.estimated);
   EXPECT_FALSE(copy.isMini);
   EXPECT_EQ(copy.zero(), 0.0);
   EXPECT_EQ(copy.verboseLevel, 2);
}

// Values, estimated and isMini come from the source; what the target keeps is its zero, 42.0, and
// its verboseLevel, 0.
TEST(Evaluation, AssignmentKeepsTheTargetsZeroAndFlags) {
   Inspectable target(1.0);
   target.spoilZero();
   target.setMessageLevel(0);
   Evaluation<> source(7.0, 2.0, 1.0, false);
   source.estimated = true;
   target = source;
   EXPECT_EQ(target.getObjFunction(), 7.0);
   EXPECT_EQ(target.getInfMeasure(), 2.0);
   EXPECT_TRUE(target.estimated);
   EXPECT_FALSE(target.isMini);
   EXPECT_EQ(target.zero(), 42.0);
   EXPECT_EQ(target.verboseLevel, 0);

   // The reference names the target itself, so the next assignment is a self-assignment and must
   // leave the 7.0 intact.
   const Evaluation<>& self = target;
   target = self;
   EXPECT_EQ(target.getObjFunction(), 7.0);
   target = std::move(source);  // the rvalue form copies alike
   EXPECT_EQ(target.getInfMeasure(), 2.0);
}

// 0.5 + 0.5 equals 1.0 although the parts differ. A gap of 1e-12 is far below the zero tolerance
// and still makes two records unequal.
TEST(Evaluation, EqualsComparesTheSumsExactly) {
   Evaluation<> a(1.0, 0.0);
   EXPECT_TRUE(a.equals(Evaluation<>(0.5, 0.5)));
   EXPECT_FALSE(a.equals(Evaluation<>(1.0 + 1e-12, 0.0)));
   EXPECT_FALSE(Evaluation<>(nan).equals(Evaluation<>(nan)));
}

TEST(Evaluation, DiffIsFinalMinusThis) {
   Evaluation<> a(3.0, 1.0, 1.0, false);
   a.estimated = true;
   // The argument is the final state: 10 - 3 = 7 and 4 - 1 = 3. The result starts with fresh
   // flags, so neither estimated nor the false isMini of the left side passes on.
   const Evaluation<> d = a.diff(Evaluation<>(10.0, 4.0));
   EXPECT_EQ(d.getObjFunction(), 7.0);
   EXPECT_EQ(d.getInfMeasure(), 3.0);
   EXPECT_FALSE(d.outdated);
   EXPECT_FALSE(d.estimated);
   EXPECT_TRUE(d.isMini);
}

TEST(Evaluation, CloneIsADistinctEqualHeapCopy) {
   const Evaluation<> e(4.0, 0.5);
   // clone() hands out a reference to a heap object that the caller owns; the unique_ptr takes its
   // address and deletes it at the end of the test.
   std::unique_ptr<Evaluation<>> copy(&e.clone());
   EXPECT_NE(copy.get(), &e);
   EXPECT_EQ(copy->getObjFunction(), 4.0);
   EXPECT_EQ(copy->getInfMeasure(), 0.5);
}

TEST(EvaluationDeathTest, TextOfAnOutdatedRecordAborts) {
   const Evaluation<> e;
   // EXPECT_DEATH runs the statement in a child process, so the abort does not end the test
   // program.
   EXPECT_DEATH(e.toString(), literal("Assertion `!outdated' failed"));
   EXPECT_DEATH(e.print(), literal("Assertion `!outdated' failed"));
}

TEST(EvaluationDeathTest, UpdateIsUnsupported) {
   const Evaluation<> e(1.0);
   Evaluation<> target(2.0);
#if defined(__GNUC__) && !defined(__clang__)
   // GCC puts the full signature with its template arguments into the assertion message. Other
   // compilers spell it differently, so the other branch checks the end of the message only.
   const std::string where =
       "void kestrel::Evaluation<ObjType>::update(kestrel::Evaluation<ObjType>&) const "
       "[with ObjType = double]: Assertion `false' failed";
#else
   const std::string where = "Assertion `false' failed";
#endif
   EXPECT_DEATH(e.update(target), literal(where));
}

}  // namespace
