// kt90rx-wine-driver: steers the Windows program from another process in the same Wine
// prefix, for tests/wine/scenarios.py: one action per run, or with `serve`, one action per line
// of standard input, so that a scenario does not start a Wine process for each (seconds
// apiece under an emulated CPU). Windows are found by their exact caption, controls by id. Texts are read with InternalGetWindowText, which does not wait
// for the program's UI thread (it may be busy talking to the adapter); the few messages
// that must reach that thread go with a time-out, and presses are posted, so the driver
// never hangs on the program.
//
// Exit status: 0 done, 1 not as expected (or not in time), 2 usage. Under `serve`, a
// request is the command and its arguments in UTF-8, separated by tabs, on one line; the
// answer is what the command prints, then a line of the record separator (0x1E) and the
// status. The driver ends at the end of its input.
#include <windows.h>

#include <commctrl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD PollMs = 50;
constexpr UINT ReplyTimeoutMs = 3000;
constexpr wchar_t DialogClass[] = L"#32770";

// A command's arguments, after the command's name.
using Args = wchar_t**;

void Print(const std::wstring& line) {
  std::wstring text = line + L"\n";
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(size - 1),
            &written, nullptr);
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  InternalGetWindowText(window, text, 1024);
  return text;
}

struct Search {
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM raw) {
  auto* search = reinterpret_cast<Search*>(raw);
  if (!IsWindowVisible(window) || WindowText(window) != search->caption) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindByCaption(const wchar_t* caption) {
  Search search{caption, nullptr};
  EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsMessageBox(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return std::wcscmp(name, DialogClass) == 0;
}

// Polls `ready` until it holds or `seconds` have passed.
template <typename Check>
bool WaitFor(double seconds, Check ready) {
  const DWORD start = GetTickCount();
  const DWORD limit = static_cast<DWORD>(seconds * 1000.0);
  for (;;) {
    if (ready()) return true;
    if (GetTickCount() - start > limit) return false;
    Sleep(PollMs);
  }
}

HWND WaitForWindow(const wchar_t* caption, double seconds) {
  HWND window = nullptr;
  WaitFor(seconds, [&] { return (window = FindByCaption(caption)) != nullptr; });
  return window;
}

HWND ControlOf(const wchar_t* caption, const wchar_t* id) {
  HWND window = FindByCaption(caption);
  return window ? GetDlgItem(window, _wtoi(id)) : nullptr;
}

bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
  return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, ReplyTimeoutMs,
                             &result) != 0;
}

bool ComboEntry(HWND combo, WPARAM index, std::wstring& entry) {
  DWORD_PTR length = 0;
  if (!Ask(combo, CB_GETLBTEXTLEN, index, 0, length) || length == static_cast<DWORD_PTR>(CB_ERR))
    return false;
  entry.assign(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!Ask(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.data()), copied))
    return false;
  entry.resize(length);
  return true;
}

int ComboCount(HWND combo) {
  DWORD_PTR count = 0;
  if (!Ask(combo, CB_GETCOUNT, 0, 0, count)) return -1;
  return static_cast<int>(count);
}

// The static text of a message box: its one non-empty static control.
std::wstring BoxText(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    std::wstring text = WindowText(child);
    if (_wcsicmp(name, L"Static") == 0 && !text.empty()) return text;
  }
  return L"";
}

// wait-window CAPTION SECONDS
int WaitWindow(Args a) { return WaitForWindow(a[0], _wtof(a[1])) ? 0 : 1; }

// wait-gone CAPTION SECONDS
int WaitGone(Args a) {
  return WaitFor(_wtof(a[1]), [&] { return FindByCaption(a[0]) == nullptr; }) ? 0 : 1;
}

// text CAPTION ID: prints the control's text.
int Text(Args a) {
  HWND control = ControlOf(a[0], a[1]);
  if (!control) return 1;
  Print(WindowText(control));
  return 0;
}

// Arguments CAPTION ID WANTED SECONDS: until `state` of the control reads WANTED; prints
// what it last read when it never did.
int WaitState(Args a, std::wstring (*state)(HWND)) {
  std::wstring seen;
  bool same = WaitFor(_wtof(a[3]), [&] {
    HWND control = ControlOf(a[0], a[1]);
    seen = control ? state(control) : L"(no such control)";
    return seen == a[2];
  });
  if (!same) Print(L"last seen: " + seen);
  return same ? 0 : 1;
}

// wait-text CAPTION ID TEXT SECONDS: until the control's text is exactly TEXT.
int WaitText(Args a) { return WaitState(a, WindowText); }

