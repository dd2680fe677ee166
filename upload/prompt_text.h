// PromptText: what the loader sent while the engine waits for a prompt. Nothing bounds
// what the loader sends, so the text keeps at most 99 characters: when full it drops its
// oldest half, which keeps any prompt that straddles the limit whole.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::size_t PromptTextLimit = 99;

// Adds one received byte (a NUL is dropped). True when the text now holds `prompt`,
// case-sensitively; the text is then emptied for the next wait.
bool PromptArrived(std::string& PromptText, std::uint8_t byte, const char* prompt);
