// kp-generate: writes a reproducible knapsack instance of one of the generator's families.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "CheckedOutput.hpp"
#include "Knapsack/Generator.hpp"

namespace {

int usage(const std::string& problem) {
   if (!problem.empty()) std::cerr << "kp-generate: " << problem << "\n";
   std::cerr << "usage: kp-generate FAMILY N [--range R] [--seed S]\n  FAMILY:";
   int column = 10;
   for (knapsack::Family family : knapsack::allFamilies()) {
      const std::string name = knapsack::familyName(family);
      if (column + name.size() > 90) {
         std::cerr << "\n         ";
         column = 10;
      }
      std::cerr << ' ' << name;
      column += static_cast<int>(name.size()) + 1;
   }
   std::cerr << "\n  N: the item count; R: coefficients from 1 to R (default 1000);\n"
                "  S: the seed (default 1). The instance goes to standard output.\n";
   return 2;
}

std::optional<long> number(const std::string& text, long lo, long hi) {
   char* end = nullptr;
   const long value = std::strtol(text.c_str(), &end, 10);
   if (text.empty() || *end != '\0' || value < lo || value > hi) return std::nullopt;
   return value;
}

// The instance format holds ints: the largest coefficient and the capacity must fit.
std::optional<std::string> beyondInt(const knapsack::Instance& instance) {
   if (instance.capacity() > INT_MAX) {
      return "the capacity " + std::to_string(instance.capacity()) +
             " is past the int range of the instance format; ask for fewer items or a smaller "
             "--range";
   }
   for (std::size_t i = 0; i < instance.size(); ++i) {
      if (instance.profit(i) > INT_MAX || instance.weight(i) > INT_MAX) {
         return "a coefficient is past the int range of the instance format; ask for a smaller "
                "--range";
      }
   }
   return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
   KP_plume::CheckedOutput output;
   if (argc < 3)
      return usage(argc > 1 && std::string(argv[1]) == "--help" ? "" : "too few arguments");
   const auto family = knapsack::familyFromName(argv[1]);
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
   const knapsack::Instance instance = knapsack::generate(*family, static_cast<std::size_t>(*n),
                                                          range, static_cast<std::uint32_t>(seed));
   if (const auto problem = beyondInt(instance)) {
      std::cerr << "kp-generate: " << *problem << "\n";
      return 1;
   }
   knapsack::writeInstance(std::cout, instance);
   return output.finish(0);
}
