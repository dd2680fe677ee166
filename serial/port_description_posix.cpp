#include "port_description.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace {

// Sysfs attributes are short; anything longer is not what a person needs to see.
constexpr std::size_t LongestAttribute = 128;

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

std::string Attribute(const std::string& folder, const char* name) {
  std::ifstream file(folder + "/" + name);
  std::string value;
  std::getline(file, value);
  return value.substr(0, LongestAttribute);
}

// The link in /dev/serial/KIND whose target is this device (udev makes them
// "../../ttyUSB0").
std::string LinkNamed(const char* kind, const std::string& name, const std::string& root) {
  const std::string folder = root + "/dev/serial/" + kind;
  DIR* links = ::opendir(folder.c_str());
  if (links == nullptr) return "";
  std::string found;
  while (dirent* entry = ::readdir(links)) {
    if (entry->d_name[0] == '.') continue;
    if (BaseName(LinkTarget(folder + "/" + entry->d_name)) != name) continue;
    found = "/dev/serial/" + std::string(kind) + "/" + entry->d_name;
    break;
  }
  ::closedir(links);
  return found;
}

// Since Linux 6.5 a UART's tty hangs under the serial core's own "port" and "ctrl" devices,
// whose drivers say nothing about the hardware: the driver shown is the first one above
// them.
std::string DriverName(const std::string& deviceFolder, const std::string& sys) {
  for (std::string folder = deviceFolder; folder.size() > sys.size(); folder = ParentOf(folder)) {
    std::string driver = LinkTarget(folder + "/driver");
    if (!driver.empty() && driver.find("/bus/serial-base/") == std::string::npos)
      return BaseName(driver);
  }
  return "";
}

// The USB device is the first folder above the port's device that carries idVendor.
void DescribeUsb(PortDescription& port, const std::string& deviceFolder, const std::string& sys) {
  for (std::string folder = deviceFolder; folder.size() > sys.size(); folder = ParentOf(folder)) {
    std::string vendor = Attribute(folder, "idVendor");
    if (vendor.empty()) continue;
    port.usbId = vendor + ":" + Attribute(folder, "idProduct");
    port.manufacturer = Attribute(folder, "manufacturer");
    port.product = Attribute(folder, "product");
    port.serial = Attribute(folder, "serial");
    return;
  }
}

std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (c < ' ' || c > '~') c = '?';
  return shown;
}

void AddPart(std::string& line, const std::string& label, const std::string& value) {
  if (!value.empty()) line += "  " + label + Printable(value);
}

}  // namespace

PortDescription DescribePort(const std::string& device, const std::string& root) {
  PortDescription port;
  port.device = device;
  // A /dev/serial/by-id or by-path name is udev's link to the tty ("../../ttyUSB0").
  const std::string target = LinkTarget(root + device);
  const std::string name = BaseName(target.empty() ? device : target);
  port.byId = LinkNamed("by-id", name, root);
  port.byPath = LinkNamed("by-path", name, root);
  const std::string sys = ResolvedPath(root + "/sys");
  const std::string deviceFolder = ResolvedPath(root + "/sys/class/tty/" + name + "/device");
  if (sys.empty() || deviceFolder.empty()) return port;
  port.driver = DriverName(deviceFolder, sys);
  DescribeUsb(port, deviceFolder, sys);
  return port;
}

std::string DescriptionLine(const PortDescription& port) {
  std::string line = Printable(port.device);
  AddPart(line, "by-id ", port.byId);
  AddPart(line, "driver ", port.driver);
  if (port.usbId.empty()) return line;
  std::string usb = port.usbId;
  for (const std::string& part : {port.manufacturer, port.product})
    if (!part.empty()) usb += (usb == port.usbId ? " " : ", ") + part;
  if (!port.serial.empty()) usb += (usb == port.usbId ? " serial " : ", serial ") + port.serial;
  AddPart(line, "USB ", usb);
  return line;
}
