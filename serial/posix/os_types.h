// POSIX forms of the handles and records the serial link keeps.
#pragma once

#include <termios.h>

using OsPortHandle = int;
inline constexpr OsPortHandle NoPortHandle = -1;

// The line configuration read when the port opens. Applying the line makes it raw besides
// setting its speed, 8 data bits and no parity: no echo, no line editing, no translation of
// line ends, no flow control, the modem lines ignored and reads that return at once.
using LineConfig = termios;
// The settings a port is found with, and left in when this program closes it.
using PortSettings = termios;

// A file the program writes (the trace).
using OsFileHandle = int;

struct OsThreadRecord;
using OsThread = OsThreadRecord*;
