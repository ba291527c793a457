// SPDX-License-Identifier: MIT
// Tests of the search frame: SearchStatus codes, BasicInitialSearch, GlobalSearch::searchBy
// and the heuristic log text.
#include <type_traits>

#include <gtest/gtest.h>

#include "Kestrel/GlobalSearch.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/SingleObjSearch.hpp"
#include "support/TestComponents.hpp"

namespace {

using namespace testsupport;
using kestrel::SearchStatus;
using Stop = kestrel::StopCriteria<Ev>;

TEST(SearchStatus, OneByteWithSingleBitCodes) {
   static_assert(sizeof(SearchStatus) == 1);
   static_assert(std::is_same_v<std::underlying_type_t<SearchStatus>, std::uint8_t>);
   const std::pair<SearchStatus, int> codes[] = {
       {SearchStatus::NO_REPORT, 0},    {SearchStatus::FAILED, 1},
       {SearchStatus::RUNNING, 2},      {SearchStatus::IMPOSSIBLE, 8},
       {SearchStatus::NO_SOLUTION, 16}, {SearchStatus::IMPROVEMENT, 32},
       {SearchStatus::LOCAL_OPT, 64},   {SearchStatus::GLOBAL_OPT, 128}};
   for (const auto& [status, value] : codes) EXPECT_EQ(static_cast<int>(status), value);
}

TEST(BasicInitialSearch, EvaluatesTheConstructivesSolution) {
   FixedConstructive constructive(Bits{true, false, true});
   CountingEvaluator evaluator;
   kestrel::BasicInitialSearch<Pair> init(constructive, evaluator);
   const auto [pair, status] = init.initialSearch(Stop(4.5));
   EXPECT_EQ(status, SearchStatus::NO_REPORT);
   ASSERT_TRUE(pair.has_value());
   EXPECT_EQ(pair->first, (Bits{true, false, true}));
   EXPECT_EQ(pair->second.evaluation(), 2.0);
   EXPECT_EQ(constructive.lastTimelimit, 4.5);  // the time limit is the constructive's budget
   EXPECT_EQ(evaluator.calls, 1);
}

TEST(BasicInitialSearch, NoSolutionIsAnEmptyPairWithNoReport) {
   FixedConstructive constructive(std::nullopt);
   CountingEvaluator evaluator;
   kestrel::BasicInitialSearch<Pair> init(constructive, evaluator);
   const auto [pair, status] = init.initialSearch(Stop(1.0));
   EXPECT_FALSE(pair.has_value());
   EXPECT_EQ(status, SearchStatus::NO_REPORT);
   EXPECT_EQ(evaluator.calls, 0);
}

// Records what `best` held when the search ran.
struct RecordingSearch : kestrel::SingleObjSearch<Pair> {
   SearchStatus search(const Stop&) override {
      seen = best;
      return SearchStatus::LOCAL_OPT;
   }
   std::optional<Pair> seen;
};

TEST(GlobalSearch, SearchByStartsFromTheGivenPairOrClearsBest) {
   RecordingSearch search;
   EXPECT_FALSE(search.best.has_value());
   EXPECT_TRUE(search.strict);
   std::optional<Pair> start = Pair({true}, Ev(1.0));
   EXPECT_EQ(search.searchBy(start, Stop(1.0)), SearchStatus::LOCAL_OPT);
   ASSERT_TRUE(search.seen.has_value());
   EXPECT_EQ(search.seen->first, Bits{true});
   std::optional<Pair> nothing;
   search.searchBy(nothing, Stop(1.0));
   EXPECT_FALSE(search.seen.has_value());
   EXPECT_FALSE(search.getBestSolution().has_value());
}

TEST(GlobalSearch, LogIsTheEmptyHeuristicText) {
   RecordingSearch search;
   EXPECT_EQ(search.log(), "Empty heuristic log.");
   EXPECT_EQ(search.log().size(), 20u);
}

}  // namespace
