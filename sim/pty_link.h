// The pseudo-terminal the adapter sits on: the master side is the adapter's end of the
// cable, the slave side is the serial port the tool opens. The simulator keeps no
// descriptor of the slave, so that the tool is the port's only holder, as on a real
// cable. While nobody has the slave open the master reads EIO and polls as hung up (once
// a first opener has closed it); the slave's settings live as long as the master does.
#pragma once

#include <string>

struct PtyLink {
  int master = -1;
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
