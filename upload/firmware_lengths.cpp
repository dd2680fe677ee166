// The measures of the image set, the same on every platform: they only look at the text
// that OpenImage finds.
#include <cstring>

#include "firmware_images.h"

std::size_t ImageLength(int k) {
  const char* text = OpenImage(k);
  return text != nullptr ? std::strlen(text) : 0;
}

std::size_t TotalLength() {
  std::size_t total = 0;
  for (int k = 0; k < ImageCount; ++k) total += ImageLength(k);
  return total;
}
