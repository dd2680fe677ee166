// Who else holds a serial device open, for the message that says the port is busy: a
// program such as ModemManager, which probes new serial devices as root and so passes
// the exclusive mode, is then named instead of "another program".
#pragma once

#include <string>

// "ModemManager (pid 812)", several joined by ", ": the other processes whose open
// files /proc shows to this user include `device`; empty when it shows none.
std::string PortHolders(const char* device);
