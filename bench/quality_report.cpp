// Quality report: the driver's annealing on every instance of a folder (with its optima.tsv)
// and on generated instances, several seeds each, against the exact optimum and the greedy
// value. Prints one Markdown table.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "KP-plume.hpp"
#include "KP-reference.hpp"

namespace {

namespace fs = std::filesystem;
using namespace KP_plume;

struct Row {
   std::string name;
   ProblemContext instance;
   std::optional<std::int64_t> published;  // optimum listed beside the file, if any
};

std::map<std::string, std::int64_t> readOptima(const fs::path& file) {
   std::map<std::string, std::int64_t> optima;
   std::ifstream in(file);
   for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string name;
      long long n = 0, capacity = 0, optimum = 0;
      if (fields >> name >> n >> capacity >> optimum) optima[name] = optimum;
   }
   return optima;
}

ProblemContext loadQuietly(const fs::path& file) {
   benchsupport::QuietCout quiet;
   lexmill::Scanner scanner = openInstance(file.string());
   ProblemContext instance;
   instance.load(scanner);
   return instance;
}

// Values of this model are whole numbers; print them whole, whatever their size.
std::string whole(double x) {
   std::ostringstream out;
   out << std::fixed << std::setprecision(0) << x;
   return out.str();
}

std::string percent(double x) {
   std::ostringstream out;
   out << std::fixed << std::setprecision(2) << x << " %";
   return out.str();
}

}  // namespace

int main(int argc, char** argv) {
   const fs::path folder = argc > 1 ? argv[1] : "data/instances";
   const int seeds = argc > 2 ? std::atoi(argv[2]) : 5;
   const int generatedItems = argc > 3 ? std::atoi(argv[3]) : 1000;
   if (seeds < 1 || generatedItems < 1 || !fs::is_directory(folder)) {
      std::cerr << "usage: quality_report [FOLDER [SEEDS [GENERATED_ITEMS]]]\n";
      return 2;
   }

   std::vector<Row> rows;
   const auto optima = readOptima(folder / "optima.tsv");
   std::vector<fs::path> files;
   for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".txt") files.push_back(entry.path());
   }
   std::sort(files.begin(), files.end());
   for (const fs::path& file : files) {
      const std::string name = file.stem().string();
      const auto known = optima.find(name);
      rows.push_back({name, loadQuietly(file),
                      known == optima.end() ? std::nullopt : std::optional(known->second)});
   }
   for (Family family : allFamilies()) {
      rows.push_back({"generated " + familyName(family) + " " + std::to_string(generatedItems),
                      generateInstance(family, generatedItems, 1000, 1), std::nullopt});
   }

   std::cout << "| instance | n | optimum | greedy | SA best | SA median | SA worst | gap of the "
                "median | mean time |\n|---|---|---|---|---|---|---|---|---|\n";
   bool agree = true;
   for (Row& row : rows) {
      pKP = row.instance;
      const std::optional<std::int64_t> optimum = exactOptimum(pKP);
      if (row.published && optimum != row.published) {
         std::cerr << row.name << ": exact optimum " << optimum.value_or(-1)
                   << " differs from the published " << *row.published << "\n";
         agree = false;
      }
      const std::int64_t greedy = feasibleValue(pKP, greedySolution(pKP)).value_or(0);
      std::vector<double> values;
      double seconds = 0;
      for (int seed = 1; seed <= seeds; ++seed) {
         benchsupport::QuietCout quiet;
         const auto start = std::chrono::steady_clock::now();
         values.push_back(benchsupport::driverAnnealing(static_cast<unsigned>(seed)).value);
         seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      std::sort(values.begin(), values.end());
      const double median = values.size() % 2
                                ? values[values.size() / 2]
                                : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
      std::cout << "| " << row.name << " | " << pKP.n << " | "
                << (optimum ? std::to_string(*optimum) : "-") << " | " << greedy << " | "
                << whole(values.back()) << " | " << whole(median) << " | " << whole(values.front())
                << " | "
                << (optimum && *optimum > 0 ? percent(100.0 * (*optimum - median) / *optimum) : "-")
                << " | " << std::fixed << std::setprecision(2) << seconds / seeds << " s |"
                << std::defaultfloat << std::setprecision(6) << std::endl;
   }
   return agree ? 0 : 1;
}
