// The operating system's side of the serial port: one implementation per platform,
// chosen at link time (os_port_posix.cpp, os_port_win32.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "os_types.h"

// Opens the named port for exclusive read and write, without waiting for carrier; a port
// another program has open is refused as busy, however it opened it, where the system
// shows who has it. On failure the handle is NoPortHandle and `error` says why in the
// system's words.
bool OsOpenPort(const char* name, OsPortHandle& handle, std::string& error);
bool OsReadLineConfig(OsPortHandle handle, LineConfig& config);
// Sets speed, 8 data bits and parity checking off in `config` (on POSIX a raw line
// besides, see os_types.h) and applies it once what was written before has left the port.
bool OsApplyLine(OsPortHandle handle, LineConfig& config, unsigned baud);
// The reader's time-outs: a read of bytes the driver holds returns them at once, and a
// read of more than it holds ends within a bound of the twin's own with what came.
bool OsSetReaderTimeouts(OsPortHandle handle);
// Bytes waiting in the driver's input queue; `errors` is non-zero after a line error.
bool OsBytesWaiting(OsPortHandle handle, std::uint32_t& count, std::uint32_t& errors);
void OsClearErrors(OsPortHandle handle);
bool OsRead(OsPortHandle handle, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got);
// Returns once the driver holds every byte, and only after what was written before has
// about left the wire: what a write has returned from is on its way, at most a line behind.
bool OsWrite(OsPortHandle handle, const std::uint8_t* bytes, std::uint32_t count);
// Waits until everything written has left the port, never dropping any of it; on a line
// that no longer moves, for at most a few lines' wire time.
void OsDrainOutput(OsPortHandle handle);
// True when the device has gone away (unplugged, hung up): nothing more will pass.
bool OsLineLost(OsPortHandle handle);
void OsPurgeInput(OsPortHandle handle);
void OsClosePort(OsPortHandle handle);
