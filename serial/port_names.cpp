#include "port_names.h"

#include <cstdint>

namespace {

// The longest real names ("Intel(R) Active Management Technology - SOL (COM3)") stay
// whole; anything longer is no name a person needs to read to pick a port.
constexpr std::size_t LongestName = 80;

struct CharacterRange {
  wchar_t first;
  wchar_t last;
};

// Characters that are not text to show: controls, the invisible formatting marks and the
// direction overrides that could make a name read as another, the surrogate halves (code
// page 932 holds no character beyond the 16-bit range), and the non-characters.
constexpr CharacterRange Hidden[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x206F}, {0xD800, 0xDFFF}, {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFF},
};

bool Showable(wchar_t character) {
  if (static_cast<std::uint32_t>(character) >> 16 != 0) return false;
  for (const CharacterRange& range : Hidden)
    if (character >= range.first && character <= range.last) return false;
  return true;
}

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::wstring ShownFriendlyName(const std::wstring& name) {
  std::wstring shown;
  for (wchar_t character : name) {
    if (shown.size() == LongestName) break;
    if (Showable(character)) shown += character;
  }
  return shown;
}

std::string PortEntryText(const std::string& port, const std::vector<SystemPortName>& names) {
  for (const SystemPortName& name : names) {
    if (name.port != port) continue;
    std::string words = name.friendlyName;
    const std::string ownPart = "(" + port + ")";
    if (EndsWith(words, ownPart)) words.resize(words.size() - ownPart.size());
    words = Trimmed(words);
    return words.empty() ? port : port + " (" + words + ")";
  }
  return port;
}

std::string PortOfEntry(const std::string& entry) { return entry.substr(0, entry.find(' ')); }
