// Opening the instance file, and the run of an instance without items.
#include "KP-run.hpp"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

namespace KP_plume {

kestrel::SearchStatus annealOrTakeEmpty(KPAnnealing& sa, kestrel::InitialSearch<ESolutionKP>& init,
                                        const KPStop& stop, const std::string& name) {
   if (pKP.n > 0) return sa.search(stop);
   std::cerr << "note: " << name
             << ": the instance has no items; the annealing is skipped and the empty selection "
                "is reported"
             << std::endl;
   sa.best = init.initialSearch(stop).first;
   return kestrel::SearchStatus::NO_REPORT;
}

lexmill::Scanner openInstance(const std::string& name) {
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
   lexmill::File file(name);
   if (!file.isOpen()) throw InstanceError("cannot be opened for reading");
   return lexmill::Scanner(std::move(file));
}

}  // namespace KP_plume
