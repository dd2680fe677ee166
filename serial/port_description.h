// What Linux says of a serial device, for the person picking the adapter's port: its
// stable name under /dev/serial/by-id, its driver, and for a USB adapter who made it.
#pragma once

#include <string>

struct PortDescription {
  std::string device;  // "/dev/ttyUSB0"
  std::string byId;    // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0"
  std::string byPath;  // "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"
  std::string driver;  // "ftdi_sio"
  // Of the USB device the port belongs to; empty for other ports.
  std::string usbId;   // "0403:6001"
  std::string manufacturer;
  std::string product;
  std::string serial;
};

// Reads sysfs and /dev/serial/by-id and by-path under `root` ("" on a running system; a recorded tree
// in the tests). What the system does not say stays empty.
PortDescription DescribePort(const std::string& device, const std::string& root = "");
// "/dev/ttyUSB0  by-id ...  driver ftdi_sio  USB 0403:6001 FTDI, FT232R USB UART, serial
// A1B2", with the parts the system gave; characters a terminal could act on are shown as '?'.
std::string DescriptionLine(const PortDescription& port);
