// SPDX-License-Identifier: MIT
// Cooling schedules of SimulatedAnnealing: the temperature as a function of the share of the
// budget already spent, from the start temperature to the end temperature.
#pragma once

#include <cmath>

namespace kestrel {

// A cooling schedule maps (start, end, progress) to a temperature, with progress the share of
// the budget spent, from 0 to 1; at 0 it gives `start` and at 1 `end`.

// Geometric cooling: the temperature falls by the same factor for each equal share of the
// budget, T = start * (end / start)^progress.
class GeometricCooling {
public:
   double temperature(double start, double end, double progress) const {
      return start * std::pow(end / start, progress);
   }
};

// Linear cooling: T = start + (end - start) * progress.
class LinearCooling {
public:
   double temperature(double start, double end, double progress) const {
      return start + (end - start) * progress;
   }
};

}  // namespace kestrel
