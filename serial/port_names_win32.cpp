#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <cwchar>

#include "port_names.h"
#include "text_win32.h"

namespace {

// A friendly name longer than this is read as none; the list keeps far less of it.
constexpr DWORD NameCapacity = 256;
// "COM255" and the like; a longer value names no port of the list.
constexpr DWORD PortCapacity = 16;

// The text of a registry string whose terminator the system does not promise.
std::wstring StoredText(const wchar_t* buffer, DWORD bytes, DWORD capacity) {
  DWORD characters = bytes / sizeof(wchar_t);
  return std::wstring(buffer, wcsnlen(buffer, characters < capacity ? characters : capacity));
}

bool ReadFriendlyName(HDEVINFO devices, SP_DEVINFO_DATA& device, std::string& name) {
  wchar_t buffer[NameCapacity] = {};
  DWORD type = 0, bytes = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                         reinterpret_cast<BYTE*>(buffer), sizeof buffer, &bytes) ||
      type != REG_SZ)
    return false;
  name = ShiftJisFromWide(ShownFriendlyName(StoredText(buffer, bytes, NameCapacity)).c_str());
  return true;
}

bool ReadPort(HDEVINFO devices, SP_DEVINFO_DATA& device, std::string& port) {
  HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return false;
  wchar_t buffer[PortCapacity] = {};
  DWORD type = 0, bytes = sizeof buffer;
  LONG result =
      RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return false;
  port = ShiftJisFromWide(StoredText(buffer, bytes, PortCapacity).c_str());
  return true;
}

}  // namespace

std::vector<SystemPortName> SystemPortNames() {
  std::vector<SystemPortName> names;
  HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
    SystemPortName name;
    if (ReadPort(devices, device, name.port) &&
        ReadFriendlyName(devices, device, name.friendlyName))
      names.push_back(name);
  }
  SetupDiDestroyDeviceInfoList(devices);
  return names;
}
