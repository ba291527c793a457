// SPDX-License-Identifier: MIT
// Helpers of the end-to-end tests: running the driver on an instance text, reading back the
// solutions it prints, and loading the same instance into the test's own model.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KP-plume.hpp"
#include "Kestrel/Lexmill/Scanner.hpp"
#include "support/TestSupport.hpp"

namespace driversupport {

using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::TempDir;

inline const std::string instanceName = "exemplo-mochila2.txt";
inline const std::string loadBanner = "======== Carregando Problema ========\n";

inline RunResult runOn(const std::string& instance, unsigned timeoutSeconds = 60) {
   TempDir dir;
   dir.write(instanceName, instance);
   return runProgram(KP_PROGRAM, dir.path(), {}, timeoutSeconds);
}

inline bool startsWith(const std::string& text, const std::string& prefix) {
   return text.compare(0, prefix.size(), prefix) == 0;
}

// The bits of a printed solution, "vector(3) [1 , 0 , 1]"; false when the line is malformed.
// Parsed by hand: a regular expression recurses once per element and overflows the stack on a
// solution of a million bits.
inline bool parseBits(const std::string& line, std::vector<bool>& bits) {
   const std::string head = "vector(";
   if (line.compare(0, head.size(), head) != 0) return false;
   std::size_t pos = head.size();
   const std::size_t close = line.find(") [", pos);
   if (close == std::string::npos || close == pos) return false;
   const std::string count = line.substr(pos, close - pos);
   if (count.find_first_not_of("0123456789") != std::string::npos) return false;
   pos = close + 3;
   bits.clear();
   while (pos < line.size() && line[pos] != ']') {
      if (!bits.empty()) {
         if (line.compare(pos, 3, " , ") != 0) return false;
         pos += 3;
      }
      if (pos >= line.size() || (line[pos] != '0' && line[pos] != '1')) return false;
      bits.push_back(line[pos] == '1');
      ++pos;
   }
   return pos + 1 == line.size() && bits.size() == std::stoul(count);
}

// Loads the instance into the test's own model, to recompute what the program printed.
inline void loadModel(const std::string& instance) {
   lexmill::Scanner scanner(instance);
   testsupport::CoutCapture quiet;
   KP_plume::pKP.load(scanner);
}

// A run that went through every stage: exit status 0, the closing banner last, and a reported
// solution of pKP.n bits whose printed evaluation is what the model gives for it.
inline ::testing::AssertionResult completeRun(const RunResult& run) {
   if (!run.exited) return ::testing::AssertionFailure() << "killed by signal " << run.status;
   if (run.status != 0) {
      return ::testing::AssertionFailure() << "exit status " << run.status << ": " << run.err;
   }
   const std::vector<std::string> out = testsupport::lines(run.out);
   if (out.size() < 4 || out.back() != "======== Fim da Execu\xc3\xa7\xc3\xa3o ========") {
      return ::testing::AssertionFailure() << "no closing banner";
   }
   std::vector<bool> bits;
   const std::string& solution = out[out.size() - 3];
   if (!parseBits(solution, bits)) {
      return ::testing::AssertionFailure() << "no reported solution: " << solution.substr(0, 80);
   }
   if (bits.size() != std::size_t(KP_plume::pKP.n)) {
      return ::testing::AssertionFailure()
             << bits.size() << " bits for " << KP_plume::pKP.n << " items";
   }
   const std::string expected = KP_plume::fevaluate(bits).toString();
   if (out[out.size() - 2] != expected) {
      return ::testing::AssertionFailure()
             << "reported " << out[out.size() - 2] << ", model gives " << expected;
   }
   return ::testing::AssertionSuccess();
}

}  // namespace driversupport
