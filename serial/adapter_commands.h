// Every byte sequence exchanged with the adapter, with the line speeds and answer counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace adapter {

struct Command {
  const char* bytes;
  std::size_t count;
};

inline constexpr Command Probe{"AATE\r", 5};
inline constexpr Command Identify{"AATI2\r", 6};
inline constexpr Command Information{"AATI5\r", 6};
inline constexpr Command EnterLoader{"AAT*VER2\r", 9};
inline constexpr Command FactoryReset{"AAT&F&WI5\r", 10};
inline constexpr Command Confirm{"Y", 1};

inline constexpr const char* EraseQuestion = "Y or N";
inline constexpr const char* SelectQuestion = "Y or S ?";
inline constexpr const char* UploadRequest = "--> Please UPLOAD";

inline constexpr const char* ModelFamily = "KT90";
inline constexpr const char* ModelPhs = "PHS";

// The model check: an answer to "AATI2" that names the family or PHS is the adapter's.
inline bool NamesModel(std::string_view answer) {
  return answer.find(ModelFamily) != std::string_view::npos ||
         answer.find(ModelPhs) != std::string_view::npos;
}

inline constexpr unsigned CommandSpeed = 38400;
inline constexpr unsigned UploadSpeed = 115200;

// The adapter is given this long between one step of a dialogue and the next, and this
// long on a line just set to the command speed before it hears its first question.
inline constexpr std::uint32_t StepPauseMs = 1000;
inline constexpr std::uint32_t FirstQuestionPauseMs = 800;

inline constexpr int ReplySeconds = 4;
inline constexpr int OneAnswer = 1;
inline constexpr int TwoAnswers = 2;

}  // namespace adapter
