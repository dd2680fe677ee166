// POSIX forms of the handles and records the serial link keeps.
#pragma once

#include <termios.h>

using OsPortHandle = int;
inline constexpr OsPortHandle NoPortHandle = -1;

// The line configuration read when the port opens; only speed, data bits and parity
// checking are changed before it is applied again.
using LineConfig = termios;
// The settings a port is found with, and left in when this program closes it.
using PortSettings = termios;

// A file the program writes (the trace).
using OsFileHandle = int;

struct OsThreadRecord;
using OsThread = OsThreadRecord*;
