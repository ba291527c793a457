// SPDX-License-Identifier: MIT
// The knapsack driver: loads "exemplo-mochila2.txt" from the working directory, checks the
// components on one random solution, anneals for at most ten seconds and reports the best.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "CheckedOutput.hpp"
#include "KP-plume.hpp"
#include "KP-run.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Heuristics/SA/BasicSimulatedAnnealing.hpp"
#include "Kestrel/InitialSearch.hpp"
#include "Kestrel/RandGen.hpp"
#include "Kestrel/SearchStatus.hpp"
#include "Kestrel/StopCriteria.hpp"
#include "Kestrel/Util/printable.hpp"

using namespace KP_plume;
using kestrel::operator<<;

namespace {
const std::string instanceFile = "exemplo-mochila2.txt";
}

int main() {
   CheckedOutput output;  // a failed write to standard output ends with status 1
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

      std::cout << "======== Executa Simulated Annealing ========" << std::endl;
      kestrel::RandGen rg;
      kestrel::BasicInitialSearch<ESolutionKP, kestrel::Evaluation<double>, ESolutionKP> initRand(
          construtivoAleatorio, avaliador);
      KPAnnealing sa(avaliador, initRand, nsFlip, Schedule::alpha, Schedule::itersPerTemp,
                     Schedule::initialTemp, rg);
      const kestrel::SearchStatus status =
          annealOrTakeEmpty(sa, initRand, KPStop(Schedule::timeLimit), instanceFile);
      (void)status;
      if (!sa.best) {
         std::cerr << "error: the annealing ended without a solution" << std::endl;
         return output.finish(1);
      }

      ESolutionKP melhor = *sa.best;
      std::cout << "======== Imprime melhor solução do SA ========" << std::endl;
      std::cout << melhor.first << std::endl;
      melhor.second.print();

      std::cout << "======== Fim da Execução ========" << std::endl;
   } catch (const InstanceError& e) {
      std::cout.flush();
      std::cerr << "error: " << instanceFile << ": " << e.what() << std::endl;
      return output.finish(1);
   } catch (const std::bad_alloc&) {
      std::cout.flush();
      std::cerr << "error: " << instanceFile << ": not enough memory for the instance" << std::endl;
      return output.finish(1);
   }
   return output.finish(0);
}
