#pragma once

// Paths into this build and checkout. CMake writes their values into small sources of each
// build's own (tests/support/test_paths.cmake), so that the sources that use them compile
// to the same objects in any clone and ccache gives a fresh clone's build what the last
// one compiled.
namespace test_paths {

// The folder of images the product embeds (the stand-ins unless the build names another).
extern const char* const FirmwareDir;

// These exist only in the builds with the tests.
extern const char* const Simulator;         // kt90rx-sim
extern const char* const Downloader;        // the Linux program
extern const char* const UartModel;         // the serial driver model, preloaded
extern const char* const RegeneratedDir;    // the stand-ins made anew by their generator
extern const char* const Python;            // the interpreter the generator runs on
extern const char* const StandinGenerator;  // tools/make_standin_firmware.py

}  // namespace test_paths
