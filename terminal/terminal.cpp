/*
 * Switches the terminal to unbuffered, unechoed input and routes SIGINT and SIGTERM through one
 * handler. TerminalStart comes first: it makes the pipe, installs the handler and, on a terminal,
 * saves the settings that TerminalRestore and the handler put back. SignalsAsEvents decides
 * whether a signal becomes a byte in the pipe, for TakeSignalEvent to read, or ends the process.
 * TerminalSaved gates the key functions, which do nothing without a terminal.
 */
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "key_reader.h"

namespace {

termios SavedTerminal{};
bool TerminalSaved = false;
bool LineLostSaid = false;
int SignalPipe[2] = {-1, -1};
std::atomic<bool> SignalsAsEvents{false};

void OnSignal(int) {
  if (SignalsAsEvents.load()) {
    char event = 1;
    // The pipe does not block, so a full one drops this byte instead of hanging the handler;
    // earlier events still wait in it.
    ssize_t ignored = ::write(SignalPipe[1], &event, 1);
    (void)ignored;
    return;
  }
  // Only calls allowed inside a signal handler follow; _exit skips the atexit handlers, so the
  // settings are restored here.
  if (TerminalSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
  const char note[] = "\nInterrupted: no firmware was being written; the port is released.\n";
  ssize_t ignored = ::write(STDERR_FILENO, note, sizeof note - 1);
  (void)ignored;
  ::_exit(1);
}

void ReadUntilEnter() {
  for (;;) {
    pollfd entry{STDIN_FILENO, POLLIN, 0};
    if (::poll(&entry, 1, -1) < 0) continue;
    char key;
    // With VMIN 0 a read may return 0, but after poll reported the descriptor that means end of
    // input or an error: waiting longer would spin.
    if (::read(STDIN_FILENO, &key, 1) != 1) return;
    if (key == '\r' || key == '\n') return;
  }
}

}  // namespace

bool TerminalInteractive() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

void TerminalStart() {
  // Made before the handlers are installed, since OnSignal may write to it from then on.
  if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  if (!TerminalInteractive() || ::tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return;
  TerminalSaved = true;
  std::atexit(TerminalRestore);
  termios raw = SavedTerminal;
  raw.c_lflag &= ~(ICANON | ECHO);
  // Ctrl-C would otherwise discard the output still queued for the screen: a redraw cut
  // short leaves the view drawn twice.
  raw.c_lflag |= NOFLSH;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void TerminalRestore() {
  if (TerminalSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
}

int SignalEventFd() { return SignalPipe[0]; }

bool TakeSignalEvent() {
  char event;
  return ::read(SignalPipe[0], &event, 1) == 1;
}

void SetSignalsAsEvents(bool events) { SignalsAsEvents.store(events); }

bool ReadKey(char& key) { return TerminalSaved && ReadKeyFrom(STDIN_FILENO, key); }

void DropPendingKeys() {
  if (TerminalSaved) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

// The box's OK button: without this line a person sees a message and no way on.
void WaitForEnter() {
  // Returns at once when input is redirected, so that an unattended run does not wait for a key.
  if (!TerminalSaved) return;
  std::printf("Press Enter to go on.");
  std::fflush(stdout);
  ReadUntilEnter();
  std::printf("\n");
  std::fflush(stdout);
}

void SayLineLost() {
  if (LineLostSaid) return;
  LineLostSaid = true;
  std::printf(
      "\nThe adapter's serial device went away (unplugged, or the line hung up): nothing "
      "more can be sent to it or heard from it.\n");
  std::fflush(stdout);
}

void ReportOpenError(const std::string& port, const std::string& error) {
  std::fprintf(stderr, "kt90rx-downloader: cannot open %s: %s\n", port.c_str(), error.c_str());
  // Compares texts, as only the message is passed in: the hint appears when the caller's error is
  // strerror's wording for EACCES.
  if (error == std::strerror(EACCES))
    std::fprintf(stderr,
                 "  Add yourself to the group that owns the device (usually 'dialout'):\n"
                 "  sudo usermod -aG dialout $USER, then log in again.\n");
}
