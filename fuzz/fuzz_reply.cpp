// The adapter's answer as AwaitReply collects it, and the searches made on it, on the
// virtual world's clock.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adapter_commands.h"
#include "receive_queue.h"
#include "serial_link.h"
#include "world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int replies = 1 + data[0] % 2;
  ClearQueue();
  std::string queued;
  for (std::size_t i = 1; i < size; ++i) QueueByte(data[i]);
  // Unread bytes beyond the queue's size are lost; the newest ones stay visible.
  std::size_t visible = (size - 1) % ReceiveQueueSize;
  for (std::size_t i = size - visible; i < size; ++i) queued.push_back(static_cast<char>(data[i]));
  ReplyText reply;
  bool answered = false;
  world::Run("fuzz", [&] { answered = AwaitReply(reply, 0, replies); });
  // What was collected is the front of what the queue held, byte for byte.
  if (queued.compare(0, reply.bytes.size(), reply.bytes) != 0) std::abort();
  std::size_t lineFeeds = 0;
  for (char c : reply.bytes) lineFeeds += c == '\n';
  if (answered && (lineFeeds != static_cast<std::size_t>(2 * replies) || reply.bytes.back() != '\n'))
    std::abort();
  if (!answered && lineFeeds >= static_cast<std::size_t>(2 * replies)) std::abort();
  volatile bool seen =
      reply.Contains(adapter::EraseQuestion) || adapter::NamesModel(reply.bytes);
  (void)seen;
  return 0;
}
