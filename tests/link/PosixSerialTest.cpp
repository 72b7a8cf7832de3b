// SPDX-License-Identifier: Apache-2.0
#include "app/AppState.h"
#include "link/LineRing.h"
#include "link/PosixSerialDevice.h"
#include "link/ReceiverLoop.h"
#include "link/SerialPort.h"
#include "tests/support/Pty.h"
#include "tests/support/RingWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <termios.h>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

// The real device and receiver thread against a pseudo-terminal.
class PosixSerial : public ::testing::Test {
protected:
    void openPort(int baudIndex = 0)
    {
        port.portPath = pty.slavePath();
        port.baudIndex = baudIndex;
        port.open();
        ASSERT_TRUE(port.isOpen()) << port.lastOpenError();
    }

    std::vector<std::string> waitForLines(std::size_t count, std::chrono::milliseconds limit = 3000ms)
    {
        return waitForRingLines(ring, count, limit);
    }

    PtyPair pty;
    PosixSerialDevice device;
    AppState state;
    LineRing ring;
    SerialPort port{device, ring};
    ReceiverLoop receiver{port};
};

TEST_F(PosixSerial, ReceiverThreadAssemblesLinesWrittenInPieces)
{
    openPort();
    receiver.start();
    pty.send("K1.1");
    std::this_thread::sleep_for(40ms); // longer than the 10 ms silence
    pty.send("=3\r\nUx.1=");
    std::this_thread::sleep_for(30ms);
    pty.send("8\r\n\r");
    EXPECT_EQ(waitForLines(3), (std::vector<std::string>{"K1.1=3\r", "Ux.1=8\r", "\r"}));
    receiver.stop();
}

TEST_F(PosixSerial, WritesReachTheOtherEnd)
{
    openPort();
    port.sendText("?85.1\r\n");
    EXPECT_EQ(pty.receive(1000, "\n"), "?85.1\r\n");
}

TEST_F(PosixSerial, SetsTheBaudRateOfTheTable)
{
    openPort(4);
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.masterFd(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
}

TEST_F(PosixSerial, HangUpClosesThePortWithoutSpinning)
{
    openPort();
    receiver.start();
    pty.hangUp();
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // The count is the last thing a loss sets.
    while (port.lossCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lossCount(), 1u);
    EXPECT_FALSE(port.lossReason().empty());
    port.sendText("W.1=0\r\n"); // quietly dropped
    receiver.stop();
}

// Nobody reads the other end: the output buffer fills and the write stalls.
// The port is then lost rather than left with a cut command on the line.
TEST_F(PosixSerial, StalledWriteLosesThePort)
{
    device.setWriteLimitMs(50);
    openPort();
    const std::string block(4096, 'x');
    for (int i = 0; i < 1000 && port.isOpen(); ++i)
        port.sendText(block);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lossCount(), 1u);
    EXPECT_NE(port.lossReason().find("write stalled"), std::string::npos) << port.lossReason();
}

TEST_F(PosixSerial, FlushDiscardsWhatIsPending)
{
    openPort();
    pty.send("stale\rstale2\r");
    std::this_thread::sleep_for(20ms);
    port.flushInput();
    receiver.start();
    pty.send("fresh\r");
    EXPECT_EQ(waitForLines(1), std::vector<std::string>{"fresh\r"});
    receiver.stop();
}

// At rest the receiver sleeps in the device; with waits this long, anything
// that had to wait them out would hang the test instead of passing it.
class QuietReceiver : public PosixSerial, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr int kHour = 3600 * 1000;
    ReceiverLoop sleeper{port, {kHour, kHour}};
};

