// SPDX-License-Identifier: MIT
// Helpers shared by the tests: a temporary directory, running the real program in it, and
// capturing what a piece of code writes to standard output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// Whether this build runs under a sanitizer: their shadow memory does not fit in an address
// space limit, and their overhead makes a wall-clock budget's tolerance meaningless.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// Whether the build is optimised, so that a time budget's tolerance can be checked.
#ifdef __OPTIMIZE__
inline constexpr bool timingHolds = !sanitized;
#else
inline constexpr bool timingHolds = false;
#endif

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
   TempDir() {
      std::string pattern = (fs::temp_directory_path() / "kp-test-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      path_ = pattern;
   }
   TempDir(const TempDir&) = delete;
   TempDir& operator=(const TempDir&) = delete;
   ~TempDir() {
      std::error_code ignored;
      fs::remove_all(path_, ignored);
   }

   // The directory.
   const fs::path& path() const { return path_; }

   // Writes `content` to the file `name` inside the directory and returns its path.
   fs::path write(const std::string& name, const std::string& content) const {
      const fs::path file = path_ / name;
      std::ofstream(file, std::ios::binary) << content;
      return file;
   }

private:
   fs::path path_;
};

inline std::string readFile(const fs::path& file) {
   std::ifstream in(file, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a finished program left: its exit status (or the signal that ended it) and its output.
struct RunResult {
   bool exited = false;  // ended by returning or exiting, not by a signal
   int status = -1;      // exit status when `exited`, else the signal number
   std::string out;
   std::string err;
};

// Runs `program` with `args` in `dir`, standard input closed, killed after `timeoutSeconds`.
inline RunResult runProgram(const std::string& program, const fs::path& dir,
                            const std::vector<std::string>& args = {},
                            unsigned timeoutSeconds = 60) {
   const fs::path outFile = dir / ".stdout";
   const fs::path errFile = dir / ".stderr";
   const pid_t pid = fork();
   if (pid < 0) throw std::runtime_error("fork failed");
   if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      alarm(timeoutSeconds);  // survives exec: a hung program dies of SIGALRM
      execv(program.c_str(), argv.data());
      _exit(127);
   }
   int wstatus = 0;
   while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
   }
   RunResult result;
   result.exited = WIFEXITED(wstatus);
   result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
   result.out = readFile(outFile);
   result.err = readFile(errFile);
   fs::remove(outFile);
   fs::remove(errFile);
   return result;
}

// Captures what is written to std::cout while alive.
class CoutCapture {
public:
   CoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
   CoutCapture(const CoutCapture&) = delete;
   CoutCapture& operator=(const CoutCapture&) = delete;
   ~CoutCapture() { std::cout.rdbuf(old_); }

   // Everything captured so far.
   std::string text() const { return buffer_.str(); }

private:
   std::ostringstream buffer_;
   std::streambuf* old_;
};

// Splits a text into its lines (without the line feeds).
inline std::vector<std::string> lines(const std::string& text) {
   std::vector<std::string> result;
   std::istringstream in(text);
   for (std::string line; std::getline(in, line);) result.push_back(line);
   return result;
}

// The driver's cooling schedule (99999, multiplied by 0.98 after each stage) worked out as the
// double arithmetic does: how many stages run before the temperature is at or below 10^-6,
// and that temperature.
struct Schedule {
   int stages = 0;
   double finalTemperature = 99999;
};
inline Schedule driverSchedule() {
   Schedule s;
   while (!(s.finalTemperature <= 0.000001)) {
      s.finalTemperature = s.finalTemperature * 0.98;
      ++s.stages;
   }
   return s;
}

}  // namespace testsupport
