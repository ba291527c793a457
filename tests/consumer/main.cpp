// Uses the framework from another project: prints the identity and sense of a direction.
#include <iostream>

#include "Kestrel/Direction.hpp"
#include "Kestrel/Evaluation.hpp"

int main() {
   kestrel::Maximization max;
   const bool better = max.betterThan(kestrel::Evaluation<>(2.0), kestrel::Evaluation<>(1.0));
   std::cout << max.id() << " " << max.toString() << " " << better << std::endl;
   return better ? 0 : 1;
}
