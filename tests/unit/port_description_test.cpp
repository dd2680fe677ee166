// What --list says of each port, read from a recorded sysfs and /dev/serial/by-id tree:
// a USB adapter on a converter chip, a USB modem-class adapter, a UART under the serial
// core's own devices, and a device sysfs knows nothing of.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "port_description.h"

namespace {

namespace fs = std::filesystem;

class RecordedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kt90-sysfs-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    root = folder;
    const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1";
    Attributes(usb + "/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A1B2C3");
    Port("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0", "sys/bus/usb-serial/drivers/ftdi_sio");
    Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "../../ttyUSB0");
    Link("dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", "../../ttyUSB0");
    // A product string is whatever the device says it is.
    Attributes(usb + "/1-2", "1234", "5678", "Maker\x1b[2J", "Modem", "");
    Port("ttyACM0", usb + "/1-2/1-2:1.0", "sys/bus/usb/drivers/cdc_acm");
    const std::string uart = "sys/devices/pnp0/00:00";
    Driver(uart, "sys/bus/pnp/drivers/serial");
    Driver(uart + "/00:00:0", "sys/bus/serial-base/drivers/ctrl");
    Port("ttyS0", uart + "/00:00:0/00:00:0.0", "sys/bus/serial-base/drivers/port");
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(root + "/" + path).parent_path());
    std::ofstream(root + "/" + path) << text << "\n";
  }
  void Link(const std::string& path, const std::string& target) {
    fs::create_directories(fs::path(root + "/" + path).parent_path());
    fs::create_symlink(target, root + "/" + path);
  }
  // A symbolic link as sysfs makes it: relative, from `from` to `to`, both under root.
  void RelativeLink(const std::string& from, const std::string& to) {
    fs::create_directories(root + "/" + to);
    fs::create_directories(fs::path(root + "/" + from).parent_path());
    fs::create_symlink(fs::relative(root + "/" + to, fs::path(root + "/" + from).parent_path()),
                       root + "/" + from);
  }
  void Driver(const std::string& device, const std::string& driver) {
    RelativeLink(device + "/driver", driver);
  }
  void Port(const std::string& name, const std::string& device, const std::string& driver) {
    Driver(device, driver);
    RelativeLink("sys/class/tty/" + name + "/device", device);
  }
  void Attributes(const std::string& device, const char* vendor, const char* product,
                  const char* maker, const char* name, const char* serial) {
    Write(device + "/idVendor", vendor);
    Write(device + "/idProduct", product);
    Write(device + "/manufacturer", maker);
    Write(device + "/product", name);
    if (*serial != '\0') Write(device + "/serial", serial);
  }

  std::string root;
};

TEST_F(RecordedTree, SaysWhatTheSystemKnowsOfEachPort) {
  struct Case {
    const char* device;
    const char* line;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0",
       "/dev/ttyUSB0  by-id /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0  "
       "driver ftdi_sio  USB 0403:6001 FTDI, FT232R USB UART, serial A1B2C3"},
      {"/dev/ttyACM0", "/dev/ttyACM0  driver cdc_acm  USB 1234:5678 Maker?[2J, Modem"},
      {"/dev/ttyS0", "/dev/ttyS0  driver serial"},
      {"/dev/pts/7", "/dev/pts/7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DescriptionLine(DescribePort(c.device, root)), c.line) << c.device;
}

// A port named by its stable link is the tty the link leads to.
TEST_F(RecordedTree, ALinkNameDescribesTheDeviceItLeadsTo) {
  for (const char* name : {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
                           "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"}) {
    PortDescription port = DescribePort(name, root);
    EXPECT_EQ(port.byId, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0") << name;
    EXPECT_EQ(port.byPath, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0") << name;
    EXPECT_EQ(port.usbId, "0403:6001") << name;
    EXPECT_EQ(port.driver, "ftdi_sio") << name;
  }
}

}  // namespace
