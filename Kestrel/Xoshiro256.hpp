// SPDX-License-Identifier: MIT
// Xoshiro256, a small fast random source for hot loops: the xoshiro256** generator (Blackman
// and Vigna) seeded through splitmix64, with integer draws by multiply-shift and reals from 53
// bits. It offers RandGen's rand(n) and rand01() without virtual calls or distribution objects.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace kestrel {

// A UniformRandomBitGenerator of 64-bit outputs (usable with the standard distributions too).
// The same seed gives the same sequence on every platform. Not for cryptography.
class Xoshiro256 {
public:
   using result_type = std::uint64_t;

   // The state is four outputs of splitmix64 started at `seed`, as the generator's authors
   // recommend: never all zero, and nearby seeds give unrelated sequences.
   explicit Xoshiro256(std::uint64_t seed = 0) {
      std::uint64_t z = seed;
      for (std::uint64_t& word : state) word = splitmix64(z);
   }

   // A given state, which must not be all zero (the generator would stay at zero).
   explicit Xoshiro256(const std::array<std::uint64_t, 4>& s) : state(s) {}

   static constexpr result_type min() { return 0; }
   static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

   result_type operator()() {
      const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
      const std::uint64_t t = state[1] << 17;
      state[2] ^= state[0];
      state[3] ^= state[1];
      state[1] ^= state[2];
      state[0] ^= state[3];
      state[2] ^= t;
      state[3] = rotl(state[3], 45);
      return result;
   }

   // Uniform on 0 to n - 1; 0 when n is 0. Lemire's multiply-shift on the output's high 32
   // bits, with the rejection that makes it exactly uniform (rare: below n / 2^32).
   unsigned rand(unsigned n) {
      std::uint64_t product = (operator()() >> 32) * n;
      auto low = static_cast<std::uint32_t>(product);
      if (low < n) {
         const std::uint32_t threshold = (0u - n) % n;  // 2^32 mod n
         while (low < threshold) {
            product = (operator()() >> 32) * n;
            low = static_cast<std::uint32_t>(product);
         }
      }
      return static_cast<unsigned>(product >> 32);
   }

   // Uniform on [0, 1): the output's high 53 bits, scaled.
   double rand01() { return static_cast<double>(operator()() >> 11) * 0x1.0p-53; }

private:
   static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

   static std::uint64_t splitmix64(std::uint64_t& z) {
      z += 0x9e3779b97f4a7c15;
      std::uint64_t x = z;
      x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
      x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
      return x ^ (x >> 31);
   }

   std::array<std::uint64_t, 4> state{};
};

}  // namespace kestrel
