// SPDX-License-Identifier: MIT
// Tests of Component: message flags, text output, and the identity table of every class.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrel/Component.hpp"
#include "Kestrel/Direction.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Kestrel/GlobalSearch.hpp"
#include "Kestrel/Heuristics/SA/BasicSimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/SingleObjSearch.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Timer.hpp"
#include "Plumage/FConstructive.hpp"
#include "Plumage/FEvaluator.hpp"
#include "Plumage/FMove.hpp"
#include "Plumage/FNS.hpp"
#include "support/TestComponents.hpp"
#include "support/TestSupport.hpp"

namespace {

using kestrel::Component;
using namespace testsupport;

// A table of rows drives three parameterized tests, and each row pairs a factory with the strings
// that its object must report. The tests build a fresh object through the factory, so no object
// state passes from one test to the next. Rows for searches that need a constructive, an
// evaluator, a neighbourhood or a generator borrow them from one static set, which is built on
// first use. The plain tests after the table cover what rows cannot express: static identities,
// switching message levels, the static helpers of Component and the text log.
struct IdentityCase {
   const char* name;
   std::function<std::unique_ptr<Component>()> make;
   std::string id;
   std::string text;                                   // toString()
   std::vector<std::string> accepted;                  // every string compatible() accepts
   std::optional<std::string> printed = std::nullopt;  // print()'s line when not the text
   std::optional<std::string> logged = std::nullopt;   // log() when not the identity
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name when a
// test fails. Without it the parameter would appear as a dump of raw bytes, because the struct has
// no stream operator.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

// Every identity string of the framework, near misses and odd spellings included.
const std::vector<std::string> probes = {
    "",
    "Kestrel",
    "Kestrel:",
    "kestrel",
    "Kestrel ",
    "Kestrel:Evaluation",
    "KestrelDirection",
    "Kestrel:Direction",
    "Kestrel:Evaluator",
    "Kestrel:Constructive",
    "Kestrel:Move",
    "Kestrel:NS",
    "Kestrel:GeneralEvaluator",
    "StopCriteria",
    "Kestrel:StopCriteria",
    "Kestrel:Timer",
    "Kestrel:RandGen",
    "Kestrel:InitialSearch",
    "Kestrel:BasicInitialSearch",
    "KestrelGlobalSearch:",
    "KestrelGlobalSearch",
    "Kestrel:GlobalSearch",
    "Kestrel:SingleObjSearch",
    "Kestrel:SingleObjSearch:SA:BasicSA",
    "Kestrel:SA:BasicSA",
    "Kestrel:FEvaluator",
    "Kestrel:FConstructive",
    "Kestrel:FMove",
    "Kestrel:FNS",
};

// These four functions supply the callables that the function-backed rows wrap. Their signatures
// have to match what FEvaluator, FConstructive, FMove and FNS accept, while their results are as
// trivial as the types allow.
Ev zero(const Bits&) { return Ev(0.0); }
std::optional<Bits> noSolution(double) { return std::nullopt; }
// Returns the key it was given and leaves the pair untouched. The key 7 of the FMove row is also
// what that row expects print() to write.
int same(const int& k, Pair&) { return k; }
kestrel::uptr<kestrel::Move<Pair>> noMove(const Pair&) { return nullptr; }

using Stop = kestrel::StopCriteria<Ev>;

// Overrides search() and nothing else, so the identity, text and log seen by the table are those
// inherited from GlobalSearch.
struct PlainGlobalSearch : kestrel::GlobalSearch<Pair> {
   kestrel::SearchStatus search(const Stop&) override { return kestrel::SearchStatus::NO_REPORT; }
};
struct PlainSingleObjSearch : kestrel::SingleObjSearch<Pair> {
   kestrel::SearchStatus search(const Stop&) override { return kestrel::SearchStatus::NO_REPORT; }
};

// Collaborators of the searches in the table; they outlive every object made from them.
struct SearchParts {
   // Members are constructed in declaration order, and init receives constructive and evaluator in
   // its constructor. Both must therefore stay above it; moved below, they would be handed over
   // before their lifetime has begun.
   FixedConstructive constructive{std::nullopt};
   CountingEvaluator evaluator;
   kestrel::BasicInitialSearch<Pair> init{constructive, evaluator};
   ScriptedNS ns{nullptr};
   kestrel::RandGen rg{1};
};
// The local static is built on the first call and destroyed at program exit, after the objects
// that the tests hold in local unique_ptrs are gone. All callers share the same set, so a change
// made through one object would be visible to the others.
SearchParts& parts() {
   static SearchParts p;
   return p;
}

// The expected log() of the three search rows, whose log is a message and not their identity.
const std::string heuristicLog = "Empty heuristic log.";

// Rows are filled by position: name, factory, identity, text, accepted strings, then the two
// optional exceptions. A row that stops early leaves the rest at nullopt, which stands for the
// usual rule. The searches must spell out nullopt for printed in order to reach logged. Leaving a
// string out of accepted is a check too: FMove does not list Kestrel:Move, so that probe has to be
// refused, whereas FNS must accept both Kestrel:NS and Kestrel:FNS.
std::vector<IdentityCase> identityCases() {
   return {
       {"Component",
        [] { return std::make_unique<Component>(); },
        "Kestrel",
        "Kestrel",
        {"Kestrel"}},
       {"Evaluation",
        [] { return std::make_unique<Ev>(5.0); },
        "Kestrel:Evaluation",
        "Evaluation function value = 5.000000   ",
        {"Kestrel:Evaluation", "Kestrel"}},
       {"Minimization",
        [] { return std::make_unique<kestrel::Minimization>(); },
        "KestrelDirection",
        "Direction:MIN",
        {"KestrelDirection", "Kestrel"}},
       {"Maximization",
        [] { return std::make_unique<kestrel::Maximization>(); },
        "KestrelDirection",
        "Direction:MAX",
        {"KestrelDirection", "Kestrel"}},
       {"Evaluator",
        [] { return std::make_unique<CountingEvaluator>(); },
        "Kestrel:Evaluator",
        "Direction:MAX",
        {"Kestrel:Evaluator", "KestrelDirection", "Kestrel"}},
       {"Constructive",
        [] { return std::make_unique<FixedConstructive>(std::nullopt); },
        "Kestrel:Constructive",
        "Kestrel:Constructive",
        {"Kestrel:Constructive", "Kestrel"}},
       {"Move",
        [] { return std::make_unique<FlipMove>(0); },
        "Kestrel:Move",
        "Kestrel:Move",
        {"Kestrel:Move", "Kestrel"}},
       {"NS",
        [] { return std::make_unique<ScriptedNS>(nullptr); },
        "Kestrel:NS",
        "Kestrel:NS",
        {"Kestrel:NS", "Kestrel"}},
       {"FEvaluator",
        [] { return std::make_unique<kestrel::FEvaluator<Pair, false>>(zero); },
        "Kestrel:FEvaluator",
        "Direction:MAX",
        {"Kestrel:Evaluator", "KestrelDirection", "Kestrel:FEvaluator", "Kestrel"}},
       {"FConstructive",
        [] { return std::make_unique<kestrel::FConstructive<Bits>>(noSolution); },
        "Kestrel:FConstructive",
        "Kestrel:FConstructive",
        {"Kestrel:Constructive", "Kestrel:FConstructive", "Kestrel"}},
       {"FMove",
        [] { return std::make_unique<kestrel::FMove<int, Pair>>(7, same); },
        "Kestrel:FMove",
        "Kestrel:FMove",
        {"Kestrel:FMove", "Kestrel"},
        "7"},
       {"FNS",
        [] { return std::make_unique<kestrel::FNS<Pair>>(noMove); },
        "Kestrel:FNS",
        "Kestrel:FNS",
        {"Kestrel:NS", "Kestrel:FNS", "Kestrel"}},
       {"Timer",
        [] { return std::make_unique<kestrel::Timer>(false); },
        "Kestrel:Timer",
        "Kestrel:Timer",
        {"Kestrel:Timer", "Kestrel"}},
       {"RandGen",
        [] { return std::make_unique<kestrel::RandGen>(3u); },
        "Kestrel:RandGen",
        "Kestrel:RandGen",
        {"Kestrel:RandGen", "Kestrel"}},
       {"StopCriteria",
        [] { return std::make_unique<Stop>(10.0); },
        "StopCriteria",
        "StopCriteria",
        {"StopCriteria", "Kestrel"}},
       {"BasicInitialSearch",
        [] {
           // The collaborators come from parts() and not from locals of the lambda, which would be
           // gone as soon as the factory returned.
           return std::make_unique<kestrel::BasicInitialSearch<Pair>>(parts().constructive,
                                                                      parts().evaluator);
        },
        "Kestrel:InitialSearch",
        "Kestrel:InitialSearch",
        {"Kestrel:InitialSearch", "Kestrel"}},
       {"GlobalSearch",
        [] { return std::make_unique<PlainGlobalSearch>(); },
        "KestrelGlobalSearch:",
        "KestrelGlobalSearch:",
        {"KestrelGlobalSearch:", "Kestrel"},
        std::nullopt,
        heuristicLog},
       {"SingleObjSearch",
        [] { return std::make_unique<PlainSingleObjSearch>(); },
        "Kestrel:SingleObjSearch",
        "Kestrel:SingleObjSearch",
        {"Kestrel:SingleObjSearch", "Kestrel"},
        std::nullopt,
        heuristicLog},
       {"BasicSimulatedAnnealing",
        [] {
           return std::make_unique<kestrel::BasicSimulatedAnnealing<Pair>>(
               parts().evaluator, parts().init, parts().ns, 0.98, 100, 99999, parts().rg);
        },
        "Kestrel:SingleObjSearch:SA:BasicSA",
        "Kestrel:SingleObjSearch:SA:BasicSA",
        {"Kestrel:SingleObjSearch", "Kestrel:SingleObjSearch:SA:BasicSA", "Kestrel"},
        std::nullopt,
        heuristicLog},
   };
}

class IdentityTest : public ::testing::TestWithParam<IdentityCase> {};

// Compares the object with its row. A new Component class is covered by adding a row and, so that
// the other rows are tested against it, its identity to the probes.
TEST_P(IdentityTest, IdTextLogAndCompatibility) {
   const IdentityCase& c = GetParam();
   const std::unique_ptr<Component> object = c.make();
   EXPECT_EQ(object->id(), c.id);
   EXPECT_EQ(object->toString(), c.text);
   // The Evaluation row shows the difference: its log must be Kestrel:Evaluation although its text
   // begins with "Evaluation function value". A row with logged set replaces this expectation.
   EXPECT_EQ(object->log(), c.logged.value_or(c.id));  // as a rule the identity, not the text
   // Tests refusal as well as acceptance: a probe missing from the row's accepted list must yield
   // false. For GlobalSearch the spelling with the trailing colon is accepted and the one without
   // it is refused.
   for (const std::string& probe : probes) {
      const bool expected =
          std::find(c.accepted.begin(), c.accepted.end(), probe) != c.accepted.end();
      // The quotes around the probe keep the empty string and "Kestrel " with its trailing space
      // recognisable in a failure message.
      EXPECT_EQ(object->compatible(probe), expected) << '"' << probe << '"';
   }
   // Covers accepted strings that are absent from the probes. The loop above would skip such a
   // string silently, and a typing error in a row could then go unnoticed.
   for (const std::string& accepted : c.accepted) {
      EXPECT_TRUE(object->compatible(accepted)) << accepted;
   }
}

TEST_P(IdentityTest, StartsAtMessageLevelTwoWithoutALog) {
   const std::unique_ptr<Component> object = GetParam().make();
   // Level 2 turns on the first two of the five kinds, error and warning, and leaves the other
   // three off.
   EXPECT_EQ(object->verboseLevel, 2);
   EXPECT_TRUE(object->error);
   EXPECT_TRUE(object->warning);
   EXPECT_FALSE(object->information);
   EXPECT_FALSE(object->debug);
   EXPECT_FALSE(object->verbose);
   EXPECT_EQ(object->getLog(), nullptr);
   // The cast to a const reference makes the call go through a const-qualified getLog(), which
   // must give the same null pointer.
   EXPECT_EQ(static_cast<const Component&>(*object).getLog(), nullptr);
}

TEST_P(IdentityTest, PrintWritesTheTextAsOneLine) {
   const std::unique_ptr<Component> object = GetParam().make();
   // The capture starts after the object is made, so that output from its construction cannot mix
   // with the line under test.
   CoutCapture capture;
   object->print();
   // FMove is the row that sets printed: its text is Kestrel:FMove, but the captured output must
   // be 7 and a newline.
   EXPECT_EQ(capture.text(), GetParam().printed.value_or(GetParam().text) + "\n");
}

// The row name becomes the suffix of the test name. GoogleTest requires these suffixes to be
// unique and made of letters, digits and underscores, which limits what a new row may be called.
INSTANTIATE_TEST_SUITE_P(Kestrel, IdentityTest, ::testing::ValuesIn(identityCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Identity, TemplateArgumentsDoNotShowInTheString) {
   using OtherPair = std::pair<std::vector<int>, Ev>;
   // idComponent() is called on the class, so no object is needed. The two instantiations are
   // distinct types and must still share one string.
   EXPECT_EQ(kestrel::Move<Pair>::idComponent(), kestrel::Move<OtherPair>::idComponent());
   EXPECT_EQ(kestrel::NS<Pair>::idComponent(), kestrel::NS<OtherPair>::idComponent());
   EXPECT_EQ(kestrel::Constructive<Bits>::idComponent(),
             kestrel::Constructive<std::vector<int>>::idComponent());
}

// Levels are cumulative: level 3 means error, warning and information together, and level 5 adds
// debug and verbose.
TEST(Component, MessageLevelsTurnOnOneKindEach) {
   Component c;
   c.setSilent();
   EXPECT_FALSE(c.error || c.warning || c.information || c.debug || c.verbose);
   c.setMessageLevel(3);
   EXPECT_TRUE(c.error && c.warning && c.information);
   EXPECT_FALSE(c.debug || c.verbose);
   // getVerboseLevel() reports whether verbose output is on, not the number: at level 3 it must be
   // false, which a returned 3 would not be.
   EXPECT_FALSE(c.getVerboseLevel());
   c.setVerbose();
   EXPECT_TRUE(c.error && c.warning && c.information && c.debug && c.verbose);
   EXPECT_TRUE(c.getVerboseLevel());
   EXPECT_EQ(c.verboseLevel, 5);
}

TEST(Component, TheDeclaredHelpers) {
   kestrel::Log log;
   log.append("old");
   Component c;
   // The log is a local variable, so the test depends on destroyLog() dropping the pointer without
   // deleting the object behind it.
   c.logdata = &log;
   c.initializeLog();
   // initializeLog() must empty the attached log in place; the old text is there so that doing
   // nothing would fail.
   EXPECT_EQ(log.log(), "");
   c.destroyLog();
   EXPECT_EQ(c.getLog(), nullptr);
   EXPECT_FALSE(Component::safe_delete(nullptr));
   // The object must come from new, because the helper deletes it. The result tells whether there
   // was something to delete.
   EXPECT_TRUE(Component::safe_delete(new Component()));
   {
      CoutCapture capture;
      Component::safe_print(&c);
      Component::safe_print(nullptr);
      // A null pointer prints as NULL on its own line instead of being dereferenced.
      EXPECT_EQ(capture.text(), "Kestrel\nNULL\n");
   }
   // The base goes first. Kestrel:NS matches an identity built from it and :FNS, while
   // Kestrel:Move must not match one that starts with Kestrel:NS.
   EXPECT_TRUE(Component::compareBase("Kestrel:NS", kestrel::identity("Kestrel:NS", ":FNS")));
   EXPECT_FALSE(Component::compareBase("Kestrel:Move", "Kestrel:NS:FNS"));
   EXPECT_EQ(Component::typeOfList("int"), "vector<int>");
}

// Pieces are joined without a separator, so "a" and "bc" give "abc".
TEST(Log, AccumulatesAndClears) {
   kestrel::Log log;
   log.append("a");
   log.append("bc");
   EXPECT_EQ(log.log(), "abc");
   log.clear();
   EXPECT_EQ(log.log(), "");
}

}  // namespace
