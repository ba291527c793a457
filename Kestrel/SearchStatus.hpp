// SPDX-License-Identifier: MIT
// SearchStatus, the one-byte result code of searches.
#pragma once

#include <cstdint>

namespace kestrel {

// Non-zero values are single bits.
enum class SearchStatus : std::uint8_t {
   NO_REPORT = 0,
   FAILED = 1,
   RUNNING = 2,
   IMPOSSIBLE = 8,
   NO_SOLUTION = 16,
   IMPROVEMENT = 32,
   LOCAL_OPT = 64,
   GLOBAL_OPT = 128,
};

}  // namespace kestrel
