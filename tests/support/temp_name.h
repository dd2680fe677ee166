// Names for a case's files in /tmp: the process id keeps cases run side by side apart, the
// count keeps one case's files apart.
#pragma once

#include <unistd.h>

#include <string>

inline std::string TempName(const std::string& what) {
  static int serial = 0;
  return "/tmp/kt90-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + what;
}
