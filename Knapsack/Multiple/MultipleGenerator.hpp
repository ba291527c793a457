// SPDX-License-Identifier: MIT
// Generator of reproducible multiple knapsack instances: Martello and Toth's classes
// (uncorrelated, weakly and strongly correlated, subset sum), with similar or dissimilar
// capacities, as Pisinger's experiments of 1999 draw them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Knapsack/Generator.hpp"  // Family
#include "Knapsack/Multiple/MultipleInstance.hpp"

namespace knapsack::multiple {

// How the capacities are drawn, W being the items' total weight: similar, each of the first
// m - 1 from 0.4 W / m to 0.6 W / m; dissimilar, capacity i from 0 to half of what 0.5 W leaves
// after the ones before it. The last takes what is left of 0.5 W in both.
enum class Capacities { Similar, Dissimilar };

std::string capacitiesName(Capacities capacities);  // "similar", "dissimilar"
std::optional<Capacities> capacitiesFromName(const std::string& name);

// The largest number of knapsacks generateMultiple() takes.
constexpr std::size_t maxGeneratedKnapsacks = 1000000;

// n items of `family` and m knapsacks: weights drawn uniformly from 10 to R; profits as
// uncorrelated (drawn from 10 to R), weakly correlated (within R/10 of the weight, at least 1),
// strongly correlated (the weight plus R/10) or subset sum (the weight). An instance where an
// item fits no knapsack or the smallest knapsack holds no item is drawn again from the same
// stream, as the papers do. The same arguments give the same instance on every platform (an
// MT19937 engine, drawn from by hand). Throws std::invalid_argument for another family, n below
// 1 or past maxGeneratedItems, m below 1 or past maxGeneratedKnapsacks, R below 10 or past
// maxGeneratedRange(n), or when 1000 draws give no instance (too few items for the knapsacks).
MultipleInstance generateMultiple(Family family, std::size_t n, std::size_t m, std::int64_t range,
                                  Capacities capacities, std::uint32_t seed);

}  // namespace knapsack::multiple
