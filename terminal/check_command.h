// kt90rx-downloader --check: the adapter check of the version-up's first half at the
// command speed, and nothing more; it says what answered.
#pragma once

#include <string>

// Asks the adapter on `port` "AATE", "AATI2" (with the model check) and "AATI5" once each,
// never raises the speed, never enters the loader and closes the port. Returns the exit
// status: 0 when the right adapter answered both questions, 1 otherwise.
int CheckCommand(const std::string& port);
// Why the last check did not find the right adapter, as the --json reason word; empty
// when it did, or when it ended before any answer could tell.
extern std::string CheckReason;
