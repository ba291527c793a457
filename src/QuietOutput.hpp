// SPDX-License-Identifier: MIT
// QuietCout: sends std::cout to a sink while alive, so that code that prints can run without
// its output (the program's annealing lines in kp-solve, the benchmarks, the fuzzer).
#pragma once

#include <iostream>
#include <streambuf>

namespace KP_plume {

// Swallows whatever is written to it.
class NullBuffer : public std::streambuf {
protected:
   int overflow(int c) override { return traits_type::not_eof(c); }
   std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// While alive (and `enabled`), std::cout writes into a NullBuffer: printing costs its
// formatting but no output.
class QuietCout {
public:
   explicit QuietCout(bool enabled = true) : previous(enabled ? std::cout.rdbuf(&sink) : nullptr) {}
   QuietCout(const QuietCout&) = delete;
   QuietCout& operator=(const QuietCout&) = delete;
   ~QuietCout() {
      if (previous) std::cout.rdbuf(previous);
   }

private:
   NullBuffer sink;
   std::streambuf* previous;
};

}  // namespace KP_plume
