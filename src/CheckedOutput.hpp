// SPDX-License-Identifier: MIT
// CheckedOutput: standard output that is checked before a program exits, so that a write that
// failed (a full device, a closed descriptor, a reader that went away) ends the program with a
// message and status 1 instead of a silent success.
#pragma once

#include <cstdio>
#include <iostream>
#include <streambuf>

namespace KP_plume {

// While alive, std::cout writes through C's stdout as it does by default, and the first failed
// write keeps the system's reason (errno), which the stream itself forgets. One per program,
// made at the start of main.
class CheckedOutput {
public:
   CheckedOutput() : previous(std::cout.rdbuf(&buffer)) {}
   CheckedOutput(const CheckedOutput&) = delete;
   CheckedOutput& operator=(const CheckedOutput&) = delete;
   ~CheckedOutput() { std::cout.rdbuf(previous); }

   // Flushes standard output. Returns `status` when everything written has gone out; otherwise
   // writes one line on standard error, naming the system's reason, and returns 1.
   int finish(int status);

private:
   class StdoutBuffer : public std::streambuf {
   public:
      int error = 0;  // errno of the first failed write, 0 while none failed
      void failed();  // records errno (EIO when it says nothing) unless a reason is kept

   protected:
      int overflow(int c) override;
      std::streamsize xsputn(const char* s, std::streamsize n) override;
      int sync() override;
   };

   StdoutBuffer buffer;
   std::streambuf* previous;
};

}  // namespace KP_plume
