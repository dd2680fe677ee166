#include "port_holders.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <vector>

namespace {

// A busy port is seldom held by more than one or two; a long list helps nobody.
constexpr std::size_t MostNamed = 3;

bool Numeric(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  return true;
}

// A device as /proc shows it open. A terminal of devpts is known by its file system as
// well as its number: each devpts instance (a container's, a chroot's) numbers its
// terminals from 0, so another's /dev/pts/0 has the number of ours.
struct Device {
  dev_t number;
  dev_t fileSystem;
  bool numberedPerFileSystem;
};

bool IsDevice(const struct stat& file, const Device& device) {
  return S_ISCHR(file.st_mode) && file.st_rdev == device.number &&
         (!device.numberedPerFileSystem || file.st_dev == device.fileSystem);
}

// True when one of the process's open files is `device`; a process whose files this user
// may not read holds nothing as far as we can tell.
bool Holds(const std::string& pid, const Device& device) {
  const std::string folder = "/proc/" + pid + "/fd";
  DIR* files = ::opendir(folder.c_str());
  if (files == nullptr) return false;
  bool holds = false;
  while (dirent* entry = ::readdir(files)) {
    struct stat file;
    if (entry->d_name[0] == '.' || ::stat((folder + "/" + entry->d_name).c_str(), &file) != 0)
      continue;
    if (IsDevice(file, device)) {
      holds = true;
      break;
    }
  }
  ::closedir(files);
  return holds;
}

std::string CommandName(const std::string& pid) {
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = '?';
  return name.empty() ? "?" : name;
}

}  // namespace

std::string PortHolders(const char* device) {
  struct stat target;
  struct statfs fileSystem;
  if (::stat(device, &target) != 0 || !S_ISCHR(target.st_mode) || ::statfs(device, &fileSystem) != 0)
    return "";
  const Device port{target.st_rdev, target.st_dev, fileSystem.f_type == DEVPTS_SUPER_MAGIC};
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return "";
  const std::string self = std::to_string(::getpid());
  std::vector<std::string> named;
  while (dirent* entry = ::readdir(processes)) {
    if (!Numeric(entry->d_name) || entry->d_name == self) continue;
    if (!Holds(entry->d_name, port)) continue;
    named.push_back(CommandName(entry->d_name) + " (pid " + entry->d_name + ")");
    if (named.size() == MostNamed) break;
  }
  ::closedir(processes);
  std::string joined;
  for (const std::string& holder : named) joined += (joined.empty() ? "" : ", ") + holder;
  return joined;
}
