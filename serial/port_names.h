// The port list's entries as the person picking a port sees them: the port, and the name
// the system gives the device behind it.
#pragma once

#include <string>
#include <vector>

// One port as the system names it, e.g. {"COM5", "USB Serial Port (COM5)"}.
struct SystemPortName {
  std::string port;
  std::string friendlyName;
};

// What the system says of its ports (Win32: SetupAPI's ports class). Empty where it says
// nothing, as under Wine.
std::vector<SystemPortName> SystemPortNames();

// A friendly name as the list may show it: the system's words come from the device's
// driver, so control, formatting and direction characters (and, where wchar_t is wider,
// what lies beyond the 16-bit range) are dropped, and at most 80 characters are kept.
std::wstring ShownFriendlyName(const std::wstring& name);

// The list entry of `port`: "COM5 (USB Serial Port)" when `names` gives it the friendly
// name "USB Serial Port (COM5)" (the port's own part dropped), the bare port otherwise.
std::string PortEntryText(const std::string& port, const std::vector<SystemPortName>& names);
// The port an entry opens: its text up to the first space.
std::string PortOfEntry(const std::string& entry);
