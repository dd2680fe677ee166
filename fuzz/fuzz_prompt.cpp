// The loader's output as the engine's prompt waits read it: any bytes, NULs, floods.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapter_commands.h"
#include "prompt_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* prompts[] = {adapter::EraseQuestion, adapter::SelectQuestion, adapter::UploadRequest};
  for (const char* prompt : prompts) {
    std::string text, withoutNul;
    bool seen = false;
    for (std::size_t i = 0; i < size; ++i) {
      seen |= PromptArrived(text, data[i], prompt);
      if (text.size() > PromptTextLimit) std::abort();
      if (data[i] != 0) withoutNul.push_back(static_cast<char>(data[i]));
    }
    // A prompt the loader sent is never missed, however much came before it.
    if (withoutNul.find(prompt) != std::string::npos && !seen) std::abort();
  }
  return 0;
}
