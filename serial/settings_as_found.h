// What this program found and changed on each port it holds open, so that a port is left
// as it was found: an OS twin keeps the settings it read at the open, marks what it
// changes, and takes the record back at the close. The UI thread opens and closes ports,
// the ReaderThread and the probe's threads close their own.
#pragma once

#include "os_types.h"

struct SettingsAsFound {
  OsPortHandle handle = NoPortHandle;
  PortSettings settings{};
  bool changed = false;    // this program changed the settings: they go back before the close
  bool exclusive = false;  // this program set the port's exclusive mode: it is cleared
};

void KeepSettingsAsFound(OsPortHandle handle, const PortSettings& settings);
void MarkSettingsChanged(OsPortHandle handle);
void MarkExclusiveSet(OsPortHandle handle);
// The port's record, no longer kept; false when none was kept for it.
bool TakeSettingsAsFound(OsPortHandle handle, SettingsAsFound& taken);
