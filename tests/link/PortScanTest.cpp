// SPDX-License-Identifier: Apache-2.0
#include "link/PortScan.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

namespace fs = std::filesystem;

// Checks that ports are ordered by kernel name and offered under a stable link where one points at
// them. The fixture builds a small device tree in a temporary directory, and the tests hand its
// node paths and link folder to namePorts, then compare the resulting paths in order. The last
// test scans the real machine, so it asserts only what holds whatever is plugged in.
std::vector<std::string> paths(const std::vector<PortEntry>& ports)
{
    std::vector<std::string> out;
    for (const auto& p : ports)
        out.push_back(p.path);
    return out;
}

// A small /dev: two adapters with stable links, one on-board port without.
class StableNames : public ::testing::Test {
protected:
    StableNames()
    {
        // Empty regular files do for device nodes here, as only names and links matter. ttyUSB9 is
        // left out so that its link dangles.
        for (const char* node : {"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyACM1"})
            dir.write(std::string("dev/") + node, "");
        fs::create_directories(byId());
        // A relative target counts from the link's own folder, so ../../ leads from
        // dev/serial/by-id back to dev.
        fs::create_symlink("../../ttyUSB10", byId() / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        fs::create_symlink("../../ttyACM1", byId() / "usb-Arduino_Uno_8573-if00");
        // Two links to one port: the first by name is the one shown.
        fs::create_symlink("../../ttyACM1", byId() / "usb-Arduino_Uno_8573-if00-alias");
        fs::create_symlink("../../ttyUSB9", byId() / "usb-gone-if00-port0"); // unplugged: dangling
    }

    fs::path dev(const char* name) const { return dir.path() / "dev" / name; }
    fs::path byId() const { return dir.path() / "dev/serial/by-id"; }

    TempDir dir;
};

TEST_F(StableNames, OrderByKernelNameWithNumbersAsNumbersAndOpenByTheStableName)
{
    const auto ports = namePorts({{dev("ttyUSB10").string(), "FT232R USB UART"},
                                  {dev("ttyS0").string()},
                                  {dev("ttyUSB2").string()},
                                  {dev("ttyACM1").string(), "Uno"},
                                  {dev("ttyUSB0").string()}},
                                 byId());
    // Kernel names set the order, not the link names shown: ttyACM1, ttyS0, then ttyUSB 0, 2, 10.
    // Compared as plain text, ttyUSB10 would come before ttyUSB2.
    EXPECT_EQ(paths(ports), (std::vector<std::string>{
                                (byId() / "usb-Arduino_Uno_8573-if00").string(),
                                dev("ttyS0").string(),
                                dev("ttyUSB0").string(),
                                dev("ttyUSB2").string(),
                                (byId() / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string(),
                            }));
    // When path holds the link, device keeps the kernel name behind it.
    EXPECT_EQ(ports[0].device, dev("ttyACM1").string());
    EXPECT_EQ(ports[0].description, "Uno");
    EXPECT_EQ(ports[1].device, "") << "a port without a stable link is opened by its own name";
    EXPECT_EQ(ports[4].device, dev("ttyUSB10").string());
    EXPECT_EQ(ports[4].description, "FT232R USB UART");
}

TEST_F(StableNames, WithoutTheFolderEveryPortKeepsItsKernelName)
{
    // This folder was never created; its absence must not cost any port its entry.
    const auto ports = namePorts({{dev("ttyUSB10").string()}, {dev("ttyUSB2").string()}}, dir.path() / "none");
    EXPECT_EQ(paths(ports), (std::vector<std::string>{dev("ttyUSB2").string(), dev("ttyUSB10").string()}));
}

// Whatever this machine has, the listing answers, and lists no port twice.
TEST(PortScan, ListsThisMachinesPortsOnceEach)
{
    const auto ports = scanSerialPorts();
    // An empty list passes, since a machine may have no ports.
    ASSERT_TRUE(ports);
    for (std::size_t i = 0; i < ports->size(); ++i) {
        for (std::size_t j = i + 1; j < ports->size(); ++j)
            EXPECT_NE((*ports)[i].path, (*ports)[j].path);
    }
}

} // namespace
} // namespace servotrim::testing
