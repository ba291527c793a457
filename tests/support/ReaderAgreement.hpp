// SPDX-License-Identifier: MIT
// Whether the block reader of Knapsack/InstanceIo and the program's token-by-token loader read
// a text alike: the same instance, or the same message. The block reader reads 64-bit integers
// where the loader stops at the int range, so only there may it accept what the loader refuses
// (or refuse it for a message that differs in the range alone, or for sums past 64 bits).
#pragma once

#include <optional>
#include <string>

#include "KP-plume.hpp"
#include "Kestrel/Lexmill/Scanner.hpp"
#include "Knapsack/InstanceIo.hpp"

namespace testsupport {

// Empty when they agree on `text` in `layout`, else what differs.
inline std::optional<std::string> readersDisagree(const std::string& text,
                                                  knapsack::Layout layout) {
   std::optional<std::string> loaderFault;
   KP_plume::ProblemContext loaded;
   try {
      lexmill::Scanner scanner(text);
      loaded.read(scanner, layout == knapsack::Layout::Pairs ? KP_plume::InstanceLayout::Pairs
                                                             : KP_plume::InstanceLayout::Plain);
   } catch (const KP_plume::InstanceError& e) {
      loaderFault = e.what();
   }
   std::optional<std::string> blockFault;
   bool sumsTooLarge = false;
   knapsack::Instance read;
   try {
      read = knapsack::readInstance(text, layout);
   } catch (const knapsack::FormatError& e) {
      blockFault = e.what();
   } catch (const knapsack::InvalidInstance&) {
      sumsTooLarge = true;
   }
   if (!loaderFault) {
      if (blockFault || sumsTooLarge) return "only the loader reads it: " + blockFault.value_or("");
      if (read.size() != static_cast<std::size_t>(loaded.n) || read.capacity() != loaded.Q) {
         return std::string("n or the capacity differs");
      }
      for (std::size_t i = 0; i < read.size(); ++i) {
         if (read.profit(i) != loaded.p[i] || read.weight(i) != loaded.w[i]) {
            return "item " + std::to_string(i) + " differs";
         }
      }
      return std::nullopt;
   }
   const std::string intRange = "in the int range";
   const std::size_t at = loaderFault->find(intRange);
   if (at != std::string::npos) {
      if (!blockFault) return std::nullopt;  // a 64-bit integer past the int range
      std::string expected = *loaderFault;
      expected.replace(at, intRange.size(), "in the 64-bit range");
      // The same integer at fault must be so for the same reason; a fault further on (the block
      // reader went past the loader's) is its own.
      const std::string name = loaderFault->substr(0, loaderFault->find(" is not"));
      if (*blockFault == expected || blockFault->rfind(name + " is not", 0) != 0) {
         return std::nullopt;
      }
      return "\"" + *blockFault + "\" where the loader says \"" + *loaderFault + "\"";
   }
   if (!blockFault) return "only the block reader reads it; the loader: " + *loaderFault;
   if (*blockFault != *loaderFault) {
      return "\"" + *blockFault + "\" where the loader says \"" + *loaderFault + "\"";
   }
   return std::nullopt;
}

}  // namespace testsupport
