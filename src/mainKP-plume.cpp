// The knapsack driver: loads "exemplo-mochila2.txt" from the working directory, checks the
// components on one random solution and reports it.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "KP-plume.hpp"
#include "Kestrel/Util/printable.hpp"

using namespace KP_plume;
using kestrel::operator<<;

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

      std::cout << "======== Testa Construtivo Aleatório ========" << std::endl;
      std::vector<bool> sol = std::move(*construtivoAleatorio.generateSolution(0));
      std::cout << sol << std::endl;

      std::cout << "======== Testa Avaliador ========" << std::endl;
      ESolutionKP esol(sol, avaliador.evaluate(sol));
      esol.second.print();
   } catch (const InstanceError& e) {
      std::cout.flush();
      std::cerr << "error: " << instanceFile << ": " << e.what() << std::endl;
      return 1;
   }
   return 0;
}
