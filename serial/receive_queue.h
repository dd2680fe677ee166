// ReceiveQueue: the 1024-byte circular buffer between the ReaderThread and the one
// current consumer (the UI thread before and after an upload, the UploadWorker during it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t ReceiveQueueSize = 1024;

struct ReceiveQueueRecord {
  // Atomic so that a writer lapping a slow reader overwrites a slot without a data race.
  std::atomic<std::uint8_t> bytes[ReceiveQueueSize];
  // Written only by the ReaderThread; published with release after the byte is stored.
  std::atomic<std::size_t> write{0};
  // Written only by the current consumer.
  std::atomic<std::size_t> read{0};
};

extern ReceiveQueueRecord ReceiveQueue;

// Producer side. It never waits and never checks for room: unread bytes beyond 1023
// are lost, and the consumer then sees only the newest (write - read) mod 1024 bytes.
void QueueByte(std::uint8_t byte);

bool FetchByte(std::uint8_t& byte);
void ClearQueue();
