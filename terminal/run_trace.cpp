/*
 * Opens the run's trace if a path was given and closes it with the exit status as its last event.
 */
#include "run_trace.h"

#include <cstdio>

#include "trace.h"

namespace {

std::string TracePath;

}  // namespace

bool StartRunTrace(const std::string& path) {
  if (path.empty()) return true;
  std::string error;
  if (!TraceOpen(path.c_str(), error)) {
    std::fprintf(stderr, "kt90rx-downloader: cannot write the trace: %s\n", error.c_str());
    return false;
  }
  // Set only once the open succeeded: an empty path tells EndRunTrace that there is nothing to
  // close.
  TracePath = path;
  return true;
}

int EndRunTrace(int exitStatus) {
  if (TracePath.empty()) return exitStatus;
  TraceEvent("exit", std::to_string(exitStatus));
  std::string error;
  if (!TraceClose(error))
    std::fprintf(stderr, "kt90rx-downloader: the trace %s is incomplete: %s\n", TracePath.c_str(),
                 error.c_str());
  return exitStatus;
}
