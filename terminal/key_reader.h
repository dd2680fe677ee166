// Keys from a terminal, told apart as terminals do: Esc alone is a key, but arrow and
// function keys send escape sequences that begin with ESC too (ESC [ A, ESC O P,
// ESC [ 1 5 ~), and their bytes arrive together.
#pragma once

// How long after an ESC the next byte may come and still belong to a sequence: a terminal
// writes a sequence at once, while a person cannot type two keys this close together.
inline constexpr int SequenceGapMs = 30;

// Reads one key from `fd` when one is waiting; false when none, or when what was waiting
// was an escape sequence (read whole and dropped) or Alt with a key (ESC and that key).
bool ReadKeyFrom(int fd, char& key);
