// SPDX-License-Identifier: MIT
// Reading and writing faults through every program, end to end: output that cannot be written,
// FIFOs, inputs that claim more than they hold, an enormous token, hostile names and path
// faults. Each case checks the exit status (a signal never ends the program), the message on
// standard error and, where the run succeeds, its output.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace {

using namespace testsupport;

struct IoCase {
   const char* name;
   std::string script;   // run by bash in a fresh folder; the programs are in the environment
   int status;           // the exit status expected
   std::string message;  // standard error must contain it ("" : must be empty)
   std::string output;   // standard output (or out.txt, when the script writes one) contains it
   bool memoryLimit = false;  // the script sets a limit on the address space
   bool needsNonRoot = false;
};

void PrintTo(const IoCase& c, std::ostream* os) { *os << c.name; }

class InputOutputTest : public ::testing::TestWithParam<IoCase> {};

TEST_P(InputOutputTest, EndsWithTheRightStatusAndMessage) {
   const IoCase& c = GetParam();
   if (c.memoryLimit && sanitized) GTEST_SKIP() << "a sanitizer build cannot run under ulimit -v";
   if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root searches every folder";
   setenv("PROGRAM", KP_PROGRAM, 1);
   setenv("SOLVE", KP_SOLVE, 1);
   setenv("GENERATE", KP_GENERATE, 1);
   setenv("DATA", KP_DATA, 1);
   setenv("FIXTURES", KP_FIXTURES, 1);
   TempDir dir;
   const RunResult run = runProgram("/bin/bash", dir.path(), {"-c", c.script}, 60);
   ASSERT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err;
   EXPECT_EQ(run.status, c.status) << run.err;
   if (c.message.empty()) {
      EXPECT_EQ(run.err, "");
   } else {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
   }
   const fs::path written = dir.path() / "out.txt";
   const std::string out = fs::exists(written) ? readFile(written) : run.out;
   EXPECT_NE(out.find(c.output), std::string::npos) << out.substr(0, 2000);
}

const std::string kFull = "standard output could not be written: No space left on device";
const std::string kClosed = "standard output could not be written: Bad file descriptor";
const std::string kGone = "standard output could not be written: Broken pipe";
const std::string kSmall = "\"$DATA/instances/f1_l-d_kp_10_269.txt\"";

