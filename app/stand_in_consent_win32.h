// The Windows program's consent to flash stand-in images: a build that carries them asks
// before each version-up, unless it was started with --allow-stand-in (the simulator and
// the tests). A build with the vendor's images never asks.
#pragma once

#include <windows.h>

// Reads the program's command line; called once, at start.
void ReadStandInFlag();
// True when the version-up may go ahead; otherwise the user answered No (the default) in
// a warning box owned by `owner`.
bool StandInConsented(HWND owner);
