// The 0/1 knapsack model: the instance record and its loader, the problem functions and the
// global components the driver runs the annealing with.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "Kestrel/Lexmill/Scanner.hpp"

namespace KP_plume {

// A bad instance file: what is wrong with it, without the file name.
class InstanceError : public std::runtime_error {
public:
   using std::runtime_error::runtime_error;
};

// One knapsack instance: n items with profits p and weights w, and the capacity Q.
class ProblemContext {
public:
   int n = 0;             // number of items
   int Q = 0;             // capacity, in the unit of the weights
   std::vector<int> p;    // profit of each item
   std::vector<int> w;    // weight of each item

   // Reads n, Q, the n profits and the n weights, echoing them on standard output.
   // Integers after the 2 + 2n-th are never read. A malformed text throws InstanceError; the
   // echo written up to that point stays as it is.
   void load(lexmill::Scanner& scanner);
};

// The instance every problem function reads.
extern ProblemContext pKP;

// A scanner over the instance file `name`; throws InstanceError when it cannot be read.
lexmill::Scanner openInstance(const std::string& name);

}  // namespace KP_plume
