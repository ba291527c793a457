// SPDX-License-Identifier: MIT
// Standard output through C's stdout, with the reason of the first failed write kept.
#include "CheckedOutput.hpp"

#include <cerrno>
#include <cstring>

namespace KP_plume {

void CheckedOutput::StdoutBuffer::failed() {
   if (error == 0) error = errno != 0 ? errno : EIO;
}

int CheckedOutput::StdoutBuffer::overflow(int c) {
   if (c == traits_type::eof()) return traits_type::not_eof(c);
   errno = 0;
   if (std::fputc(c, stdout) == EOF) {
      failed();
      return traits_type::eof();
   }
   return c;
}

std::streamsize CheckedOutput::StdoutBuffer::xsputn(const char* s, std::streamsize n) {
   errno = 0;
   const std::size_t written = std::fwrite(s, 1, static_cast<std::size_t>(n), stdout);
   if (written < static_cast<std::size_t>(n)) failed();
   return static_cast<std::streamsize>(written);
}

int CheckedOutput::StdoutBuffer::sync() {
   errno = 0;
   if (std::fflush(stdout) != 0) {
      failed();
      return -1;
   }
   return 0;
}

int CheckedOutput::finish(int status) {
   std::cout.flush();
   errno = 0;
   if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) buffer.failed();
   if (buffer.error == 0) return status;
   std::cerr << "error: standard output could not be written: " << std::strerror(buffer.error)
             << std::endl;
   return 1;
}

}  // namespace KP_plume
