// Win32 forms of the handles and records the serial link keeps.
#pragma once

#include <windows.h>

using OsPortHandle = HANDLE;
inline const OsPortHandle NoPortHandle = INVALID_HANDLE_VALUE;

// The port's COMMCONFIG (52 bytes, holding the DCB) as GetCommConfig reports it.
using LineConfig = COMMCONFIG;
// The settings a port is found with, and left in when this program closes it.
using PortSettings = DCB;

// A file the program writes (the trace).
using OsFileHandle = HANDLE;

using OsThread = HANDLE;
