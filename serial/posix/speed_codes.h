// The line speeds termios knows by a code of its own (B38400 and the like), both ways: the
// port sets its speed by code, and the simulator and the tests' lines read the code back.
#pragma once

#include <termios.h>

struct SpeedCodeEntry {
  unsigned bps;
  speed_t code;
};

inline constexpr SpeedCodeEntry SpeedCodes[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// B0 for a speed not in the table.
inline speed_t SpeedCode(unsigned bps) {
  for (const SpeedCodeEntry& entry : SpeedCodes) {
    if (entry.bps == bps) return entry.code;
  }
  return B0;
}

// 0 for a code not in the table.
inline unsigned SpeedBps(speed_t code) {
  for (const SpeedCodeEntry& entry : SpeedCodes) {
    if (entry.code == code) return entry.bps;
  }
  return 0;
}
