// A time on the adapter's clock, in its units: milliseconds on a pseudo-terminal,
// microseconds in the tests' virtual world, so that its judge can be exact
// (AdapterState::unitsPerMs says which).
#pragma once

using AdapterTime = long long;
