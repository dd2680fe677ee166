// The pseudo-terminal the adapter sits on: the master side is the adapter's end of the
// cable, the slave side is the serial port the tool opens.
#pragma once

#include <string>

struct PtyLink {
  int master = -1;
  // Held open for the simulator's whole life, as a plugged-in adapter keeps the port
  // alive: the tool may close and reopen the slave without the master seeing a hang-up,
  // and the line settings the tool made stay in force between its opens.
  int slaveKeeper = -1;
  std::string slavePath;
};

bool OpenPtyLink(PtyLink& link, std::string& error);
void ClosePtyLink(PtyLink& link);

// The speed in bits a second the tool has set on its side, 0 when it is none the
// simulator knows.
unsigned SlaveSpeed(const PtyLink& link);

// Writes the slave's path to file under a temporary name and renames it into place, so a
// reader never sees half a path.
bool PublishSlavePath(const std::string& path, const std::string& file, std::string& error);
