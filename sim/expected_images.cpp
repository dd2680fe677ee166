#include "expected_images.h"

PartMemory ExpectedFlash[PartCount];
bool ExpectedGiven = false;

bool LoadExpectedImages(const std::string& dir, std::string& error) {
  for (int k = 0; k < PartCount; ++k) {
    std::string path = dir + "/" + PartNames[k] + ".hex";
    if (!LoadHexFile(path, ExpectedFlash[k], error)) return false;
  }
  ExpectedGiven = true;
  return true;
}
