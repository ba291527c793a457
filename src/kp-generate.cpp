// kp-generate: writes a reproducible knapsack instance of one of the classic families.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "KP-reference.hpp"

namespace {

int usage(const std::string& problem) {
   if (!problem.empty()) std::cerr << "kp-generate: " << problem << "\n";
   std::cerr << "usage: kp-generate FAMILY N [--range R] [--seed S]\n"
                "  FAMILY: uncorrelated, weakly-correlated, strongly-correlated,\n"
                "          inverse-strongly-correlated or subset-sum\n"
                "  N: the item count; R: coefficients from 1 to R (default 1000);\n"
                "  S: the seed (default 1). The instance goes to standard output.\n";
   return 2;
}

std::optional<long> number(const std::string& text, long lo, long hi) {
   char* end = nullptr;
   const long value = std::strtol(text.c_str(), &end, 10);
   if (text.empty() || *end != '\0' || value < lo || value > hi) return std::nullopt;
   return value;
}

}  // namespace

int main(int argc, char** argv) {
   if (argc < 3)
      return usage(argc > 1 && std::string(argv[1]) == "--help" ? "" : "too few arguments");
   const auto family = KP_plume::familyFromName(argv[1]);
   if (!family) return usage(std::string("unknown family: ") + argv[1]);
   const auto n = number(argv[2], 0, 100000000);
   if (!n) return usage(std::string("bad item count: ") + argv[2]);
   long range = 1000;
   long seed = 1;
   for (int i = 3; i < argc; i += 2) {
      const std::string option = argv[i];
      if (i + 1 >= argc) return usage("missing value after " + option);
      const std::string value = argv[i + 1];
      if (option == "--range") {
         const auto r = number(value, 1, 100000000);
         if (!r) return usage("bad range: " + value);
         range = *r;
      } else if (option == "--seed") {
         const auto s = number(value, 0, 4294967295L);
         if (!s) return usage("bad seed: " + value);
         seed = *s;
      } else {
         return usage("unknown option: " + option);
      }
   }
   const KP_plume::ProblemContext instance = KP_plume::generateInstance(
       *family, static_cast<int>(*n), static_cast<int>(range), static_cast<std::uint32_t>(seed));
   KP_plume::writeInstance(std::cout, instance);
   return std::cout ? 0 : 1;
}
