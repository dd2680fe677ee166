// The images the run is checked against: what each part's memory should hold at the end.
#pragma once

#include <string>

#include "part_memory.h"

// Written once at start-up, before the adapter serves.
extern PartMemory ExpectedFlash[PartCount];
extern bool ExpectedGiven;

// Reads DIR/UDATA9.hex .. DIR/UDATAE.hex.
bool LoadExpectedImages(const std::string& dir, std::string& error);
