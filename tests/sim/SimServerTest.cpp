// SPDX-License-Identifier: Apache-2.0
#include "sim/SimServer.h"
#include "app/AppState.h"
#include "link/LineRing.h"
#include "link/PosixSerialDevice.h"
#include "link/ReceiverLoop.h"
#include "link/SerialPort.h"
#include "link/Tql.h"
#include "tests/support/RingWait.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace servotrim::sim::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// The tool's own serial spine (termios device, SerialPort, receiver thread) talking
// to a virtual motor over a real pseudo-terminal.
class OverPty : public ::testing::Test {
protected:
    void SetUp() override { options.engine.controlType = kDirect; }
    void TearDown() override
    {
        // The receiver works on the port, so it is stopped before the port closes, and the far end
        // goes last. This also runs after a fatal failure in startAll, so each call must cope with
        // something that was never started.
        receiver.stop();
        port.close();
        server.stop();
    }

    void startAll(int baudIndex = 0)
    {
        // A failed ASSERT leaves startAll only, not the test that called it.
        ASSERT_TRUE(server.start(options)) << server.lastError();
        port.portPath = server.slavePath();
        port.baudIndex = baudIndex;
        port.open();
        ASSERT_TRUE(port.isOpen()) << port.lastOpenError();
        receiver.start();
    }

    // Lines as the ring holds them, CR dropped, until `count` arrived or time is up.
    Lines waitForLines(std::size_t count, std::chrono::milliseconds limit = 4000ms)
    {
        Lines lines = servotrim::testing::waitForRingLines(ring, count, limit);
        // Only one CR comes off the end of a line. An empty line has no last character, and back()
        // on it would be undefined.
        for (auto& text : lines) {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
        }
        return lines;
    }

    SimOptions options;
    SimServer server;
    PosixSerialDevice device;
    AppState state;
    LineRing ring;
    // The order of these members matters: port is built from device and ring, and receiver from
    // port. They are destroyed bottom up, so the receiver goes first.
    SerialPort port{device, ring};
    ReceiverLoop receiver{port};
};

TEST_F(OverPty, DetectionExchangeOfAFactoryMotor)
{
    startAll();
    port.sendText(tql::kAskIdentity);
    port.sendText(tql::kAskK66K91);
    // Two sends give six lines: the second one holds two queries, and with K66 at 1 each query
    // comes back as an echo before its answer.
    const Lines lines = waitForLines(6);
    EXPECT_EQ(lines, (Lines{"?85.1", "ID.1=TQ8V2.10b #10002345", "K66.1", "K66.1=1", "K91.1", "K91.1=2"}));
}

TEST_F(OverPty, PointListingArrivesCompleteAndInOrder)
{
    startAll();
    port.sendText(tql::setK66(9));
    port.sendText(tql::kAskPointListing);
    // 1 + 2 * 32 = 65: the echo of the K66 command, then a PN and a ZL line for each of 32 points.
    // With K66 at 9 the listing request is not echoed.
    Lines lines = waitForLines(65);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "K66.1=9"); // its own echo, the last one
    lines.erase(lines.begin());
    // Fatal, because the loop indexes up to 2 * 31 + 1 = 63 without looking at the size again.
    ASSERT_EQ(lines.size(), 64u);
    for (std::size_t n = 0; n < 32; ++n) {
        EXPECT_TRUE(tql::isPointListingLine(lines[2 * n]));
        EXPECT_TRUE(lines[2 * n].starts_with("PN" + std::to_string(n) + ".1="));
        EXPECT_TRUE(lines[2 * n + 1].starts_with("ZL" + std::to_string(n) + ".1="));
    }
}

TEST_F(OverPty, BaudMismatchGivesGarbage)
{
    startAll(1); // the tool at 9600, the motor at 38400
    port.sendText("K66.1=9\r\n?85.1\r\nK91.1\r\n");
    // Nobody can say how many CRs the garbage will hold, so the wait has a short limit and a
    // single line is enough.
    const Lines lines = waitForLines(2, 1500ms);
    ASSERT_FALSE(lines.empty()) << "garbage with a CR now and then still makes lines";
    for (const auto& line : lines) {
        EXPECT_FALSE(tql::isIdentityLine(line)) << line;
        // The CR that waitForLines dropped is put back, so that a refusal cannot be blamed on its
        // absence.
        EXPECT_FALSE(tql::readParamReply(line + "\r")) << line;
    }
    EXPECT_TRUE(server.withEngine([](MotorEngine& e) { return e.baudMismatch(); }));
}

TEST_F(OverPty, HangUpIsSeenByTheReceiver)
{
    startAll();
    port.sendText("?85.1\r\n");
    // The echo and the answer prove that the link worked, so a loss counted later belongs to the
    // hang-up.
    ASSERT_EQ(waitForLines(2).size(), 2u);
    const auto lossesBefore = port.lossCount();
    server.hangUp();
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // The count is the last thing a loss sets: the port reads closed before it grows.
    while (port.lossCount() == lossesBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(port.lossCount(), lossesBefore);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(OverPty, ServesTheNextProgramAfterTheFirstClosesThePort)
{
    startAll();
    port.sendText("K66.1=9\r\n");
    ASSERT_EQ(waitForLines(1), Lines{"K66.1=9"});
    receiver.stop();
    port.close();
    // Nobody has the slave open now: the master reads EIO until the next open.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(server.farEndConnected());
    port.open();
    ASSERT_TRUE(port.isOpen()) << port.lastOpenError();
    receiver.start();
    port.sendText("K91.1\r\n");
    // One line and no echo: only the port was closed, so the motor still has K66 at 9 from the
    // first program.
    EXPECT_EQ(waitForLines(1), Lines{"K91.1=2"});
    EXPECT_TRUE(server.farEndConnected());
}

TEST_F(OverPty, StateFileKeepsStoredDataAcrossRuns)
{
    servotrim::testing::TempDir dir;
    options.statePath = (dir.path() / "motor.state").string();
    startAll();
    // K20 is 42 when $.1 is sent and 43 afterwards. This run must answer 43 and the next one 42,
    // which shows that the file holds the values as they were at $.1.
    port.sendText("K66.1=9\r\nW.1=6049,K20.1=42,K91.1=1\r\nP3.1=-77\r\n$.1\r\nK20.1=43\r\nK20\r\n");
    ASSERT_EQ(waitForLines(2), (Lines{"K66.1=9", "K20.1=43"}));
    receiver.stop();
    port.close();
    server.stop();

    ASSERT_TRUE(server.start(options)) << server.lastError();
    // A new start may give another terminal, so the path is asked for again.
    port.portPath = server.slavePath();
    port.open();
    ASSERT_TRUE(port.isOpen());
    receiver.start();
    port.sendText("K20\r\nK91.1\r\nP3\r\n");
    // Three queries give three lines without echoes, so K66=9 was kept as well.
    EXPECT_EQ(waitForLines(3), (Lines{"K20.1=42", "K91.1=1", "P3.1=-77"}));
}

TEST(SimServer, RefusesAStateFileItCannotRead)
{
    servotrim::testing::TempDir dir;
    SimOptions options;
    options.statePath = dir.write("broken.state", "K1=1\nnonsense\n").string();
    SimServer server;
    EXPECT_FALSE(server.start(options));
    EXPECT_NE(server.lastError().find("nonsense"), std::string::npos);
    // A refused file must keep its content; a fresh state written over it would destroy data that
    // could still be repaired by hand.
    EXPECT_EQ(servotrim::testing::readFile(options.statePath), "K1=1\nnonsense\n");
}

} // namespace
} // namespace servotrim::sim::testing
