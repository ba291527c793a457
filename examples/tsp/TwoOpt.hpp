// SPDX-License-Identifier: MIT
// The tutorial's move: a 2-opt move reverses the stretch of the tour between two positions. It
// prices itself in O(1): only the two edges at the ends of the stretch change.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>

#include "Cities.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Plumage/CallableMove.hpp"
#include "Plumage/CallableNS.hpp"

using Ev = kestrel::Evaluation<double>;
using Pair = std::pair<Tour, Ev>;  // a tour and its length: what the searches move

// The move's data: reverse positions i to j, 0 < i < j (city 0 stays first).
struct Reversal {
   int i, j;
};

// Applies a reversal, and returns the one that undoes it: the same.
struct Reverse {
   Reversal operator()(const Reversal& r, Pair& se) const {
      std::reverse(se.first.begin() + r.i, se.first.begin() + r.j + 1);
      return r;
   }
};

// The change of length a reversal would make: the edges into and out of the stretch are
// replaced; those inside it are walked the other way, at the same length.
struct PriceOfReversal {
   const Cities* cities;
   kestrel::op<Ev> operator()(const Reversal& r, const Pair& se) const {
      const Tour& t = se.first;
      const int before = t[r.i - 1], first = t[r.i], last = t[r.j];
      const int after = t[(r.j + 1) % t.size()];
      return Ev(cities->distance(before, last) + cities->distance(first, after) -
                cities->distance(before, first) - cities->distance(last, after));
   }
};

using TwoOpt =
    kestrel::CallableMove<Reversal, Pair, Reverse, kestrel::AlwaysApplicable, PriceOfReversal>;

// The neighbourhood: a reversal of two distinct positions drawn from `rg` (a generator with
// rand(n), as kestrel::Xoshiro256), priced on `cities`, which hold 3 cities at least. Both must
// outlive it.
template <class Random>
auto randomReversals(const Cities& cities, Random& rg) {
   const auto n = static_cast<unsigned>(cities.count());
   return kestrel::makeCallableNS<Pair>([&cities, &rg, n](const Pair&) {
      int i = 1 + static_cast<int>(rg.rand(n - 1)), j = 1 + static_cast<int>(rg.rand(n - 2));
      if (j >= i) ++j;  // j is any position but i and 0
      if (i > j) std::swap(i, j);
      return std::make_unique<TwoOpt>(Reversal{i, j}, Reverse{}, kestrel::AlwaysApplicable{},
                                      PriceOfReversal{&cities});
   });
}
