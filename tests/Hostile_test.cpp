// SPDX-License-Identifier: MIT
// Hostile instance files through the real program: each ends in a complete run or in exit
// status 1 with a clear message, never in a signal or a hang.
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/DriverSupport.hpp"
#include "support/TestSupport.hpp"

namespace {

using namespace driversupport;
namespace fs = std::filesystem;

struct HostileCase {
   const char* name;
   // A std::string and not a char pointer, because an instance may hold NUL bytes.
   std::string instance;
   std::string message;  // empty: a complete run; else the error line must contain it
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, CompletesOrFailsCleanly) {
   const HostileCase& c = GetParam();
   const RunResult run = runOn(c.instance, 30);  // ten seconds of annealing plus loading
   // When the program did not exit by itself, status holds the signal number.
   ASSERT_TRUE(run.exited) << "killed by signal " << run.status;
   if (c.message.empty()) {
      // completeRun receives only the run, so the instance it belongs to is loaded first.
      loadModel(c.instance);
      EXPECT_TRUE(completeRun(run));
   } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      // The first line break must also be the last character. An empty text would pass here, since
      // npos equals 0 - 1, but the check above has then already failed.
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
   }
}

// A count of n needs 2 + 2n integers: with n = 2 that is 6, and the NUL ends the input after 4.
// That case passes its length, 12, since the string would otherwise stop at the NUL. The byte
// order mark is a literal of its own because a following "1" would be read as part of the hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Driver, HostileFileTest,
    ::testing::Values(
        HostileCase{"EmptyFile", "", "the file ends after 0 integers"},
        HostileCase{"OnlySeparators", " \r\n\t  \n\n", "the file ends after 0 integers"},
        HostileCase{"NulByteInTheMiddle", std::string("2 9 1 2\0 3 4", 12),
                    "the file ends after 4 integers; 6 are needed"},
        HostileCase{"ByteOrderMark",
                    "\xef\xbb\xbf"
                    "1 5 2 3",
                    "a UTF-8 byte order mark"},
        HostileCase{"CrlfLineEnds", "2\r\n9\r\n1 2\r\n3 4\r\n", ""},
        HostileCase{"HugeItemCount", "2147483647 5 1 2", "larger than the file can hold"},
        HostileCase{"NoItems", "0 10", ""}, HostileCase{"NegativeCapacity", "3 -5 3 4 5 1 2 3", ""},
        HostileCase{"ZeroCapacityAndWeights", "3 0 3 4 5 0 0 1", ""},
        HostileCase{"NegativeWeightsAndProfits", "3 4 -3 4 5 -2 6 1", ""},
        HostileCase{"ValuesAtTheIntLimits",
                    "2 2147483647 2147483647 -2147483648 2147483647 -2147483648", ""},
        HostileCase{"CapacityPastTheIntLimit", "1 2147483648 1 1",
                    "the capacity is not an integer in the int range"},
        HostileCase{"WeightPastTheIntLimit", "1 5 1 -2147483649",
                    "weight 0 is not an integer in the int range"},
        HostileCase{"TokenWithTrailingLetters", "1 5 12abc 3", ""},
        HostileCase{"TrailingGarbage", "1 5 2 3 garbage \x01\x02 \xff 9", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileFile, DirectoryInPlaceOfTheFile) {
   testsupport::TempDir dir;
   // A folder takes the instance's name, so the program is started directly and not through runOn,
   // which takes the text of an instance.
   fs::create_directory(dir.path() / instanceName);
   const RunResult run = runProgram(KP_PROGRAM, dir.path(), {}, 30);
   ASSERT_TRUE(run.exited);
   EXPECT_EQ(run.status, 1);
   EXPECT_NE(run.err.find("is a directory"), std::string::npos) << run.err;
}

TEST(HostileFile, AMillionItems) {
   // The seed is fixed, and the standard defines the output of mt19937, so the same instance is
   // built on each run.
   std::mt19937 gen(1000000);
   std::ostringstream text;
   const int n = 1000000;
   // The capacity, 250 million, fits an int and is about half the expected total weight of some
   // 500 million, so a solution has to choose among the items.
   text << n << "\n" << 250 * n << "\n";
   // Writes two numbers per item, each from 1 to 1000, with a line break after every twentieth.
   for (int i = 0; i < 2 * n; ++i) text << 1 + gen() % 1000 << (i % 20 == 19 ? '\n' : ' ');
   // The limit is four times that of the small cases, to leave time for reading two million
   // numbers.
   const RunResult run = runOn(text.str(), 120);
   loadModel(text.str());
   EXPECT_TRUE(completeRun(run));
}

}  // namespace
