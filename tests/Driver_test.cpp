// SPDX-License-Identifier: MIT
// End-to-end tests of the driver: the real program run in a temporary directory on instance files.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KP-plume.hpp"
#include "support/DriverSupport.hpp"
#include "support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using namespace driversupport;

// Starts the real program as a child process in a temporary directory and judges it by exit
// status, standard output and standard error. Parameter tables feed it well-formed and malformed
// instances, and single tests cover file system conditions such as a missing, read-only or
// unreadable file. Where the output depends on random choices, the test loads the same instance
// into its own copy of the model and recomputes the evaluation from the printed bits. The full run
// is read line by line, since the number of improvement lines varies.
struct LoadCase {
   const char* name;
   std::string instance;
   std::string echo;  // the first stage's output after the banner
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadStageTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadStageTest, EchoesTheInstanceByteForByte) {
   const RunResult run = runOn(GetParam().instance);
   // Must hold before the status is read: for a child that did not exit by itself, status carries
   // a signal number.
   ASSERT_TRUE(run.exited);
   EXPECT_EQ(run.status, 0) << run.err;
   // Compares a prefix, because the later stages print a random solution after the echo.
   EXPECT_TRUE(startsWith(run.out, loadBanner + GetParam().echo)) << run.out;
}

// The integers are n, the capacity, then n profits and n weights, in whatever layout. In the last
// layout case n = 2, so reading stops after 2 + 2 * 2 = 6 integers and the rest, even the letters,
// must not matter. An empty instance still prints its two blank lines for profits and weights.
INSTANTIATE_TEST_SUITE_P(
    Driver, LoadStageTest,
    ::testing::Values(
        LoadCase{"ThreeItems", "3 10\n5 4 3\n2 3 4\n",
                 "n=3 Q=10\np[0]=5 p[1]=4 p[2]=3 \nw[0]=2 w[1]=3 w[2]=4 \n"
                 "n\xc3\xbamero de elementos na mochila:3\n"},
        LoadCase{"NoItems", "0 7", "n=0 Q=7\n\n\nn\xc3\xbamero de elementos na mochila:0\n"},
        LoadCase{"PlusSignsAreNotEchoed", "+1 +5 +2 +3",
                 "n=1 Q=5\np[0]=2 \nw[0]=3 \nn\xc3\xbamero de elementos na mochila:1\n"},
        LoadCase{
            "AnyLayoutAndTrailingIntegersIgnored", "2\r\n\r\n9\t1\n\n2 3\n4 77 x y",
            "n=2 Q=9\np[0]=1 p[1]=2 \nw[0]=3 w[1]=4 \nn\xc3\xbamero de elementos na mochila:2\n"},
        LoadCase{"NegativeValues", "1 -5 -2 -3",
                 "n=1 Q=-5\np[0]=-2 \nw[0]=-3 \nn\xc3\xbamero de elementos na mochila:1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, LoadsTheShippedDefaultInstance) {
   TempDir dir;
   // The program gets no file name here, so the copy has to keep the name it looks for in its
   // working directory.
   fs::copy_file(fs::path(KP_DATA) / instanceName, dir.path() / instanceName);
   const RunResult run = runProgram(KP_PROGRAM, dir.path());
   EXPECT_EQ(run.status, 0) << run.err;
   EXPECT_TRUE(startsWith(run.out, loadBanner + "n=100 Q=995\np[0]=94 p[1]=506 ")) << run.out;
   // The leading newline ties the match to the start of a line.
   EXPECT_NE(run.out.find("\nn\xc3\xbamero de elementos na mochila:100\n"), std::string::npos);
}

// Makes a file unwritable even for root, whom file modes do not stop.
bool makeUnwritable(const fs::path& file) {
   // For an ordinary user the mode bits are enough. Root needs the immutable attribute, which the
   // kernel enforces regardless of privileges.
   if (geteuid() != 0) {
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      return true;
   }
   // The attribute calls work on an open descriptor, and read access is enough for them.
   const int fd = open(file.c_str(), O_RDONLY);
   if (fd < 0) return false;
   int flags = 0;
   // The current flags are read first so that setting one bit keeps the others. If reading fails,
   // the write below is skipped, and the false result lets the caller skip the test, for instance
   // on a file system without this attribute.
   bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
   flags |= FS_IMMUTABLE_FL;
   done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
   close(fd);
   return done;
}

void makeWritable(const fs::path& file) {
   // Nothing to undo for an ordinary user: deleting a file depends on the permissions of its
   // directory, not on the file's own mode.
   if (geteuid() != 0) return;
   const int fd = open(file.c_str(), O_RDONLY);
   int flags = 0;
   if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      // Clears the one bit and writes the other flags back as they were. An immutable file cannot
      // be deleted, even by root, so this has to happen before the temporary directory can be
      // removed.
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
   }
   if (fd >= 0) close(fd);
}

TEST(Driver, LoadsAReadOnlyInstance) {
   TempDir dir;
   const fs::path file = dir.write(instanceName, "1 5 2 3");
   if (!makeUnwritable(file)) {
      GTEST_SKIP() << "cannot make a file unwritable here (root needs the immutable attribute)";
   }
   const RunResult run = runProgram(KP_PROGRAM, dir.path());
   // Follows directly after the run. An assertion that returns early, placed between the two,
   // would leave an immutable file behind.
   makeWritable(file);
   EXPECT_EQ(run.status, 0) << run.err;
   EXPECT_TRUE(startsWith(run.out, loadBanner + "n=1 Q=5\np[0]=2 \nw[0]=3 \n")) << run.out;
}

// A bad instance: exit status 1, one line on standard error, nothing after the echo so far.
struct BadCase {
   const char* name;
   std::string instance;  // the file's content
   std::string echo;      // standard output after the banner, exactly
   std::string message;   // what the error line says after the file name
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInstanceTest : public ::testing::TestWithParam<BadCase> {};

// Both streams are compared in full, so a second error line or any output from a later stage fails
// the test.
TEST_P(BadInstanceTest, FailsWithOneClearLine) {
   const BadCase& c = GetParam();
   const RunResult run = runOn(c.instance);
   ASSERT_TRUE(run.exited) << "signal " << run.status;
   EXPECT_EQ(run.status, 1);
   // Values are echoed as they are read, so the echo stops at the value before the bad one.
   EXPECT_EQ(run.out, loadBanner + c.echo);
   EXPECT_EQ(run.err, "error: " + instanceName + ": " + c.message + "\n");
}

// The needed count is 2 + 2n once n is known, so n = 3 gives 8; an empty file can ask for just the
// first 2. The NUL case passes its length of 12, because construction from a plain literal would
// stop at the NUL byte. In the last case 2n is 4000000000, more than a 32-bit int can hold, and
// the 4 bytes left after the capacity are " 1 2".
INSTANTIATE_TEST_SUITE_P(
    Driver, BadInstanceTest,
    ::testing::Values(
        BadCase{"EmptyFile", "", "", "the file ends after 0 integers; 2 are needed"},
        BadCase{"OnlyTheItemCount", "3\n", "",
                "the file ends after 1 integer; 8 are needed (2 + 2n with n = 3)"},
        BadCase{"EndsInTheWeights", "3 10 5 4 3 2", "n=3 Q=10\np[0]=5 p[1]=4 p[2]=3 \nw[0]=2 ",
                "the file ends after 6 integers; 8 are needed (2 + 2n with n = 3)"},
        BadCase{"NulByteEndsTheFile", std::string("2 9 1 2\0 3 4", 12), "n=2 Q=9\np[0]=1 p[1]=2 \n",
                "the file ends after 4 integers; 6 are needed (2 + 2n with n = 2)"},
        BadCase{"ItemCountNotAnInteger", "abc 5", "",
                "the item count is not an integer in the int range: \"abc\""},
        BadCase{"CapacityNotAnInteger", "3 x10 1 2 3 4 5 6", "",
                "the capacity is not an integer in the int range: \"x10\""},
        BadCase{"ProfitOutOfRange", "2 5 1 99999999999 1 1", "n=2 Q=5\np[0]=1 ",
                "profit 1 is not an integer in the int range: \"99999999999\""},
        BadCase{"WeightNotAnInteger", "2 5 1 2 1 -", "n=2 Q=5\np[0]=1 p[1]=2 \nw[0]=1 ",
                "weight 1 is not an integer in the int range: \"-\""},
        BadCase{"UnprintableTokenIsEscaped", "1 5 \x01\x7f 2", "n=1 Q=5\n",
                "profit 0 is not an integer in the int range: \"\\x01\\x7f\""},
        BadCase{"NegativeItemCount", "-1 5", "", "the item count is negative: -1"},
        BadCase{"ItemCountBeyondTheFile", "2000000000 5 1 2", "",
                "the item count 2000000000 is larger than the file can hold: 4000000000 more "
                "integers are needed and only 4 bytes remain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, MissingInstanceFile) {
   TempDir dir;
   const RunResult run = runProgram(KP_PROGRAM, dir.path());
   EXPECT_EQ(run.status, 1);
   // The banner comes out before the file is examined, so it is expected even when there is no
   // file.
   EXPECT_EQ(run.out, loadBanner);
   EXPECT_EQ(run.err, "error: " + instanceName + ": no such file\n");
}

// On Linux a directory can be opened for reading and fails at the first read, so this condition
// needs a message of its own.
TEST(Driver, DirectoryInPlaceOfTheInstance) {
   TempDir dir;
   fs::create_directory(dir.path() / instanceName);
   const RunResult run = runProgram(KP_PROGRAM, dir.path());
   EXPECT_EQ(run.status, 1);
   EXPECT_EQ(run.out, loadBanner);
   EXPECT_EQ(run.err, "error: " + instanceName + ": is a directory, not an instance file\n");
}

TEST(Driver, UnreadableInstanceFile) {
   // Root bypasses the mode bits, so removing them would not make the file unreadable.
   if (geteuid() == 0) GTEST_SKIP() << "root reads every file whatever its mode";
   TempDir dir;
   const fs::path file = dir.write(instanceName, "1 5 2 3");
   fs::permissions(file, fs::perms::none);
   const RunResult run = runProgram(KP_PROGRAM, dir.path());
   EXPECT_EQ(run.status, 1);
   EXPECT_EQ(run.err, "error: " + instanceName + ": cannot be opened for reading\n");
}

class CheckStagesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CheckStagesTest, RandomSolutionAndItsEvaluation) {
   const std::string instance = readFile(fs::path(KP_FIXTURES) / GetParam());
   // Fills the model in the test process from the same text as the child, so that the item count
   // and fevaluate() below refer to the same instance. It must run before either is used.
   loadModel(instance);
   const RunResult run = runOn(instance);
   ASSERT_EQ(run.status, 0) << run.err;
   const std::vector<std::string> out = testsupport::lines(run.out);
   ASSERT_GE(out.size(), 9u);
   EXPECT_EQ(out[5], "======== Testa Construtivo Aleat\xc3\xb3rio ========");
   std::vector<bool> bits;
   ASSERT_TRUE(parseBits(out[6], bits)) << out[6];
   EXPECT_EQ(bits.size(), std::size_t(KP_plume::pKP.n));
   EXPECT_EQ(out[7], "======== Testa Avaliador ========");
   // The solution is random, so its expected evaluation is computed from the bits that the child
   // printed.
   EXPECT_EQ(out[8], KP_plume::fevaluate(bits).toString());
}

INSTANTIATE_TEST_SUITE_P(Driver, CheckStagesTest,
                         ::testing::Values("small3.txt", "f8_l-d_kp_23_10000.txt", "zero.txt"),
                         [](const auto& info) {
                            // GoogleTest accepts letters, digits and underscores in a test name,
                            // so f8_l-d_kp_23_10000.txt becomes f8_l_d_kp_23_10000_txt.
                            std::string name = info.param;
                            return std::regex_replace(name, std::regex("[^A-Za-z0-9]"), "_");
                         });

// Formats with the default stream settings, six significant digits, to match the temperature line.
// std::to_string would give fixed decimals instead.
std::string defaultFormat(double value) {
   std::ostringstream out;
   out << value;
   return out.str();
}

class FullRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FullRunTest, AnnealsAndReportsTheBestPair) {
   // The comparison with instanceName is by content, since one side is a std::string. The shipped
   // instance lives in the data directory and the others among the fixtures.
   const fs::path source = GetParam() == instanceName ? fs::path(KP_DATA) / instanceName
                                                      : fs::path(KP_FIXTURES) / GetParam();
   const std::string instance = readFile(source);
   loadModel(instance);
   const RunResult run = runOn(instance);
   ASSERT_TRUE(run.exited);
   ASSERT_EQ(run.status, 0) << run.err;
   EXPECT_EQ(run.err, "");
   const std::vector<std::string> out = testsupport::lines(run.out);
   // Eleven lines come before the improvements and five after them, so 16 is the least possible,
   // reached when no improvement is reported.
   ASSERT_GE(out.size(), 16u);
   EXPECT_EQ(out[9], "======== Executa Simulated Annealing ========");
   EXPECT_EQ(out[10], "SA search(10)");

   std::size_t i = 11;
   // Starting at minus infinity lets the first improvement pass whatever its value.
   double previous = -std::numeric_limits<double>::infinity();
   const std::regex bestLine(R"(Best fo: (\S+) Found on Iter = (\d+) and T = (\S+))");
   // Consumes lines as long as they match and leaves i at the first one that does not. A run
   // without improvements is accepted, and a malformed line ends the loop early and is caught by
   // the size check below.
   for (std::smatch m; i < out.size() && std::regex_match(out[i], m, bestLine); ++i) {
      const double value = std::stod(m[1]);
      // Each reported best must be strictly higher than the one before it, as the problem is a
      // maximization.
      EXPECT_GT(value, previous) << out[i];
      EXPECT_LT(std::stoi(m[2]), 100);
      previous = value;
   }
   // The five lines are the temperature, a heading, the bits, their evaluation and the closing
   // line. Stopping here on a mismatch keeps the indexes up to i + 4 in range.
   ASSERT_EQ(out.size(), i + 5) << "unexpected lines after the improvements";
   EXPECT_EQ(out[i], "T=" + defaultFormat(testsupport::driverSchedule().finalTemperature));
   EXPECT_EQ(out[i + 1], "======== Imprime melhor solu\xc3\xa7\xc3\xa3o do SA ========");
   std::vector<bool> bits;
   ASSERT_TRUE(parseBits(out[i + 2], bits)) << out[i + 2];
   EXPECT_EQ(bits.size(), std::size_t(KP_plume::pKP.n));
   const kestrel::Evaluation<double> reported = KP_plume::fevaluate(bits);
   EXPECT_EQ(out[i + 3], reported.toString());
   // The final solution may not be worse than the last improvement printed. Without improvements
   // previous is still minus infinity and the check holds.
   EXPECT_GE(reported.evaluation(), previous);
   EXPECT_EQ(out[i + 4], "======== Fim da Execu\xc3\xa7\xc3\xa3o ========");
   EXPECT_EQ(run.out.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Driver, FullRunTest,
                         ::testing::Values("small3.txt", "f8_l-d_kp_23_10000.txt",
                                           "exemplo-mochila2.txt"),
                         [](const auto& info) {
                            std::string name = info.param;
                            return std::regex_replace(name, std::regex("[^A-Za-z0-9]"), "_");
                         });

TEST(Driver, InstanceWithoutItemsEndsPromptlyWithTheEmptySelection) {
   TempDir dir;
   dir.write(instanceName, "0 10");
   const RunResult run = runProgram(KP_PROGRAM, dir.path(), {}, 5);  // far below the 10 s limit
   ASSERT_TRUE(run.exited) << "killed by signal " << run.status;
   EXPECT_EQ(run.status, 0);
   // With no items there is just one possible selection, so the whole output can be compared
   // exactly. The "SA search" and temperature lines must be absent, because the annealing does not
   // run.
   EXPECT_EQ(run.out, loadBanner +
                          "n=0 Q=10\n\n\nn\xc3\xbamero de elementos na mochila:0\n"
                          "======== Testa Construtivo Aleat\xc3\xb3rio ========\n"
                          "vector(0) []\n"
                          "======== Testa Avaliador ========\n"
                          "Evaluation function value = 0.000000   \n"
                          "======== Executa Simulated Annealing ========\n"
                          "======== Imprime melhor solu\xc3\xa7\xc3\xa3o do SA ========\n"
                          "vector(0) []\n"
                          "Evaluation function value = 0.000000   \n"
                          "======== Fim da Execu\xc3\xa7\xc3\xa3o ========\n");
   // Skipping is reported on standard error although the exit status is 0, so text there does not
   // by itself mean failure.
   EXPECT_EQ(run.err, "note: " + instanceName +
                          ": the instance has no items; the annealing is skipped and the empty "
                          "selection is reported\n");
}

}  // namespace
