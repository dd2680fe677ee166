/*
 * Polls before each one-byte read, so a call with nothing waiting returns at once and the bytes
 * that follow an ESC are used up along with it.
 */
#include "key_reader.h"

#include <poll.h>
#include <unistd.h>

namespace {

constexpr char Escape = 0x1b;
constexpr char ControlSequenceIntroducer = '[';
constexpr char SingleShift = 'O';

bool NextByte(int fd, int waitMs, char& byte) {
  pollfd entry{fd, POLLIN, 0};
  if (::poll(&entry, 1, waitMs) <= 0) return false;
  return ::read(fd, &byte, 1) == 1;
}

bool IsFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// After ESC [ come parameter and intermediate bytes, then one final byte.
void SkipControlSequence(int fd) {
  char byte;
  while (NextByte(fd, SequenceGapMs, byte) && !IsFinalByte(byte)) {
  }
}

}  // namespace

bool ReadKeyFrom(int fd, char& key) {
  if (!NextByte(fd, 0, key)) return false;
  if (key != Escape) return true;
  char next;
  // Silence for the whole gap means ESC was pressed alone; `key` already holds it.
  if (!NextByte(fd, SequenceGapMs, next)) return true;
  if (next == ControlSequenceIntroducer) {
    SkipControlSequence(fd);
  } else if (next == SingleShift) {
    NextByte(fd, SequenceGapMs, next);
  }
  return false;
}
