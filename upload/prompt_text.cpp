/*
 * Collects bytes until the prompt appears anywhere in the text.
 */
#include "prompt_text.h"

bool PromptArrived(std::string& PromptText, std::uint8_t byte, const char* prompt) {
  if (byte == 0) return false;
  // At 99 characters the oldest 49 go, leaving 50 before the new byte.
  if (PromptText.size() == PromptTextLimit) PromptText.erase(0, PromptTextLimit / 2);
  PromptText.push_back(static_cast<char>(byte));
  if (PromptText.find(prompt) == std::string::npos) return false;
  PromptText.clear();
  return true;
}
