// Helpers of the benchmarks: generated instances installed as the global instance, and a sink
// for the output the measured code writes.
#pragma once

#include <cstdint>
#include <iostream>
#include <streambuf>

#include "KP-plume.hpp"
#include "KP-reference.hpp"

namespace benchsupport {

// Swallows everything written to it.
class NullBuffer : public std::streambuf {
protected:
   int overflow(int c) override { return c; }
   std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Sends std::cout to a sink while alive, so printing costs formatting but no I/O.
class QuietCout {
public:
   QuietCout() : old_(std::cout.rdbuf(&sink_)) {}
   QuietCout(const QuietCout&) = delete;
   QuietCout& operator=(const QuietCout&) = delete;
   ~QuietCout() { std::cout.rdbuf(old_); }

private:
   NullBuffer sink_;
   std::streambuf* old_;
};

// Makes a generated uncorrelated instance of n items the global instance.
inline void installInstance(int n, unsigned seed = 1) {
   KP_plume::pKP = KP_plume::generateInstance(KP_plume::Family::Uncorrelated, n, 1000, seed);
}

// The profits and weights of the selected items of the global instance, the bits packed 64 to
// a word, lowest first: the loop a hand-written solver over plain words would use.
inline void sumPackedWords(const std::uint64_t* words, int n, std::int64_t& profit,
                           std::int64_t& weight) {
   const int* p = KP_plume::pKP.p.data();
   const int* w = KP_plume::pKP.w.data();
   for (int base = 0; base < n; base += 64) {
      const std::uint64_t word = words[base / 64];
      const int count = n - base < 64 ? n - base : 64;
      std::int64_t wordProfit = 0;
      std::int64_t wordWeight = 0;
      for (int j = 0; j < count; ++j) {
         const std::int32_t mask = -static_cast<std::int32_t>((word >> j) & 1);
         wordProfit += mask & p[base + j];
         wordWeight += mask & w[base + j];
      }
      profit += wordProfit;
      weight += wordWeight;
   }
}

}  // namespace benchsupport
