#include "trace.h"

// The Windows program keeps no trace: these calls stay no-ops there.

bool TraceOpen(const char*, std::string& error) {
  error = "tracing is not available in this program";
  return false;
}

bool TraceClose(std::string& error) {
  error.clear();
  return true;
}

void TraceBytes(bool, const void*, std::size_t) {}
void TraceSpeed(unsigned) {}
void TraceEvent(const char*, const std::string&) {}