std::wstring EnabledText(HWND control) { return IsWindowEnabled(control) ? L"1" : L"0"; }

// enabled CAPTION ID: prints 1 or 0.
int Enabled(Args a) {
  HWND control = ControlOf(a[0], a[1]);
  if (!control) return 1;
  Print(EnabledText(control));
  return 0;
}

// wait-enabled CAPTION ID 0|1 SECONDS: until the control is disabled (0) or enabled (1).
int WaitEnabled(Args a) { return WaitState(a, EnabledText); }

// click CAPTION ID: presses the button, through the program's own message loop.
int Click(Args a) {
  HWND control = ControlOf(a[0], a[1]);
  return control && PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
}

// A key, as the dialog's message loop receives it.
int PressKey(Args a, WPARAM key) {
  HWND window = FindByCaption(a[0]);
  if (!window) return 1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = window;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus)
    target = info.hwndFocus;
  const LPARAM scanCode = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC) << 16;
  PostMessageW(target, WM_KEYDOWN, key, scanCode | 1);
  PostMessageW(target, WM_KEYUP, key, scanCode | 0xC0000001);
  return 0;
}

// escape CAPTION: the Esc key.
int Escape(Args a) { return PressKey(a, VK_ESCAPE); }

// enter CAPTION: the Enter key, which a message box takes for its default button.
int Enter(Args a) { return PressKey(a, VK_RETURN); }

// list CAPTION ID: prints the combo box's entries, one a line.
int List(Args a) {
  HWND combo = ControlOf(a[0], a[1]);
  int count = combo ? ComboCount(combo) : -1;
  if (count < 0) return 1;
  for (int i = 0; i < count; ++i) {
    std::wstring entry;
    if (!ComboEntry(combo, static_cast<WPARAM>(i), entry)) return 1;
    Print(entry);
  }
  return 0;
}

// await-answer CAPTION SECONDS: until the window's thread takes a message, which it does
// once it is free to dispatch; the answer is the event waited for.
int AwaitAnswer(Args a) {
  HWND window = FindByCaption(a[0]);
  DWORD_PTR result = 0;
  const UINT limitMs = static_cast<UINT>(_wtof(a[1]) * 1000.0);
  return window && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, limitMs, &result) != 0
             ? 0
             : 1;
}

// select CAPTION ID TEXT: selects the combo box entry that reads TEXT.
int Select(Args a) {
  HWND combo = ControlOf(a[0], a[1]);
  int count = combo ? ComboCount(combo) : -1;
  for (int i = 0; i < count; ++i) {
    std::wstring entry;
    if (!ComboEntry(combo, static_cast<WPARAM>(i), entry)) return 1;
    DWORD_PTR result = 0;
    if (entry == a[2]) return Ask(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0, result) ? 0 : 1;
  }
  return 1;
}

// selected CAPTION ID: prints the combo box's selected entry.
int Selected(Args a) {
  HWND combo = ControlOf(a[0], a[1]);
  DWORD_PTR index = 0;
  std::wstring entry;
  if (!combo || !Ask(combo, CB_GETCURSEL, 0, 0, index) || index == static_cast<DWORD_PTR>(CB_ERR) ||
      !ComboEntry(combo, index, entry))
    return 1;
  Print(entry);
  return 0;
}

// bar CAPTION ID: prints the progress bar's position.
int Bar(Args a) {
  HWND bar = ControlOf(a[0], a[1]);
  DWORD_PTR position = 0;
  if (!bar || !Ask(bar, PBM_GETPOS, 0, 0, position)) return 1;
  Print(std::to_wstring(position));
  return 0;
}

// wait-bar CAPTION ID MINIMUM SECONDS: until the bar stands at MINIMUM or beyond.
int WaitBar(Args a) {
  const DWORD_PTR minimum = static_cast<DWORD_PTR>(_wtoi(a[2]));
  return WaitFor(_wtof(a[3]), [&] {
    HWND bar = ControlOf(a[0], a[1]);
    DWORD_PTR position = 0;
    return bar && Ask(bar, PBM_GETPOS, 0, 0, position) && position >= minimum;
  }) ? 0 : 1;
}

// wait-box CAPTION SECONDS: until a message box with that caption shows; prints its text.
int WaitBox(Args a) {
  HWND box = nullptr;
  bool shown = WaitFor(_wtof(a[1]), [&] {
    box = FindByCaption(a[0]);
    return box && IsMessageBox(box) && !BoxText(box).empty();
  });
  if (!shown) return 1;
  Print(BoxText(box));
  return 0;
}

