// Who else holds a serial device open. A port someone else has open is not ours to talk
// on, whether or not they took its exclusive mode or its lock: a program such as
// ModemManager probes new serial devices as root, which passes the exclusive mode, and
// takes no lock. The message that says the port is busy names them.
#pragma once

#include <string>

// "ModemManager (pid 812)", several joined by ", ": the other processes whose open
// files /proc shows to this user include `device`; empty when it shows none.
std::string PortHolders(const char* device);
