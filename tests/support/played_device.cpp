/*
 * Listens on a thread of its own, in waits of at most 20 ms, so that clearing the running flag
 * soon ends the loop.
 */
#include "played_device.h"

namespace {

void Play(PlayedDevice& device) {
  while (device.running.load()) {
    std::string got = HearMaster(device.pty, 20);
    device.heard += got;
    if (device.echo && !got.empty()) WriteMaster(device.pty, got);
  }
}

}  // namespace

void StartPlaying(PlayedDevice& device) { device.thread = std::thread(Play, std::ref(device)); }

void StopPlaying(PlayedDevice& device) {
  device.running.store(false);
  // The thread uses the descriptor and appends to heard without a lock, so the join comes before
  // the close and before a test reads heard.
  device.thread.join();
  ClosePtyPair(device.pty);
}
