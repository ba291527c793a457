// SPDX-License-Identifier: MIT
// The tutorial's instance: cities in the plane, and the length of a closed tour through them.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// A tour lists the cities in visiting order, and returns to the first.
using Tour = std::vector<int>;

struct Cities {
   std::vector<double> x, y;  // city c sits at (x[c], y[c])

   int count() const { return static_cast<int>(x.size()); }
   double distance(int a, int b) const { return std::hypot(x[a] - x[b], y[a] - y[b]); }
   double length(const Tour& t) const {
      double sum = 0;
      for (std::size_t k = 0; k < t.size(); ++k) sum += distance(t[k], t[(k + 1) % t.size()]);
      return sum;
   }
};
