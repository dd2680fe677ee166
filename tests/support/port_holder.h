// Another program holding a serial port open, as a modem manager or a terminal program
// does: a process of its own, named HolderName, that opens the device and keeps it open
// until it is released.
#pragma once

#include <string>

inline constexpr const char* HolderName = "kt90-holder";

// How the holder opened the port: plainly, or taking its lock or its exclusive mode too.
enum class Hold { Plainly, WithLock, Exclusively };

struct PortHolder {
  int pid = -1;
  int release = -1;  // closing it ends the holder
};

// Returns once the holder has the port open as `how` says; false when it could not.
bool HoldPort(PortHolder& holder, const std::string& device, Hold how);
// Holds the terminal of a devpts instance of the holder's own (in a mount namespace of its
// own, as a container's or a chroot's) that has the number of `device`, a /dev/pts/N;
// false when that cannot be made here (it takes root, and a mount namespace of its own
// can make no mount private inside a chroot).
bool HoldTwinTerminal(PortHolder& holder, const std::string& device);
void ReleasePort(PortHolder& holder);
// How the program names the holder: "kt90-holder (pid 812)".
std::string HolderNamed(const PortHolder& holder);
