// SPDX-License-Identifier: Apache-2.0
#include "tests/support/CaseName.h"
#include "tests/support/LinkFixture.h"

namespace servotrim::testing {
namespace {

using Ports = std::vector<PortEntry>;

// Wraps a fixed list in the callable that enumeratePorts takes. The list is captured by copy, so
// the temporaries the tests pass in may end before the call. An engaged optional means the listing
// itself succeeded, even when it holds no ports.
PortLister listing(const Ports& ports)
{
    return [ports] { return std::optional<Ports>(ports); };
}

// Keeps the order of the entries, so one comparison checks both which ports are listed and where
// they stand.
std::vector<std::string> paths(const Ports& ports)
{
    std::vector<std::string> out;
    for (const auto& p : ports)
        out.push_back(p.path);
    return out;
}

class SerialPortFixture : public LinkFixture {};

TEST_F(SerialPortFixture, EnumerateListsExtraPortsFirstWithoutDuplicates)
{
    // /dev/ttyUSB0 is in both lists: two extra ports and two listed ones, less the shared one,
    // give the 3 expected below.
    port.setExtraPorts({{"/dev/pts/7", "virtual TQ8 motor"}, {"/dev/ttyUSB0", ""}});
    const int n = port.enumeratePorts(listing({{"/dev/ttyUSB0", "FT232R USB UART"}, {"/dev/ttyACM0", ""}}));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(port.portCount, 3);
    EXPECT_EQ(paths(port.portList), (std::vector<std::string>{"/dev/pts/7", "/dev/ttyUSB0", "/dev/ttyACM0"}));
    EXPECT_EQ(port.portList[0].description, "virtual TQ8 motor");
}

TEST_F(SerialPortFixture, APortNamedByItsKernelNameIsNotListedAgainByItsStableName)
{
    // The two paths differ, so only the listed entry's device field can show that both name the
    // same port. /dev/ttyS0 has no counterpart and must stay.
    port.setExtraPorts({{"/dev/ttyUSB0"}});
    port.enumeratePorts(
        listing({{.path = "/dev/serial/by-id/usb-FTDI-if00-port0", .device = "/dev/ttyUSB0"}, {.path = "/dev/ttyS0"}}));
    EXPECT_EQ(paths(port.portList), (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS0"}));
}

// The settings keep the number of the port a stable link names, not the
// link's own trailing digit (every adapter's link ends in "port0").
TEST_F(SerialPortFixture, OpeningByAStableLinkRecordsThePortsNumber)
{
    // The node ends in 7 and the link in 0, so comNumber tells which of the two names the number
    // was taken from.
    const auto node = dir.write("dev/ttyUSB7", "");
    std::filesystem::create_directories(dir.path() / "by-id");
    const auto link = dir.path() / "by-id/usb-FTDI-if00-port0";
    std::error_code ec;
    std::filesystem::create_symlink(node, link, ec);
    if (ec)
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    openPort(link.string());
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.comNumber, 7);
    EXPECT_EQ(device.openedPaths.back(), link.string()) << "the link is what is opened";
}

TEST_F(SerialPortFixture, EnumerateResults)
{
    // An empty listing is a success and gives 0; only a failed one may give -1.
    EXPECT_EQ(port.enumeratePorts(listing({})), 0);
    EXPECT_EQ(port.portCount, 0);

    port.enumeratePorts(listing({{"/dev/ttyS0", ""}}));
    // A failed listing reports -1 and keeps the list it had.
    EXPECT_EQ(port.enumeratePorts([] { return std::optional<Ports>(); }), -1);
    EXPECT_EQ(paths(port.portList), std::vector<std::string>{"/dev/ttyS0"});

    // Ports named on the command line still count when the listing fails.
    port.setExtraPorts({{"/dev/pts/3", ""}});
    // The failed listing adds nothing, so the count is the one extra port and not -1.
    EXPECT_EQ(port.enumeratePorts([] { return std::optional<Ports>(); }), 1);
}

TEST_F(SerialPortFixture, EnumerateKeepsAtMost100Ports)
{
    Ports many;
    for (int i = 0; i < 150; ++i)
        many.push_back({"/dev/ttyUSB" + std::to_string(i), ""});
    EXPECT_EQ(port.enumeratePorts(listing(many)), 100);
}

// A baud of 0 is what the device is asked for when the index lies outside the table's 0 to 5.
struct BaudCase {
    int index;
    int baud;
};

void PrintTo(const BaudCase& c, std::ostream* os) { *os << "baud index " << c.index; }

// The fixture is already a GoogleTest test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SerialPortBaud : public SerialPortFixture, public ::testing::WithParamInterface<BaudCase> {};

TEST_P(SerialPortBaud, OpensAtTheRateOfTheTable)
{
    openPort("/dev/ttyUSB3", GetParam().index);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(device.openedBauds.back(), GetParam().baud);
    // The index is kept as given, even for 6 and -1, which have no rate. The 3 below comes from
    // the end of /dev/ttyUSB3.
    EXPECT_EQ(state.settings.baudIndex, GetParam().index);
    EXPECT_EQ(state.settings.comPortNumber, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, SerialPortBaud,
                         ::testing::Values(BaudCase{0, 38400}, BaudCase{1, 9600}, BaudCase{2, 19200},
                                           BaudCase{3, 57600}, BaudCase{4, 115200}, BaudCase{5, 230400}, BaudCase{6, 0},
                                           BaudCase{-1, 0}),
                         [](const auto& tc) { return caseName("Index" + std::to_string(tc.param.index)); });

TEST_F(SerialPortFixture, FailedOpenLeavesPortClosedAndDropsWrites)
{
    device.failOpen = true;
    openPort();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(state.settings.comPortNumber, 0);
    port.sendText("?85.1\r\n");
    EXPECT_TRUE(transcript.writes().empty());
}

TEST_F(SerialPortFixture, WritesWhileOpenAreWholeAndInOrder)
{
    openPort();
    // Two command lines passed in one call must reach the device as one write, not as one write
    // for each line.
    port.sendText("K66.1\r\nK91.1\r\n");
    port.sendText("W.1=0\r\n");
    port.close();
    port.sendText("dropped\r\n");
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"K66.1\r\nK91.1\r\n", "W.1=0\r\n"}));
    EXPECT_FALSE(device.isOpen());
}

TEST_F(SerialPortFixture, ReopenAfterLossWorks)
{
    openPort();
    // The test runs the receive pass itself, with no receiver thread, so the loss is settled
    // before the assertion that follows.
    device.hangUp();
    port.receivePass();
    ASSERT_FALSE(port.isOpen());
    openPort();
    EXPECT_TRUE(port.isOpen());
    reply("K6.1=3\r");
    EXPECT_EQ(takeAll(), std::vector<std::string>{"K6.1=3\r"});
}

TEST_F(SerialPortFixture, WriteThatCannotCompleteLosesThePort)
{
    openPort();
    device.failWrites = true;
    port.sendText("K20.1=100\r\n");
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lossCount(), 1u);
    EXPECT_EQ(port.lossReason(), "write stalled");
    // The device accepts writes again, so an empty transcript can only come from the port staying
    // lost until it is reopened.
    device.failWrites = false;
    port.sendText("K21.1=1\r\n"); // nothing goes out on a lost port
    EXPECT_TRUE(transcript.writes().empty());
}

TEST(PortNumber, FromTheTrailingDigitsOfTheName)
{
    EXPECT_EQ(portNumberFromPath("/dev/ttyUSB0"), 0);
    EXPECT_EQ(portNumberFromPath("/dev/ttyACM12"), 12);
    EXPECT_EQ(portNumberFromPath("/dev/pts/5"), 5);
    EXPECT_EQ(portNumberFromPath("/dev/serial/by-id/usb-FTDI"), 0);
    EXPECT_EQ(portNumberFromPath(""), 0);
    // The digits exceed a 32-bit integer, so the result stops at 999999 instead of overflowing.
    EXPECT_EQ(portNumberFromPath("/dev/tty99999999999999"), 999999);
}

} // namespace
} // namespace servotrim::testing
