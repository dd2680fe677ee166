/*
 * Holds a list of port records under one mutex, from KeepSettingsAsFound until TakeSettingsAsFound
 * hands a record over and drops it. The marks in between reach a record by its handle and do
 * nothing when none is kept, so keeping has to come first.
 */
#include "settings_as_found.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex KeptLock;
std::vector<SettingsAsFound> Kept;

template <typename Change>
void Update(OsPortHandle handle, Change change) {
  std::lock_guard<std::mutex> hold(KeptLock);
  for (SettingsAsFound& found : Kept)
    if (found.handle == handle) change(found);
}

}  // namespace

void KeepSettingsAsFound(OsPortHandle handle, const PortSettings& settings) {
  std::lock_guard<std::mutex> hold(KeptLock);
  Kept.push_back(SettingsAsFound{handle, settings, false, false});
}

void MarkSettingsChanged(OsPortHandle handle) {
  Update(handle, [](SettingsAsFound& found) { found.changed = true; });
}

void MarkExclusiveSet(OsPortHandle handle) {
  Update(handle, [](SettingsAsFound& found) { found.exclusive = true; });
}

bool TakeSettingsAsFound(OsPortHandle handle, SettingsAsFound& taken) {
  std::lock_guard<std::mutex> hold(KeptLock);
  auto found = std::find_if(Kept.begin(), Kept.end(), [handle](const SettingsAsFound& port) {
    return port.handle == handle;
  });
  if (found == Kept.end()) return false;
  taken = *found;
  // Erased so that a later port given the same handle value does not meet this record.
  Kept.erase(found);
  return true;
}
