// kp-solve: solves knapsack instance files, by the solver (the default) or by the program's
// own annealing (--method program).
#include <signal.h>

#include <iostream>

#include "kp-solve/Options.hpp"
#include "kp-solve/Report.hpp"

namespace {
extern "C" void onInterrupt(int) { kpsolve::interrupted = true; }
}  // namespace

int main(int argc, char** argv) {
   // From the start, so that Ctrl-C at any moment ends with a report, never a bare kill.
   struct sigaction action = {};
   action.sa_handler = onInterrupt;
   sigemptyset(&action.sa_mask);
   sigaction(SIGINT, &action, nullptr);

   kpsolve::Options o;
   try {
      o = kpsolve::parseOptions(argc, argv);
   } catch (const kpsolve::UsageError& e) {
      std::cerr << "kp-solve: " << e.what() << "\n\n" << kpsolve::usageText();
      return 2;
   }
   if (o.help) {
      std::cout << kpsolve::usageText();
      return 0;
   }
   return o.method == kpsolve::Method::Program ? kpsolve::runProgramMethod(o)
                                               : kpsolve::runSolverMethod(o);
}
