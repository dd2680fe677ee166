// The Windows program's consent to flash stand-in images: when the images it would flash
// are the stand-ins (those it carries, or a folder holding the same files) it asks before
// each version-up, unless it was started with --allow-stand-in (the simulator and the
// tests). The vendor's images, built in or from a folder, are never asked about.
#pragma once

#include <windows.h>

// True when the version-up may go ahead; otherwise the user answered No (the default) in
// a warning box owned by `owner`.
bool StandInConsented(HWND owner);
