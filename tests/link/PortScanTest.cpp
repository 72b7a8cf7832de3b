// SPDX-License-Identifier: Apache-2.0
#include "link/PortScan.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

// A small sysfs and /dev: which ttys count as serial ports, and their names.
TEST(PortScan, ListsTtysWithADeviceAndANodeWithTheirProductNames)
{
    TempDir dir;
    dir.write("sys/ttyUSB0/device/uevent", "");
    dir.write("sys/ttyUSB0/product", "FT232R USB UART\n");
    dir.write("sys/ttyACM0/device/uevent", "");
    dir.write("sys/tty1/uevent", "");           // a virtual terminal: no device
    dir.write("sys/ttyACM9/device/uevent", ""); // a device without a node
    dir.write("dev/ttyUSB0", "");
    dir.write("dev/ttyACM0", "");
    dir.write("dev/tty1", "");

    const auto ports = scanSerialPorts(dir.path() / "sys", dir.path() / "dev");
    ASSERT_TRUE(ports);
    ASSERT_EQ(ports->size(), 2u);
    EXPECT_EQ((*ports)[0].path, (dir.path() / "dev/ttyACM0").string());
    EXPECT_EQ((*ports)[0].description, "");
    EXPECT_EQ((*ports)[1].path, (dir.path() / "dev/ttyUSB0").string());
    EXPECT_EQ((*ports)[1].description, "FT232R USB UART");
}

TEST(PortScan, UnreadableSysfsIsAFailedListing) { EXPECT_FALSE(scanSerialPorts("/nonexistent/sys/class/tty", "/dev")); }

} // namespace
} // namespace servotrim::testing