INSTANTIATE_TEST_SUITE_P(
    AllPrograms, InputOutputTest,
    ::testing::Values(
        // Output that cannot be written is an error, never a success.
        IoCase{"ProgramToAFullDevice",
               "cp \"$DATA/exemplo-mochila2.txt\" . && exec \"$PROGRAM\" > /dev/full", 1, kFull,
               ""},
        IoCase{
            "SolverJsonToAFullDevice",
            "exec \"$SOLVE\" --seed 1 --iterations 1000 --output json " + kSmall + " > /dev/full",
            1, kFull, ""},
        IoCase{"SolverCsvToAFullDevice",
               "exec \"$SOLVE\" --seed 1 --iterations 1000 --output csv " + kSmall + " > /dev/full",
               1, kFull, ""},
        IoCase{"HelpToAFullDevice", "exec \"$SOLVE\" --help > /dev/full", 1, kFull, ""},
        IoCase{"GeneratorToAFullDevice", "exec \"$GENERATE\" uncorrelated 100 > /dev/full", 1,
               kFull, ""},
        IoCase{"ProgramWithStandardOutputClosed",
               "cp \"$DATA/exemplo-mochila2.txt\" . && exec \"$PROGRAM\" >&-", 1, kClosed, ""},
        IoCase{"SolverWithStandardOutputClosed",
               "exec \"$SOLVE\" --seed 1 --iterations 1000 " + kSmall + " >&-", 1, kClosed, ""},
        IoCase{"GeneratorWithStandardOutputClosed", "exec \"$GENERATE\" uncorrelated 100000 >&-", 1,
               kClosed, ""},
        IoCase{"GeneratorIntoAPipeClosedEarly",
               "trap '' PIPE; \"$GENERATE\" uncorrelated 100000 | head -c 1 > /dev/null; "
               "exit ${PIPESTATUS[0]}",
               1, kGone, ""},
        IoCase{"SolverIntoAPipeClosedEarly",
               "trap '' PIPE; \"$SOLVE\" --seed 1 --iterations 100 --runs 1000 --jobs 1 --output "
               "csv " +
                   kSmall + " | head -c 1 > /dev/null; exit ${PIPESTATUS[0]}",
               1, kGone, ""},
        // The same with SIGPIPE at its default disposition, as a shell leaves it: the solver's
        // results are never lost without a word, but the generator's rest is not wanted
        // (`kp-generate ... | head`), and it ends quietly by the signal, as seq does.
        IoCase{"GeneratorIntoAPipeClosedEarlyWithoutATrap",
               "\"$GENERATE\" uncorrelated 100000 | head -c 1 > /dev/null; "
               "exit ${PIPESTATUS[0]}",
               128 + SIGPIPE, "", ""},
        IoCase{"SolverIntoAPipeClosedEarlyWithoutATrap",
               "\"$SOLVE\" --seed 1 --iterations 100 --runs 1000 --jobs 1 --output csv " + kSmall +
                   " | head -c 1 > /dev/null; exit ${PIPESTATUS[0]}",
               1, kGone, ""},
        // A FIFO's data reaches the program.
        IoCase{"ProgramReadsAFifo",
               "mkfifo exemplo-mochila2.txt && (cat \"$DATA/exemplo-mochila2.txt\" > "
               "exemplo-mochila2.txt &) && exec \"$PROGRAM\" > out.txt",
               0, "", "======== Fim da Execução ========"},
        IoCase{"SolverReadsAFifo",
               "mkfifo instance && (cat " + kSmall +
                   " > instance &) && exec \"$SOLVE\" --seed 1 --iterations 1000 --output csv "
                   "instance",
               0, "", ",295,"},
        // Memory follows what the input holds, not what it claims.
        // A writer that has sent a whole instance and stays open: the instance is solved at
        // once (it used to wait for the writer to close); timeout ends a run that waits.
        IoCase{
            "FifoWhoseWriterStaysOpen",
            "mkfifo f && { (printf '3 10\\n1 2 3\\n4 5 6\\n'; sleep 100) > f 2> /dev/null & } && "
            "exec timeout 20 \"$SOLVE\" --seed 1 --iterations 1000 f",
            0, "time:", "best value: 4"},
        // The same on one line and on two: the layout is told once the instance is whole (it
        // used to wait for a third line, until the writer closed).
        IoCase{"FifoOfOneLineWhoseWriterStaysOpen",
               "mkfifo f && { (printf '3 10 1 2 3 4 5 6\\n'; sleep 100) > f 2> /dev/null & } && "
               "exec timeout 10 \"$SOLVE\" --seed 1 --iterations 1000 f",
               0, "time:", "best value: 4"},
        IoCase{"FifoOfTwoLinesWhoseWriterStaysOpen",
               "mkfifo f && { (printf '3 10\\n1 2 3 4 5 6\\n'; sleep 100) > f 2> /dev/null & } && "
               "exec timeout 10 \"$SOLVE\" --seed 1 --iterations 1000 f",
               0, "time:", "best value: 4"},
        // Ctrl-C while a layout read whole waits on a writer that stays open: the run ends at
        // once (a read cut after some bytes had come used to be retried, and the run waited for
        // the writer to close); timeout sends SIGINT at 2 s, and SIGKILL 10 s later.
        IoCase{"CtrlCWhileABoundedFifoIsReadWhole",
               "mkfifo f && { (printf '3 10\\n1 2 3\\n'; sleep 0.3; printf '4 5 6\\n'; sleep 30) > "
               "f 2> /dev/null & } && exec timeout --preserve-status -k 10 -s INT 2 \"$SOLVE\" "
               "-f bounded f",
               130, "kp-solve: interrupted while reading f; nothing was solved", ""},
        IoCase{"CtrlCWhileAMultidimensionalStandardInputIsReadWhole",
               "mkfifo f && { (printf '3 2 18\\n10 6 8\\n5 4 3\\n'; sleep 0.3; printf '2 7 "
               "6\\n'; sleep 30) > f 2> /dev/null & } && exec timeout --preserve-status -k 10 -s "
               "INT 2 \"$SOLVE\" - < f",
               130, "kp-solve: interrupted while reading -; nothing was solved", ""},
        // A device of endless NUL bytes: the first one ends the input (it used to be read whole,
        // until memory ran out).
        IoCase{"EndlessDevice", "exec timeout 20 \"$SOLVE\" --seed 1 /dev/zero", 1,
               "the file ends after 0 integers", ""},
        IoCase{"PipeClaimingAHundredMillionItems",
               "printf '100000000 5\\n1 2\\n' | (ulimit -v 400000; exec \"$SOLVE\" --seed 1 "
               "/dev/stdin)",
               // Read as it comes, in memory that follows the integers that arrive.
               1, "the file ends after 4 integers; 200000002 are needed", "", true},
        IoCase{"ProgramOnAFifoClaimingAHundredMillionItems",
               "mkfifo exemplo-mochila2.txt && (printf '100000000 5\\n1 2\\n' > "
               "exemplo-mochila2.txt &) "
               "&& ulimit -v 400000 && exec \"$PROGRAM\"",
               1, "the file ends after 4 integers", "", true},
        IoCase{"SparseFileUnderAMemoryLimit",
               "printf '2000000000 5 ' > s.txt && truncate -s 20G s.txt && ulimit -v 4000000 && "
               "exec \"$SOLVE\" --seed 1 s.txt",
               1, "the file ends after 2 integers", "", true},
        IoCase{
            "ProgramOnASparseFileUnderAMemoryLimit",
            "printf '2000000000 5 ' > exemplo-mochila2.txt && truncate -s 20G exemplo-mochila2.txt "
            "&& ulimit -v 4000000 && exec \"$PROGRAM\"",
            1, "the file ends after 2 integers", "", true},
        IoCase{
            "FiftyMegabyteToken",
            "head -c 50000000 /dev/zero | tr '\\0' 7 | (ulimit -v 300000; exec \"$SOLVE\" --seed 1 "
            "/dev/stdin)",
            1,
            "the item count is not an integer in the 64-bit range: \"777777777777777777777777...\"",
            "", true},
        // Out of memory in the exact solver's thread ends the exact side only: the annealing
        // goes on to the budget, and the batch's other file is reported. It once aborted
        // kp-solve after 1.5 s, with no output for either file.
        IoCase{"SolverWhoseExactSideRunsOutOfMemory",
               "\"$GENERATE\" circle 100000 -r 100000 -s 1 > circ.txt && printf '3 5\\n3 4 "
               "5\\n2 3 4\\n' > x.txt && (ulimit -v 150000; exec \"$SOLVE\" -t 2 -s 1 -o csv "
               "x.txt circ.txt)",
               0, "", "circ.txt,circ.txt,plain,100000,", true},
        // The OR-Library layout told by the count of its numbers, not by its line breaks: its
        // header on the line of the profits, the whole file on one line, a count and one
        // constraint (they were solved as 0/1 instances of capacity 2, or refused as indexed).
        IoCase{"MultidimensionalFilesHoweverTheirNumbersWrap",
               "set -o pipefail; cd \"$FIXTURES/formats\" && \"$SOLVE\" -s 1 --iterations 1000 "
               "mkp_header_shares_line.txt mkp_one_line.txt mkp_count_m1.txt | grep -c "
               "'^best value: 18 (loads'",
               0, "time:", "3\n"},
        IoCase{"MultidimensionalFileCutShort",
               "exec \"$SOLVE\" -s 1 \"$FIXTURES/formats/mkp_count_truncated.txt\"", 1,
               "the file ends early: problem 2 of 2: 3 items in 2 constraints need 11 numbers "
               "after their \"n m z\", and 10 remain: capacity 2 is missing",
               ""},
        // A word that is no number is shown escaped: a NUL byte cut the message, an escape
        // reached the terminal.
        IoCase{"MultidimensionalFileWithANulByte",
               "exec \"$SOLVE\" -s 1 \"$FIXTURES/formats/mkp_nul_in_number.txt\"", 1,
               "\"\\x00\\x01binary\" (number 15) is not an integer; as a 0/1 file", ""},
        IoCase{"MultidimensionalFileWithAnEscape",
               "exec \"$SOLVE\" -s 1 \"$FIXTURES/formats/mkp_escape_in_number.txt\"", 1,
               "\"\\x1b[31mRED\" (number 15) is not an integer; as a 0/1 file", ""},
        // A plain file holds one instance: a number left past it was never read.
        IoCase{"PlainFileWithANumberLeftOver",
               "exec \"$SOLVE\" -s 1 \"$FIXTURES/formats/plain_extra_number.txt\"", 1,
               "1 word follows the instance's 2 + 2n = 8 integers (n = 3), from \"7\"", ""},
        // kp-generate mkp writes the weights as it draws them (2 10^7 of them took 320 MB, and
        // 10^6 items in 1000 constraints aborted under 2 GB); when memory runs out anyway, an
        // error and status 1, not an abort.
        IoCase{"GeneratorMkpUnderAMemoryLimit",
               "set -o pipefail; ulimit -v 200000 && \"$GENERATE\" mkp 200000 -m 100 -s 1 | "
               "tail -n 1 | wc -w",
               0, "", "100\n", true},
        IoCase{"GeneratorOutOfMemory",
               "ulimit -v 100000 && exec \"$GENERATE\" mkp 100000000 -s 1 > /dev/null", 1,
               "kp-generate: not enough memory for an instance of this size", "", true},
        // The tightness the help shows, from 0 to 1, is the one accepted (0 and 1 were refused).
        IoCase{"GeneratorMkpTightnessFromZeroToOne",
               "\"$GENERATE\" --help | grep -q 'T:FLOAT in \\[0 - 1\\]' && \"$GENERATE\" mkp 4 "
               "-m 2 -t 1 -s 1 > /dev/null && ! \"$GENERATE\" mkp 4 -t 1.01 2> /dev/null && "
               "\"$GENERATE\" mkp 4 -m 2 -t 0 -s 1 | tail -n 1",
               0, "", "0 0\n"},
        // The multiple-choice and multiple generators, and their layouts piped in: a stream is
        // read as it comes, so their layouts are named there (a pipe failed as a 0/1 file with
        // no word of why).
        IoCase{"GeneratorMultipleChoiceThroughAPipe",
               "\"$GENERATE\" strongly-correlated 30 --classes 3 -s 2 | \"$SOLVE\" -s 1 "
               "-f multiple-choice -",
               0, "reading the file", "(multiple-choice), 30 items, 3 classes"},
        IoCase{"GeneratorMultipleThroughAPipe",
               "\"$GENERATE\" subset-sum 12 --knapsacks 3 --capacities dissimilar -s 2 | "
               "\"$SOLVE\" -s 1 -f multiple -",
               0, "reading the file", "(multiple), 12 items, 3 knapsacks"},
        IoCase{"AModelsLayoutPipedInUnnamed",
               "\"$GENERATE\" uncorrelated 6 --classes 2 -s 1 | exec \"$SOLVE\" -s 1 -", 1,
               "told from the 0/1 ones only in regular files: name the layout", ""},
        IoCase{"GeneratorClassesOfUnequalSize", "exec \"$GENERATE\" uncorrelated 7 --classes 2", 2,
               "kp-generate: 7 items do not fall in 2 classes of equal size", ""},
        IoCase{"GeneratorClassesAndKnapsacksAtOnce",
               "exec \"$GENERATE\" uncorrelated 6 --classes 2 --knapsacks 2", 2,
               "--classes makes a multiple-choice instance and --knapsacks a multiple one", ""},
        IoCase{"GeneratorMultipleChoiceFamilyAlone", "exec \"$GENERATE\" sinha-zoltners 6", 2,
               "sinha-zoltners is a multiple-choice family: it needs --classes", ""},
        // Names and path faults.
        IoCase{"NameWithAnEscapeSequence", "exec \"$SOLVE\" $'a\\033[2Jb.txt'", 1,
               "error: a\\x1b[2Jb.txt: no such file", ""},
        IoCase{"SymbolicLinkLoop", "ln -s loop loop && exec \"$SOLVE\" loop", 1,
               "error: loop: cannot be opened: Too many levels of symbolic links", ""},
        IoCase{"ProgramOnASymbolicLinkLoop",
               "ln -s exemplo-mochila2.txt exemplo-mochila2.txt && exec \"$PROGRAM\"", 1,
               "error: exemplo-mochila2.txt: cannot be opened: Too many levels of symbolic links",
               ""},
        IoCase{"ParentWithoutSearchPermission",
               "mkdir d && cp " + kSmall +
                   " d/x.txt && chmod 000 d; \"$SOLVE\" d/x.txt; s=$?; "
                   "chmod 700 d; exit $s",
               1, "error: d/x.txt: cannot be opened: Permission denied", "", false, true}),
    [](const ::testing::TestParamInfo<IoCase>& info) { return std::string(info.param.name); });

}  // namespace
