// One upload by the engine and serial link into the unpaced simulator over a
// pseudo-terminal, as the benchmarks run it: the six images, no version-up around it.
#pragma once

#include <string>
#include <vector>

#include "sim_process.h"

// Starts the simulator with the extra options, runs the engine until the upload completes,
// stops both and reads the simulator's report into sim.report; false when any step fails
// or the simulator found fault with what it received beyond the adapter check it skips.
bool RunEngineUpload(SimProcess& sim, const std::vector<std::string>& simOptions);
