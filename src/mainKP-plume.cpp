// The knapsack driver: loads "exemplo-mochila2.txt" from the working directory and echoes it.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "KP-plume.hpp"

using namespace KP_plume;

namespace {
const std::string instanceFile = "exemplo-mochila2.txt";
}

int main() {
   std::cout << "======== Carregando Problema ========" << std::endl;
   srand(time(nullptr));
   try {
      lexmill::Scanner scanner = openInstance(instanceFile);
      pKP.load(scanner);
      std::cout << "número de elementos na mochila:" << pKP.n << std::endl;
   } catch (const InstanceError& e) {
      std::cout.flush();
      std::cerr << "error: " << instanceFile << ": " << e.what() << std::endl;
      return 1;
   }
   return 0;
}
