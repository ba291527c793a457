// SPDX-License-Identifier: MIT
// kp-generate: writes a reproducible knapsack instance of one of the generator's families.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "CheckedOutput.hpp"
#include "Knapsack/Bounded/BoundedFiles.hpp"
#include "Knapsack/Bounded/BoundedGenerator.hpp"
#include "Knapsack/Generator.hpp"
#include "Knapsack/Multidimensional/MkpGenerator.hpp"
#include "Knapsack/Multiple/MultipleFiles.hpp"
#include "Knapsack/Multiple/MultipleGenerator.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceFiles.hpp"
#include "Knapsack/MultipleChoice/MultipleChoiceGenerator.hpp"

namespace {

// A multiple-choice instance of n items in `classes` classes of `family`, written; the status.
int writeMultipleChoice(const std::string& family, std::size_t n, std::size_t classes,
                        std::int64_t range, std::uint32_t seed) {
   namespace mc = knapsack::multiplechoice;
   const std::optional<mc::ChoiceFamily> chosen = mc::choiceFamilyFromName(family);
   if (!chosen) {
      std::cerr << "kp-generate: " << family << " is not a multiple-choice family\n";
      return 2;
   }
   if (n % classes != 0) {
      std::cerr << "kp-generate: " << n << " items do not fall in " << classes
                << " classes of equal size\n";
      return 2;
   }
   try {
      mc::writeMultipleChoiceInstance(
          std::cout, mc::generateMultipleChoice(*chosen, classes, n / classes, range, seed));
   } catch (const std::invalid_argument& e) {
      std::cerr << "kp-generate: " << e.what() << "\n";
      return 2;
   }
   return 0;
}

// A multiple knapsack instance of n items of `family` in `knapsacks` knapsacks, written; the
// status.
int writeMultiple(const std::string& family, std::size_t n, std::size_t knapsacks,
                  const std::string& capacities, std::int64_t range, std::uint32_t seed) {
   namespace multiple = knapsack::multiple;
   const std::optional<knapsack::Family> chosen = knapsack::familyFromName(family);
   if (!chosen) {
      std::cerr << "kp-generate: " << family << " is not a family of the multiple knapsack\n";
      return 2;
   }
   try {
      multiple::writeMultipleInstance(
          std::cout, multiple::generateMultiple(*chosen, n, knapsacks, range,
                                                *multiple::capacitiesFromName(capacities), seed));
   } catch (const std::invalid_argument& e) {
      std::cerr << "kp-generate: " << e.what() << "\n";
      return 2;
   }
   return 0;
}

int run(int argc, char** argv) {
   std::vector<std::string> names;
   for (knapsack::Family family : knapsack::allFamilies())
      names.push_back(knapsack::familyName(family));
   names.push_back("groups");
   names.push_back("mkp");
   for (knapsack::multiplechoice::ChoiceFamily family :
        knapsack::multiplechoice::allChoiceFamilies()) {
      const std::string name = knapsack::multiplechoice::choiceFamilyName(family);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
   }
   std::string familyText;
   for (const std::string& name : names) familyText += (familyText.empty() ? "" : ", ") + name;

   CLI::App app(
       "Writes a reproducible 0/1 knapsack instance in the plain layout (n, the capacity, "
       "the n profits, the n weights) on standard output, in 64-bit integers. Coefficients "
       "are drawn from 1 to R; the capacity is half the total weight. Families: " +
           familyText +
           ". The groups family (Jooken, Leyman and De Causmaecker, 2022) has a capacity C of "
           "its own: a share F of the items are small (profit and weight from 1 to S), the "
           "others are split evenly into G - 1 groups, group j of items whose profit and "
           "weight are each floor((1/2^j + E) C) plus a draw from 1 to S. The mkp family is "
           "the multidimensional knapsack of Chu and Beasley (1998), in the OR-Library layout of "
           "one problem (n m 0, the profits, m rows of weights, the capacities): weights from 0 "
           "to 1000, capacity i a share T of constraint i's total weight, profit j item j's "
           "mean weight plus a draw from 0 to 499. With --classes K, a multiple-choice instance "
           "of Pisinger's classes (1995: uncorrelated, weakly-correlated, strongly-correlated, "
           "subset-sum, sinha-zoltners); with --knapsacks M, a multiple knapsack instance of "
           "Martello and Toth's classes (uncorrelated, weakly-correlated, strongly-correlated, "
           "subset-sum), each in its own layout.",
       "kp-generate");
   app.set_version_flag("-V,--version", std::string("kp-generate ") + KP_VERSION);
   std::string family;
   std::size_t n = 0;
   std::int64_t range = 1000;
   std::uint32_t seed = 1;
   app.add_option("family", family, "the family")
       ->required()
       ->check(CLI::IsMember(names))
       ->type_name("FAMILY");
   app.add_option("n", n, "the item count")
       ->required()
       ->check(CLI::Range(std::size_t{0}, knapsack::maxGeneratedItems))
       ->type_name("N");
   app.add_option("-r,--range", range, "coefficients from 1 to R")
       ->check(CLI::Range(1, 100000000))
       ->capture_default_str()
       ->type_name("R");
   app.add_option("-s,--seed", seed, "the seed")->capture_default_str()->type_name("S");
   std::int64_t copies = 0;
   app.add_option("-b,--copies", copies,
                  "a bounded instance (n and the capacity, then n lines \"profit weight "
                  "copies\"): the family's item types, each with copies drawn from 1 to B, and "
                  "the capacity half of their total weight")
       ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40))
       ->type_name("B");
   std::size_t classes = 0;
   app.add_option("--classes", classes,
                  "a multiple-choice instance (the number of classes K and the capacity, then "
                  "each class's count and lines \"profit weight\"): the N items in K classes of "
                  "N / K, the capacity half the sum of each class's lightest and heaviest "
                  "weights")
       ->check(CLI::Range(std::size_t{1}, knapsack::maxGeneratedItems))
       ->group("The multiple-choice and multiple knapsacks")
       ->type_name("K");
   std::size_t knapsacks = 0;
   app.add_option("--knapsacks", knapsacks,
                  "a multiple knapsack instance (n and M, the M capacities, then n lines "
                  "\"profit weight\"): weights from 10 to R, M capacities as --capacities says")
       ->check(CLI::Range(std::size_t{1}, knapsack::multiple::maxGeneratedKnapsacks))
       ->group("The multiple-choice and multiple knapsacks")
       ->type_name("M");
   std::string capacities = "similar";
   app.add_option("--capacities", capacities,
                  "(multiple) similar: each from 0.4 to 0.6 of half the total weight over M; "
                  "dissimilar: each up to half of what half the total weight leaves after the "
                  "ones before it")
       ->check(CLI::IsMember({"similar", "dissimilar"}))
       ->capture_default_str()
       ->group("The multiple-choice and multiple knapsacks")
       ->type_name("C");
   knapsack::GroupsFamily groups;
   const auto groupOption = [&](const char* name, auto& value, const char* what) {
      return app.add_option(name, value, std::string("(groups) ") + what)
          ->capture_default_str()
          ->group("The groups family");
   };
   groupOption("-c,--capacity", groups.capacity, "the capacity C")
       ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 56))
       ->type_name("C");
   groupOption("-g,--groups", groups.groups, "G: G - 1 groups of large items")
       ->check(CLI::Range(2, 62))
       ->type_name("G");
   groupOption("-f,--small-share", groups.smallShare, "F, the share of small items")
       ->check(CLI::Range(0.0, 1.0))
       ->type_name("F");
   groupOption("-e,--epsilon", groups.epsilon, "E, the groups' offset from 1/2^j")
       ->check(CLI::Range(0.0, 1.0))
       ->type_name("E");
   groupOption("--small-range", groups.smallRange, "S, the small items' range and the spread")
       ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 40))
       ->type_name("S");
   std::size_t constraints = 5;
   double tightness = 0.25;
   app.add_option("-m,--constraints", constraints, "(mkp) M, the number of constraints")
       ->check(CLI::Range(std::size_t{1}, std::size_t{1000}))
       ->capture_default_str()
       ->group("The mkp family")
       ->type_name("M");
   app.add_option("-t,--tightness", tightness,
                  "(mkp) T, each capacity's share of its constraint's total weight: 0 gives "
                  "capacities 0, 1 capacities that every item fits in")
       ->check(CLI::Range(0.0, 1.0))
       ->capture_default_str()
       ->group("The mkp family")
       ->type_name("T");
   try {
      app.parse(argc, argv);
   } catch (const CLI::CallForHelp&) {
      std::cout << app.help();
      return 0;
   } catch (const CLI::CallForVersion&) {
      std::cout << "kp-generate " << KP_VERSION << "\n";
      return 0;
   } catch (const CLI::ParseError& e) {
      std::cerr << "kp-generate: " << e.what() << "\nRun kp-generate --help for the options."
                << std::endl;
      return 2;
   }
   const bool groupOptions = app.count("--capacity") + app.count("--groups") +
                                 app.count("--small-share") + app.count("--epsilon") +
                                 app.count("--small-range") >
                             0;
   const bool mkpOptions = app.count("--constraints") + app.count("--tightness") > 0;
   if (app.count("--capacities") && knapsacks == 0) {
      std::cerr << "kp-generate: --capacities goes with --knapsacks\n";
      return 2;
   }
   if (classes > 0 || knapsacks > 0) {
      if (classes > 0 && knapsacks > 0) {
         std::cerr << "kp-generate: --classes makes a multiple-choice instance and --knapsacks "
                      "a multiple one: not both\n";
         return 2;
      }
      if (copies > 0 || groupOptions || mkpOptions) {
         std::cerr << "kp-generate: --" << (classes > 0 ? "classes" : "knapsacks")
                   << " takes the family, N, --range and --seed only\n";
         return 2;
      }
      return classes > 0 ? writeMultipleChoice(family, n, classes, range, seed)
                         : writeMultiple(family, n, knapsacks, capacities, range, seed);
   }
   if (family == "sinha-zoltners") {
      std::cerr << "kp-generate: sinha-zoltners is a multiple-choice family: it needs --classes\n";
      return 2;
   }
   if (copies > 0 && (family == "mkp" || family == "groups")) {
      std::cerr << "kp-generate: --copies makes bounded instances of the 0/1 families, not of "
                << family << "\n";
      return 2;
   }
   if (family == "mkp") {
      if (app.count("--range") || groupOptions) {
         std::cerr << "kp-generate: the mkp family takes --constraints and --tightness only\n";
         return 2;
      }
      try {
         // Written as drawn: the m n weights are never held (10^6 items in 1000 constraints
         // would take 8 GB).
         knapsack::mkp::writeGeneratedMkp(std::cout, n, constraints, tightness, seed);
      } catch (const std::invalid_argument& e) {
         std::cerr << "kp-generate: " << e.what() << "\n";
         return 2;
      }
      return 0;
   }
   if (mkpOptions) {
      std::cerr << "kp-generate: --constraints and --tightness are the mkp family's\n";
      return 2;
   }
   if (family == "groups") {
      if (app.count("--range")) {
         std::cerr << "kp-generate: the groups family takes --small-range, not --range\n";
         return 2;
      }
      groups.n = n;
      try {
         knapsack::writeInstance(std::cout, knapsack::generateGroups(groups, seed));
      } catch (const std::invalid_argument& e) {
         std::cerr << "kp-generate: " << e.what() << "\n";
         return 2;
      }
      return 0;
   }
   if (groupOptions) {
      std::cerr << "kp-generate: --capacity, --groups, --small-share, --epsilon and "
                   "--small-range are the groups family's\n";
      return 2;
   }
   const knapsack::Family chosen = *knapsack::familyFromName(family);
   if (chosen == knapsack::Family::UncorrelatedSimilarWeights && app.count("--range")) {
      std::cerr << "kp-generate: uncorrelated-similar-weights has fixed coefficients (weights "
                   "100000 to 100100, profits 1 to 1000): it takes no --range\n";
      return 2;
   }
   if (copies > 0) {
      try {
         knapsack::bounded::writeBoundedInstance(
             std::cout, knapsack::bounded::generateBounded(chosen, n, range, copies, seed));
      } catch (const std::invalid_argument& e) {
         std::cerr << "kp-generate: " << e.what() << "\n";
         return 2;
      }
      return 0;
   }
   knapsack::writeInstance(std::cout, knapsack::generate(chosen, n, range, seed));
   return 0;
}

}  // namespace

int main(int argc, char** argv) {
   // A reader that goes away (`kp-generate ... | head`) ends the writer quietly by SIGPIPE, as
   // it does seq or cat: the rest of the instance is not wanted. Any other failed write is
   // reported.
   KP_plume::CheckedOutput output;
   int status = 0;
   try {
      status = run(argc, argv);
   } catch (const std::bad_alloc&) {
      // What was written is cut short: the status says so, and no abort.
      std::cout.flush();
      std::cerr << "kp-generate: not enough memory for an instance of this size" << std::endl;
      status = 1;
   }
   return output.finish(status);
}
