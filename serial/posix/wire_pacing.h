// Keeps what the driver holds for the wire about one line deep.
//
// A UART or USB serial driver queues kilobytes, and a pseudo-terminal about 18 KB, while
// its write returns at once: written back to back, lines would be counted as sent long
// before they leave, and a stop would leave hundreds of them on their way. So each line is
// handed over only when the one before it has about left the wire, judged by its wire time
// at the line speed on absolute deadlines (no error accumulates over a run), and by the
// driver's own count of queued bytes (TIOCOUTQ) where it keeps one: a pseudo-terminal
// reports 0 there, so the wire time is the bound that holds everywhere.
//
// One port is paced at a time: the one whose speed was set last. The UI thread and the
// UploadWorker call these in turn, never together; a lock keeps the record whole anyway.
#pragma once

#include <cstddef>

// The port `fd` now runs at `bps`, with nothing queued. KT90_WIRE_PACING=off in the
// environment turns pacing off: for a simulated adapter that reads faster than its line
// speed (kt90rx-sim --fast), where there is no wire to wait for.
void PaceWire(int fd, unsigned bps);
// Waits until the bytes handed over before have about left the wire.
void AwaitWireRoom(int fd);
// Notes `count` bytes handed to the driver.
void NoteHandedOver(int fd, std::size_t count);
// Waits until everything handed over has left, for at most a few lines' wire time more
// than the wire needs; false when the driver still holds bytes then (a stalled line).
bool AwaitWireEmpty(int fd);
// The port is closed: nothing more to pace.
void ForgetWire(int fd);