TEST_P(QuietReceiver, WakesForWhatTheWindowThreadDoes)
{
    const std::string action = GetParam();
    openPort();
    sleeper.start();
    std::this_thread::sleep_for(50ms); // let it settle into its wait
    if (action == "line") {
        pty.send("ID.1=TQ8V2.10b #1\r");
        EXPECT_EQ(waitForLines(1), std::vector<std::string>{"ID.1=TQ8V2.10b #1\r"});
    } else if (action == "flush") {
        port.flushInput();
        pty.send("fresh\r");
        EXPECT_EQ(waitForLines(1), std::vector<std::string>{"fresh\r"});
    } else if (action == "reopen") {
        port.close();
        std::this_thread::sleep_for(50ms); // now asleep until a port opens
        openPort();
        pty.send("again\r");
        EXPECT_EQ(waitForLines(1), std::vector<std::string>{"again\r"});
    } else if (action == "hangup") {
        pty.hangUp();
        for (int i = 0; i < 600 && port.lossCount() == 0; ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(port.lossCount(), 1u);
    }
    sleeper.stop(); // returns: the stop wakes it too
}

INSTANTIATE_TEST_SUITE_P(Actions, QuietReceiver, ::testing::Values("line", "flush", "reopen", "hangup", "stop"),
                         [](const auto& tc) { return std::string(tc.param); });

TEST(PosixSerialDevice, WaitForInputEndsOnInputHangUpOrWake)
{
    PtyPair pty;
    PosixSerialDevice device;
    ASSERT_TRUE(device.open(pty.slavePath(), 38400)) << device.lastError();
    EXPECT_FALSE(device.waitForInput(0)) << "nothing there yet";
    device.wake(); // kept for the next wait
    EXPECT_FALSE(device.waitForInput(-1));
    std::thread waker([&] {
        std::this_thread::sleep_for(30ms);
        device.wake();
    });
    EXPECT_FALSE(device.waitForInput(-1)) << "woken while waiting";
    waker.join();
    pty.send("x");
    EXPECT_TRUE(device.waitForInput(-1));
    unsigned char byte = 0;
    EXPECT_EQ(device.read(&byte, 1, 0), 1);
    pty.hangUp();
    EXPECT_TRUE(device.waitForInput(-1)) << "a hang-up is for read() to report";
    EXPECT_EQ(device.read(&byte, 1, 0), SerialDevice::kLost);
}

// A receiver's nap lets input gather but hears a wake or a hang-up at once.
TEST(PosixSerialDevice, PauseEndsOnWakeOrHangUpAndKeepsTheWakeForTheWait)
{
    constexpr int kHour = 3600 * 1000;
    PtyPair pty;
    PosixSerialDevice device;
    ASSERT_TRUE(device.open(pty.slavePath(), 38400)) << device.lastError();
    pty.send("x");
    device.pause(1); // input pending does not end it, nor is it taken
    EXPECT_TRUE(device.waitForInput(0));
    unsigned char byte = 0;
    EXPECT_EQ(device.read(&byte, 1, 0), 1);

    std::thread waker([&] {
        std::this_thread::sleep_for(30ms);
        device.wake();
    });
    device.pause(kHour);
    waker.join();
    EXPECT_FALSE(device.waitForInput(kHour)) << "the wake ends the wait after the pause too";

    std::thread hangUp([&] {
        std::this_thread::sleep_for(30ms);
        pty.hangUp();
    });
    device.pause(kHour);
    hangUp.join();
    EXPECT_EQ(device.read(&byte, 1, 0), SerialDevice::kLost);
}

TEST(PosixSerialDevice, OpenFailsForMissingOrNonSerialPaths)
{
    PosixSerialDevice device;
    EXPECT_FALSE(device.open("/nonexistent/ttyUSB9", 38400));
    EXPECT_FALSE(device.lastError().empty());
    EXPECT_FALSE(device.open("/dev/null", 38400));
    EXPECT_FALSE(device.isOpen());
}

// A second program on the same port would garble every exchange of the first.
TEST(PosixSerialDevice, APortOpenElsewhereIsRefusedUntilItIsClosed)
{
    PtyPair pty;
    PosixSerialDevice first;
    PosixSerialDevice second;
    ASSERT_TRUE(first.open(pty.slavePath(), 38400)) << first.lastError();
    EXPECT_FALSE(second.open(pty.slavePath(), 38400));
    EXPECT_NE(second.lastError().find("port in use by another program"), std::string::npos) << second.lastError();
    first.close();
    EXPECT_TRUE(second.open(pty.slavePath(), 38400)) << second.lastError();
}

} // namespace
} // namespace servotrim::testing
