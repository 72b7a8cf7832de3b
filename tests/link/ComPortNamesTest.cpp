// SPDX-License-Identifier: Apache-2.0
#include "link/ComPortNames.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace servotrim::testing {
namespace {

struct NameCase {
    const char* name;
    std::string text;
    int number;             // 0: not a COM port
    std::string devicePath; // what the device opens
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ComPortName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ComPortName, GivesTheNumberAndTheDeviceToOpen)
{
    const auto& c = GetParam();
    EXPECT_EQ(comPortNumber(c.text), c.number);
    EXPECT_EQ(comDevicePath(c.text), c.devicePath);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComPortName,
    ::testing::Values(NameCase{"Com3", "COM3", 3, "\\\\.\\COM3"},
                      // Above COM9 the plain name opens nothing: the device namespace is needed.
                      NameCase{"Com12", "COM12", 12, "\\\\.\\COM12"}, NameCase{"LowerCase", "com7", 7, "\\\\.\\COM7"},
                      NameCase{"AlreadyADevicePath", "\\\\.\\COM12", 12, "\\\\.\\COM12"},
                      NameCase{"Com255", "COM255", 255, "\\\\.\\COM255"}, NameCase{"Com256", "COM256", 0, "COM256"},
                      NameCase{"Com0", "COM0", 0, "COM0"}, NameCase{"LeadingZero", "COM03", 0, "COM03"},
                      NameCase{"NoNumber", "COM", 0, "COM"}, NameCase{"TrailingLetter", "COM3x", 0, "COM3x"},
                      NameCase{"LinuxDevice", "/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
                      NameCase{"OtherDevice", "\\\\.\\CNCA0", 0, "\\\\.\\CNCA0"}),
    rowName);

// Plug and Play and the driver registry list the same port twice, in no
// particular order; the operator sees each once, by number, with its name.
TEST(ComPortList, OrdersByNumberOnceEachWithTheFriendlyName)
{
    const auto ports = orderComPorts({{"COM12", ""},
                                      {"COM3", "USB Serial Port (COM3)"},
                                      {"COM3", ""},
                                      {"COM1", ""},
                                      {"COM12", "Prolific USB-to-Serial Comm Port (COM12)"},
                                      {"\\Device\\Serial0", ""},
                                      {"com2", ""}});
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].path, "COM1");
    EXPECT_EQ(ports[1].path, "COM2");
    EXPECT_EQ(ports[2].path, "COM3");
    EXPECT_EQ(ports[2].description, "USB Serial Port (COM3)");
    EXPECT_EQ(ports[3].path, "COM12");
    EXPECT_EQ(ports[3].description, "Prolific USB-to-Serial Comm Port (COM12)");
    // The settings file records the number of the port last opened.
    EXPECT_EQ(portNumberFromPath(ports[3].path), 12);
}

} // namespace
} // namespace servotrim::testing
