// Finding the adapter among several ports, on request only: every port is asked at the
// same time, and a port hears nothing but the check's first two questions, so that a
// device that is not the adapter is disturbed as little as can be.
#pragma once

#include <string>
#include <vector>

enum class ProbeVerdict {
  CannotOpen,       // `detail` holds the system's reason
  NoAnswer,         // nothing came back to "AATE"; it was sent nothing more
  AnotherDevice,    // it answered, but "AATI2" did not name the adapter
  Adapter,          // `detail` holds the model line
  AdapterInLoader,  // its flash loader asked "Y or N": an earlier version-up did not end
};

struct PortProbe {
  std::string port;
  ProbeVerdict verdict = ProbeVerdict::CannotOpen;
  std::string detail;
};

// Probes every port at once and returns when all have ended, in the order given. Each
// port is opened exclusively at 38400 bps, waits 800 ms, hears "AATE\r" and, when it
// answered that with something other than the loader's question, "AATI2\r" 1000 ms after;
// each answer is awaited for 4 s. Every port is closed with the settings it had.
std::vector<PortProbe> ProbePorts(const std::vector<std::string>& ports);

// True for the two verdicts that mean the adapter answered.
bool IsAdapter(const PortProbe& probe);
// The ports where the adapter answered, in the order probed.
std::vector<std::string> AdapterPorts(const std::vector<PortProbe>& probes);
// "adapter: MODEL LINE", "no answer", "cannot open: REASON" and the like, in English.
std::string VerdictText(const PortProbe& probe);
