/*
 * Checks the text shown for a serial port and the way back from that text to the port's name. One
 * table gives PortEntryText a port and a set of system names, then hands the result to
 * PortOfEntry, which must return the port it started from. The other tests ShownFriendlyName on
 * its own, with the characters it drops and the length it keeps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_names.h"

namespace {

// What SetupAPI's ports class said on machines with these devices: each port's PortName
// value and its friendly name.
const std::vector<SystemPortName> Recorded = {
    {"COM1", "Communications Port (COM1)"},
    {"COM5", "USB Serial Port (COM5)"},
    {"COM10", "Prolific USB-to-Serial Comm Port (COM10)"},
    {"COM7", "Bluetooth Link"},
    {"COM8", "Standard Serial over Bluetooth link(COM8)"},
    {"COM9", "  Padded Port   (COM9)"},
    {"COM11", " (COM11)"},
    {"COM12", "Virtual Port (COM2)"},
    {"LPT1", "Printer Port (LPT1)"},
};

TEST(PortNames, EntryNamesTheDeviceBehindEachPort) {
  struct Case {
    const char* name;
    std::string port;
    // The whole name has to match, case included: COM1 must not take the words of COM10, nor COM5
    // those of com5.
    std::vector<SystemPortName> names;
    // The port's own part at the end goes, with the spaces around the rest; when no words remain,
    // as for COM11, the port stands alone.
    std::string entry;
  } cases[] = {
      {"built-in port", "COM1", Recorded, "COM1 (Communications Port)"},
      {"USB adapter", "COM5", Recorded, "COM5 (USB Serial Port)"},
      {"two-digit port", "COM10", Recorded, "COM10 (Prolific USB-to-Serial Comm Port)"},
      {"name without the port's part", "COM7", Recorded, "COM7 (Bluetooth Link)"},
      {"port's part without a space", "COM8", Recorded,
       "COM8 (Standard Serial over Bluetooth link)"},
      {"spaces around the words", "COM9", Recorded, "COM9 (Padded Port)"},
      {"nothing but the port's part", "COM11", Recorded, "COM11"},
      {"another port's part kept", "COM12", Recorded, "COM12 (Virtual Port (COM2))"},
      {"port the system names nothing", "COM3", Recorded, "COM3"},
      {"no names at all, as under Wine", "COM5", {}, "COM5"},
      {"COM10 named, COM1 not", "COM1", {{"COM10", "USB Serial Port (COM10)"}}, "COM1"},
      {"COM1 named, COM10 not", "COM10", {{"COM1", "USB Serial Port (COM1)"}}, "COM10"},
      {"case of the port kept apart", "COM5", {{"com5", "USB Serial Port (com5)"}}, "COM5"},
  };
  for (const Case& c : cases) {
    std::string entry = PortEntryText(c.port, c.names);
    EXPECT_EQ(entry, c.entry) << c.name;
    // The entry for COM12 also holds COM2, in the words kept; the port read back must still be
    // COM12.
    EXPECT_EQ(PortOfEntry(entry), c.port) << c.name;
  }
}

TEST(PortNames, FriendlyNameKeepsOnlyWhatTheListCanShow) {
  struct Case {
    const char* name;
    std::wstring friendlyName;
    // Characters are dropped before the 80 are counted: ten line feeds, 80 y and a z give 80 y,
    // where cutting first would leave 70.
    std::wstring shown;
  } cases[] = {
      {"plain words", L"USB Serial Port (COM5)", L"USB Serial Port (COM5)"},
      {"Japanese words", L"USB シリアル ポート (COM5)", L"USB シリアル ポート (COM5)"},
      {"line breaks and tabs", L"USB\r\nSerial\tPort", L"USBSerialPort"},
      {"NUL inside", std::wstring(L"USB\0Port", 8), L"USBPort"},
      {"DEL and C1 controls", L"A\x7F\x85\x9FZ", L"AZ"},
      {"direction override", L"Port \x202Etrop", L"Port trop"},
      {"direction isolates", L"\x2066Port\x2069", L"Port"},
      {"zero-width marks and BOM", L"\x200BP\x200Fo\xFEFFrt\x00AD", L"Port"},
      {"non-characters", L"Port\xFFFE\xFFFF", L"Port"},
      {"surrogate halves", L"Port \xD83D\xDE00", L"Port "},
      {"beyond the 16-bit range", L"Port \x1F600", L"Port "},
      {"80 characters kept", std::wstring(100, L'x'), std::wstring(80, L'x')},
      {"counted after dropping", std::wstring(10, L'\n') + std::wstring(80, L'y') + L"z",
       std::wstring(80, L'y')},
      {"empty", L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownFriendlyName(c.friendlyName), c.shown) << c.name;
}

}  // namespace
