// The images the run is checked against: what each part's memory should hold at the end.
#pragma once

#include <string>
#include <vector>

#include "part_memory.h"

// Written once at start-up, before the adapter serves.
extern PartMemory ExpectedFlash[PartCount];
extern bool ExpectedGiven;
// Each part's lines as the tool sends them: without their line ends, lone line feeds left out.
extern std::vector<std::string> ExpectedLines[PartCount];

// Reads DIR/UDATA9.hex .. DIR/UDATAE.hex, as memory and as lines.
bool LoadExpectedImages(const std::string& dir, std::string& error);
