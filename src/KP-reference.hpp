// Reference tools for knapsack instances: a seeded generator of the classic instance families,
// the greedy value, the linear-relaxation (Dantzig) bound and an exact dynamic-programming
// optimum.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "KP-plume.hpp"

namespace KP_plume {

// The classic families of generated instances (coefficients drawn from 1 to R).
enum class Family {
   Uncorrelated,               // profit and weight independent
   WeaklyCorrelated,           // profit within R/10 of the weight
   StronglyCorrelated,         // profit = weight + R/10
   InverseStronglyCorrelated,  // weight = profit + R/10
   SubsetSum,                  // profit = weight
};

// The family's name as the generator's command line spells it ("uncorrelated", ...).
std::string familyName(Family family);
// The family of a name, if it is one.
std::optional<Family> familyFromName(const std::string& name);
// Every family, in declaration order.
std::vector<Family> allFamilies();

// A reproducible instance of n items: the same arguments give the same instance. The capacity
// is half the total weight.
ProblemContext generateInstance(Family family, int n, int R, std::uint32_t seed);

// Writes the instance in the program's own format: n, Q, the profits, the weights.
void writeInstance(std::ostream& out, const ProblemContext& instance);

// Items taken by decreasing profit/weight ratio, each one that still fits (ties by index).
// Items of weight 0 and positive profit come first; items of no profit are never taken.
std::vector<bool> greedySolution(const ProblemContext& instance);

// The greedy solution of pKP, for a constructive; `timelimit` is not used.
std::optional<std::vector<bool>> fgreedy(double timelimit);

// The total profit of `solution` when it fits the capacity, else nothing.
std::optional<std::int64_t> feasibleValue(const ProblemContext& instance,
                                          const std::vector<bool>& solution);

// The optimum of the linear relaxation (items may be taken in part): an upper bound on every
// feasible value. Needs positive weights; nothing otherwise or when the capacity is negative.
std::optional<double> dantzigBound(const ProblemContext& instance);

// The optimum by dynamic programming over capacities, O(n Q) time and O(Q) memory, for any
// signs of profits and weights. Nothing when no selection fits, or when the table of
// capacities would exceed `maxCapacity` entries.
std::optional<std::int64_t> exactOptimum(const ProblemContext& instance,
                                         std::int64_t maxCapacity = 100000000);

}  // namespace KP_plume
