// A pseudo-terminal for tests: the slave is the port under test, the master plays the
// adapter.
#pragma once

#include <string>

struct PtyPair {
  int master = -1;
  std::string slavePath;
  // Keeps the slave side alive while the port under test is closed and reopened.
  int keeper = -1;
};

bool OpenPtyPair(PtyPair& pty);
void ClosePtyPair(PtyPair& pty);
// Reads from the master until `count` bytes arrived or `timeoutMs` passed.
std::string ReadMaster(const PtyPair& pty, std::size_t count, int timeoutMs);
void WriteMaster(const PtyPair& pty, const std::string& bytes);
// The line speed the slave is set to, as the master sees it.
unsigned SlaveSpeed(const PtyPair& pty);
