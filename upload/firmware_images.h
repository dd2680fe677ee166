// FirmwareImageSet: the six Intel HEX images the tool carries, in sending order.
// Each platform embeds them its own way (firmware_images_win32.cpp: "TEXT" resources
// named by string ids 1..6; firmware_images_posix.cpp: linked-in bytes) and each image
// is followed by a zero byte.
#pragma once

#include <cstddef>
#include <string>

inline constexpr int ImageCount = 6;

// The resource name of image k (0-based), read from string id k+1.
std::string ImageName(int k);
// The first byte of image k's text, or nullptr when it cannot be loaded. The text stays
// valid for the life of the process.
const char* OpenImage(int k);
// The length of image k's text up to its first NUL; 0 for an image that cannot be loaded.
std::size_t ImageLength(int k);
std::size_t TotalLength();
// Puts `texts` (moved from) in place of the embedded images' texts, the names staying.
void ReplaceImageTexts(std::string (&texts)[ImageCount]);
