// SPDX-License-Identifier: MIT
// Opening the instance file, and the run of an instance without items.
#include "KP-run.hpp"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>
#include <vector>

namespace KP_plume {

kestrel::SearchStatus annealOrTakeEmpty(KPAnnealing& sa, kestrel::InitialSearch<ESolutionKP>& init,
                                        const KPStop& stop, const std::string& name) {
   if (pKP.n > 0) return sa.search(stop);
   std::cerr << "note: " << printable(name)
             << ": the instance has no items; the annealing is skipped and the empty selection "
                "is reported"
             << std::endl;
   sa.best = init.initialSearch(stop).first;
   return kestrel::SearchStatus::NO_REPORT;
}

std::filesystem::file_status checkInstancePath(const std::string& name) {
   std::error_code error;
   const auto status = std::filesystem::status(name, error);
   // A fault other than a missing file (a folder on the way that may not be searched, a loop
   // of symbolic links) is told as the system names it.
   if (error && error != std::errc::no_such_file_or_directory) {
      throw InstanceError("cannot be opened: " + error.message());
   }
   if (!std::filesystem::exists(status)) throw InstanceError("no such file");
   if (std::filesystem::is_directory(status)) {
      throw InstanceError("is a directory, not an instance file");
   }
   return status;
}

lexmill::Scanner openInstance(const std::string& name) {
   checkInstancePath(name);
   lexmill::File file(name);
   if (!file.isOpen()) throw InstanceError("cannot be opened for reading");
   return lexmill::Scanner(std::move(file));
}

std::string printable(const std::string& text) {
   static const char* const hex = "0123456789abcdef";
   std::string shown;
   const auto escape = [&](unsigned char byte) {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 15];
   };
   for (std::size_t i = 0; i < text.size();) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80) {
         if (byte < 0x20 || byte == 0x7f) {
            escape(byte);
         } else {
            shown += text[i];
         }
         ++i;
         continue;
      }
      // The length and the smallest code point of a sequence led by this byte.
      const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 0;
      std::uint32_t code = length == 4 ? byte & 0x07u : length == 3 ? byte & 0x0fu : byte & 0x1fu;
      bool valid = length > 0 && byte < 0xf5 && i + length <= text.size();
      for (std::size_t k = 1; valid && k < length; ++k) {
         const auto next = static_cast<unsigned char>(text[i + k]);
         valid = (next & 0xc0) == 0x80;
         code = (code << 6) | (next & 0x3fu);
      }
      const std::uint32_t smallest = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
      valid = valid && code >= smallest && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) &&
              code > 0x9f;  // C1 controls are escaped too
      if (valid) {
         shown.append(text, i, length);
         i += length;
      } else {
         escape(byte);
         ++i;
      }
   }
   return shown;
}

knapsack::Instance toSolverInstance(const ProblemContext& problem) {
   return knapsack::Instance(std::vector<std::int64_t>(problem.p.begin(), problem.p.end()),
                             std::vector<std::int64_t>(problem.w.begin(), problem.w.end()),
                             problem.Q);
}

}  // namespace KP_plume
