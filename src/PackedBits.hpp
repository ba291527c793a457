// SPDX-License-Identifier: MIT
// packedWords(): the words in which libstdc++'s std::vector<bool> keeps its bits, so that
// fevaluate can select items a word at a time instead of reading the bits one by one through
// the vector's proxies (bench/fevaluate_bench measures it).
#pragma once

#include <cstdint>
#include <vector>

namespace KP_plume {

// The vector's bits as 64-bit words, bit i of the vector being bit i % 64 of word i / 64, or
// null where the standard library does not keep them so (then read the bits one by one).
// Valid while the vector is neither changed in size nor destroyed.
inline const std::uint64_t* packedWords(const std::vector<bool>& bits) {
#if defined(__GLIBCXX__) && defined(__x86_64__)
   // libstdc++ stores the bits from begin() on, in unsigned longs, lowest bit first; _M_p is
   // the word begin() points into, and begin() is at bit 0 of it.
   static_assert(sizeof(*bits.begin()._M_p) == sizeof(std::uint64_t), "64-bit words");
   return reinterpret_cast<const std::uint64_t*>(bits.begin()._M_p);
#else
   (void)bits;
   return nullptr;
#endif
}

// The index of the lowest set bit of `word`, which is not 0.
inline int lowestSetBit(std::uint64_t word) {
#if defined(__GNUC__)
   return __builtin_ctzll(word);
#else
   int index = 0;
   for (; (word & 1) == 0; word >>= 1) ++index;
   return index;
#endif
}

}  // namespace KP_plume
