/*
 * Lock-free ring: QueueByte moves only the write index, FetchByte and ClearQueue only the read
 * index, so it suits one writing and one reading thread.
 */
#include "receive_queue.h"

ReceiveQueueRecord ReceiveQueue;

void QueueByte(std::uint8_t byte) {
  std::size_t at = ReceiveQueue.write.load(std::memory_order_relaxed);
  ReceiveQueue.bytes[at].store(byte, std::memory_order_relaxed);
  // Release order publishes the byte stored above before a reader can see the new index.
  ReceiveQueue.write.store((at + 1) % ReceiveQueueSize, std::memory_order_release);
}

bool FetchByte(std::uint8_t& byte) {
  std::size_t at = ReceiveQueue.read.load(std::memory_order_relaxed);
  if (at == ReceiveQueue.write.load(std::memory_order_acquire)) {
    byte = 0;
    return false;
  }
  byte = ReceiveQueue.bytes[at].load(std::memory_order_relaxed);
  ReceiveQueue.read.store((at + 1) % ReceiveQueueSize, std::memory_order_release);
  return true;
}

void ClearQueue() {
  ReceiveQueue.read.store(ReceiveQueue.write.load(std::memory_order_acquire),
                          std::memory_order_release);
}
