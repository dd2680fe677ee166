#include <algorithm>
#include <string>

#include "os_port.h"
#include "port_list.h"

namespace {

constexpr int HighestPortNumber = 99;

}  // namespace

std::vector<std::string> ListPorts() {
  std::vector<std::string> ports;
  for (int number = 0; number <= HighestPortNumber; ++number) {
    std::string name = "COM" + std::to_string(number);
    OsPortHandle handle = NoPortHandle;
    std::string error;
    // Opened exactly as the version-up opens it, so absent ports and ports held by
    // another program stay off the list.
    if (!OsOpenPort(name.c_str(), handle, error)) continue;
    OsClosePort(handle);
    ports.push_back(name);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}
