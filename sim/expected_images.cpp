/*
 * Loads the expected hex files, each read twice: once as memory through LoadHexFile and once as
 * text lines. The results sit in globals, and ExpectedGiven turns true only when every part has
 * loaded.
 */
#include "expected_images.h"

#include <fstream>
#include <sstream>

PartMemory ExpectedFlash[PartCount];
bool ExpectedGiven = false;
std::vector<std::string> ExpectedLines[PartCount];

namespace {

std::vector<std::string> LinesOnTheWire(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    // A line holding just "\r" passes this test and stays as an empty entry.
    if (line.empty()) continue;
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool LoadExpectedImages(const std::string& dir, std::string& error) {
  for (int k = 0; k < PartCount; ++k) {
    std::string path = dir + "/" + PartNames[k] + ".hex";
    if (!LoadHexFile(path, ExpectedFlash[k], error)) return false;
    ExpectedLines[k] = LinesOnTheWire(path);
  }
  ExpectedGiven = true;
  return true;
}
