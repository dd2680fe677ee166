// kt90rx-downloader --station: the ports probed and the adapters found on them updated side
// by side, each by a child process of this program (--port DEVICE --json) whose records
// the station reads; the station itself sends nothing but the probe.
#pragma once

#include <string>
#include <vector>

#include "port_description.h"
#include "port_probe.h"

struct StationPortRecord {
  PortProbe probe;            // the port as named and what the probe found
  PortDescription described;  // what the system says of it
  // The child's process and the read end of its standard output; -1 when none.
  int pid = -1;
  int records = -1;
  std::string partial;  // a record's bytes not yet ended by a newline
  bool flashed = false; // a child was started for it
  bool running = false; // its child has not been reaped yet
  // What the child's records told.
  std::string phase;
  int part = 0;
  int parts = 0;
  int percent = 0;
  long sent = 0;
  long total = 0;  // bytes of the image set, from the first progress record
  std::string model;
  std::string firmware;  // the "AATI5" line before the update
  bool endTold = false;
  bool completed = false;
  std::string reason;
  std::string message;
  int exitStatus = -1;
  double seconds = 0;
};

// The station's ports in the order named or listed; the UI thread alone uses them.
extern std::vector<StationPortRecord> StationPorts;

// Runs the whole station from TermOptions (the firmware and the consent already checked)
// and returns the exit status: 0 when at least one adapter was found and every adapter
// found completed, 1 otherwise, 2 for a refused set of ports or trace folder.
int StationCommand();
// The phase a child's "status" record puts its port in, from the record's step word; empty
// for a step that changes none, or no step.
std::string StationPhaseOf(const std::string& stepWord);
