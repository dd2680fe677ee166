// A pseudo-terminal for tests: the slave is the port under test, the master plays the
// adapter. Nothing holds the slave but the program under test: the slave's settings live
// as long as the master, which reads and sets them on the slave's behalf.
#pragma once

#include <string>

struct PtyPair {
  int master = -1;
  std::string slavePath;
};

// The slave's line is made raw, as a serial port's would be.
bool OpenPtyPair(PtyPair& pty);
void ClosePtyPair(PtyPair& pty);
// Reads from the master until `count` bytes arrived, `timeoutMs` passed or the slave was
// closed with nothing left to read.
std::string ReadMaster(const PtyPair& pty, std::size_t count, int timeoutMs);
// What the slave side sent within `timeoutMs`, empty when nothing came. While nobody has
// the slave open (the program closed it) the master polls as hung up at once: the wait is
// then slept out, nobody being there.
std::string HearMaster(const PtyPair& pty, int timeoutMs);
void WriteMaster(const PtyPair& pty, const std::string& bytes);
// The line speed the slave is set to, as the master sees it.
unsigned SlaveSpeed(const PtyPair& pty);
