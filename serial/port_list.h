// The ports the tool can open, sorted as text. Win32: COM0..COM99 that open exclusively;
// Linux: the serial devices of the system that open exclusively.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ListPorts();
