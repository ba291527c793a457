// SPDX-License-Identifier: MIT
// UniformDraw: the generators' integers, uniform on a range, drawn by hand from an MT19937
// engine so that a seed gives the same instance on every platform (the standard's
// distributions are not specified to).
#pragma once

#include <cstdint>
#include <random>

namespace knapsack {

class UniformDraw {
public:
   explicit UniformDraw(std::uint32_t seed) : gen(seed) {}
   // Uniform on lo..hi (lo <= hi) from the engine's 32-bit outputs: one for a span within 32
   // bits, two otherwise.
   std::int64_t operator()(std::int64_t lo, std::int64_t hi) {
      const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
      if (span <= 0xffffffffull) return lo + static_cast<std::int64_t>(gen() % span);
      const std::uint64_t wide = (std::uint64_t(gen()) << 32) | gen();
      return lo + static_cast<std::int64_t>(wide % span);
   }

private:
   std::mt19937 gen;
};

}  // namespace knapsack
