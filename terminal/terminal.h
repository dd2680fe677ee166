// The controlling terminal of the Linux program: raw keys for Esc, restored on every
// way out, and signals turned into events the UI loop can wait for.
#pragma once

#include <string>

// True when standard input and output are a terminal: keys are read, bars are redrawn
// in place and questions wait for an answer.
bool TerminalInteractive();
// Puts the terminal into non-canonical mode without echo and installs the handlers of
// SIGINT and SIGTERM. The terminal is restored at exit and on a fatal signal.
void TerminalStart();
void TerminalRestore();

// A descriptor that becomes readable when SIGINT or SIGTERM arrived, and the call that
// consumes one such event.
int SignalEventFd();
bool TakeSignalEvent();
// While false, SIGINT and SIGTERM end the program at once (nothing is being written to
// the adapter); while true they become close-box events of the upload window.
void SetSignalsAsEvents(bool events);

// Reads one key when one is waiting (non-blocking); false when none. An arrow or function
// key's escape sequence is read whole and is no key; a lone Esc is 0x1b.
bool ReadKey(char& key);
// Drops the keys typed so far, so that none typed before a window opened acts in it.
void DropPendingKeys();
// Waits for Enter (on a terminal), saying so, so that the user has read a message.
void WaitForEnter();
// Tells the user, once, that the adapter's serial device went away.
void SayLineLost();
// Says why the port could not be opened, with the way out for a refused permission.
void ReportOpenError(const std::string& port, const std::string& error);
