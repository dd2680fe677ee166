// A device that is not the adapter, played on the master side of a pseudo-terminal: it
// keeps every byte it hears and, when it echoes, sends it back.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "pty_pair.h"

struct PlayedDevice {
  PtyPair pty;
  bool echo = false;
  std::string heard;
  std::atomic<bool> running{true};
  std::thread thread;
};

// Starts listening on the device's open pseudo-terminal.
void StartPlaying(PlayedDevice& device);
// Stops listening and closes the pseudo-terminal.
void StopPlaying(PlayedDevice& device);