// answer CAPTION BUTTON_ID: presses a button of the message box (1 OK, 6 Yes, 7 No).
int Answer(Args a) {
  HWND box = FindByCaption(a[0]);
  HWND button = box && IsMessageBox(box) ? GetDlgItem(box, _wtoi(a[1])) : nullptr;
  return button && PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
}

// rect CAPTION: prints the window's place on the screen as WIDTHxHEIGHT+X+Y.
int Rect(Args a) {
  HWND window = FindByCaption(a[0]);
  RECT r{};
  if (!window || !GetWindowRect(window, &r)) return 1;
  Print(std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top) + L"+" +
        std::to_wstring(r.left) + L"+" + std::to_wstring(r.top));
  return 0;
}

// answers CAPTION SECONDS BOX MS: asks the window for its text every 250 ms, each time
// waiting at most MS ms for the answer, until a window captioned BOX shows ("-": none is
// awaited) or SECONDS have passed; prints "ANSWERED of ASKED". A window whose thread
// dispatches no messages leaves the questions unanswered, as it leaves Windows' own, which
// then shows it as not responding.
int Answers(Args a) {
  constexpr DWORD PeriodMs = 250;
  const UINT answerMs = static_cast<UINT>(_wtoi(a[3]));
  HWND window = FindByCaption(a[0]);
  if (!window) return 1;
  const DWORD start = GetTickCount();
  const DWORD limit = static_cast<DWORD>(_wtof(a[1]) * 1000.0);
  int asked = 0, answered = 0;
  while (GetTickCount() - start <= limit) {
    HWND box = std::wcscmp(a[2], L"-") == 0 ? nullptr : FindByCaption(a[2]);
    if (box && IsMessageBox(box)) break;
    const DWORD turn = GetTickCount();
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    ++asked;
    if (SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                            answerMs, &copied) != 0)
      ++answered;
    const DWORD spent = GetTickCount() - turn;
    if (spent < PeriodMs) Sleep(PeriodMs - spent);
  }
  Print(std::to_wstring(answered) + L" of " + std::to_wstring(asked));
  return 0;
}

struct Command {
  const wchar_t* name;
  int arguments;
  int (*run)(Args);
};

constexpr Command Commands[] = {
    {L"wait-window", 2, WaitWindow}, {L"wait-gone", 2, WaitGone},
    {L"text", 2, Text},              {L"wait-text", 4, WaitText},
    {L"enabled", 2, Enabled},        {L"click", 2, Click},
    {L"escape", 1, Escape},          {L"list", 2, List},
    {L"select", 3, Select},          {L"bar", 2, Bar},
    {L"wait-bar", 4, WaitBar},       {L"wait-box", 2, WaitBox},
    {L"answer", 2, Answer},          {L"rect", 1, Rect},
    {L"enter", 1, Enter},            {L"selected", 2, Selected},
    {L"wait-enabled", 4, WaitEnabled}, {L"answers", 4, Answers},
    {L"await-answer", 2, AwaitAnswer},
};

int Run(int count, wchar_t** words) {
  if (count >= 1) {
    for (const Command& command : Commands) {
      if (std::wcscmp(words[0], command.name) == 0 && count - 1 == command.arguments)
        return command.run(words + 1);
    }
  }
  Print(L"usage: kt90rx-wine-driver COMMAND ARGUMENTS (see tests/wine/driver.cpp)");
  return 2;
}

// One line of standard input, without its line feed; false at the end of the input.
bool ReadLine(std::string& line) {
  line.clear();
  char byte = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got == 1) {
    if (byte == '\n') return true;
    line.push_back(byte);
  }
  return !line.empty();
}

std::wstring Wide(const std::string& bytes) {
  const int size = static_cast<int>(bytes.size());
  std::wstring text(static_cast<std::size_t>(
                        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), static_cast<int>(text.size()));
  return text;
}

int Serve() {
  std::string line;
  while (ReadLine(line)) {
    std::vector<std::wstring> words;
    std::wstring field;
    for (wchar_t c : Wide(line)) {
      if (c == L'\t') {
        words.push_back(field);
        field.clear();
      } else {
        field.push_back(c);
      }
    }
    words.push_back(field);
    std::vector<wchar_t*> pointers;
    for (std::wstring& word : words) pointers.push_back(word.data());
    const int status = Run(static_cast<int>(pointers.size()), pointers.data());
    Print(L"\x1e" + std::to_wstring(status));
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"serve") == 0) return Serve();
  return Run(argc - 1, argv + 1);
}
