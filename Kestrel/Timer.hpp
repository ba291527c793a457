// SPDX-License-Identifier: MIT
// Timer, a wall-clock stopwatch that runs from its construction.
#pragma once

#include <sys/time.h>

#include <cstdio>
#include <string>

#include "Kestrel/Component.hpp"

namespace kestrel {

// Measures elapsed wall-clock time with gettimeofday. Assigning a fresh timer restarts it.
class Timer : public Component {
private:
   bool showMessageOnDestroy;  // print the elapsed time when destroyed
   timeval tstart;             // when the timer started

public:
   explicit Timer(bool showMessageOnDestroy = false) : showMessageOnDestroy(showMessageOnDestroy) {
      gettimeofday(&tstart, nullptr);
   }

   ~Timer() override {
      if (showMessageOnDestroy) printf("Spent time: %f secs\n", now());
   }

   Timer(const Timer&) = default;
   Timer& operator=(const Timer&) = default;

   static std::string idComponent() { return identity(Component::idComponent(), ":Timer"); }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   // Microseconds since the start; the clock is read afresh on every call.
   double inMicroSecs() const {
      timeval t;
      gettimeofday(&t, nullptr);
      const double start =
          static_cast<double>(tstart.tv_sec) * 1000000.0 + static_cast<double>(tstart.tv_usec);
      const double end = static_cast<double>(t.tv_sec) * 1000000.0 + static_cast<double>(t.tv_usec);
      return end - start;
   }

   // Milliseconds since the start.
   double inMilliSecs() const { return inMicroSecs() * 0.001; }

   // Seconds since the start.
   double inSecs() const { return inMicroSecs() * 0.000001; }

   // Seconds since the start.
   double now() const { return inSecs(); }
};

}  // namespace kestrel
