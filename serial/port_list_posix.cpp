/*
 * Scans /dev for names with a known serial prefix and keeps those that open and, for ttyS names,
 * report a UART. Each port opened is closed again before the next is tried.
 */
#include <dirent.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "os_port.h"
#include "port_list.h"

namespace {

constexpr const char* DevicePrefixes[] = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "rfcomm"};

bool LooksLikeSerialDevice(const char* name) {
  for (const char* prefix : DevicePrefixes)
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// The kernel creates ttyS0..ttyS31 whether or not a UART stands behind them.
bool HasHardware(OsPortHandle handle, const char* name) {
  // Names such as ttyUSB0 or ttyACM0 fail this match and count as real without being asked.
  if (std::strncmp(name, "ttyS", 4) != 0) return true;
  serial_struct info{};
  return ::ioctl(handle, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
}

}  // namespace

std::vector<std::string> ListPorts() {
  std::vector<std::string> ports;
  DIR* dev = ::opendir("/dev");
  if (dev == nullptr) return ports;
  while (dirent* entry = ::readdir(dev)) {
    if (!LooksLikeSerialDevice(entry->d_name)) continue;
    std::string path = std::string("/dev/") + entry->d_name;
    OsPortHandle handle;
    std::string error;
    if (!OsOpenPort(path.c_str(), handle, error)) continue;
    if (HasHardware(handle, entry->d_name)) ports.push_back(path);
    OsClosePort(handle);
  }
  ::closedir(dev);
  // readdir promises no order; as text, /dev/ttyS10 comes before /dev/ttyS2.
  std::sort(ports.begin(), ports.end());
  return ports;
}
