// SPDX-License-Identifier: Apache-2.0
#include "link/WinSerialDevice.h"
#include "link/LineRing.h"
#include "link/ReceiverLoop.h"
#include "link/SerialPort.h"
#include "link/WinSerialLine.h"
#include "tests/support/CaseName.h"
#include "tests/support/RingWait.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

struct LineCase {
    const char* name;
    int baud;
    DWORD expectedRate;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class WinSerialLine : public ::testing::TestWithParam<LineCase> {};

// Whatever another program left on the port (7E2, handshakes, XON/XOFF),
// the motor's line is 8N1 without flow control.
TEST_P(WinSerialLine, BecomesEightNoneOneWithoutFlowControl)
{
    DCB line{};
    line.DCBlength = sizeof line;
    line.BaudRate = 4800;
    line.ByteSize = 7;
    line.Parity = EVENPARITY;
    line.StopBits = TWOSTOPBITS;
    line.fParity = TRUE;
    line.fOutxCtsFlow = TRUE;
    line.fOutxDsrFlow = TRUE;
    line.fDtrControl = DTR_CONTROL_HANDSHAKE;
    line.fRtsControl = RTS_CONTROL_HANDSHAKE;
    line.fDsrSensitivity = TRUE;
    line.fOutX = TRUE;
    line.fInX = TRUE;
    line.fNull = TRUE;
    line.fAbortOnError = TRUE;

    configureLine(line, GetParam().baud);

    EXPECT_EQ(line.BaudRate, GetParam().expectedRate);
    EXPECT_EQ(line.ByteSize, 8);
    EXPECT_EQ(line.Parity, NOPARITY);
    EXPECT_EQ(line.StopBits, ONESTOPBIT);
    EXPECT_TRUE(line.fBinary);
    EXPECT_FALSE(line.fParity);
    EXPECT_FALSE(line.fOutxCtsFlow);
    EXPECT_FALSE(line.fOutxDsrFlow);
    EXPECT_EQ(line.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(line.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    EXPECT_FALSE(line.fDsrSensitivity);
    EXPECT_FALSE(line.fOutX);
    EXPECT_FALSE(line.fInX);
    EXPECT_FALSE(line.fNull);
    EXPECT_FALSE(line.fAbortOnError);
}

INSTANTIATE_TEST_SUITE_P(Table, WinSerialLine,
                         ::testing::Values(LineCase{"Rate38400", 38400, 38400}, LineCase{"Rate9600", 9600, 9600},
                                           LineCase{"Rate19200", 19200, 19200}, LineCase{"Rate57600", 57600, 57600},
                                           LineCase{"Rate115200", 115200, 115200},
                                           LineCase{"Rate230400", 230400, 230400},
                                           LineCase{"UnknownRateKeepsTheDevices", 12345, 4800}),
                         rowName);

// All-zero time-outs would make a read wait for a full buffer, for ever.
TEST(WinSerialTimeouts, EveryReadEndsWithinItsTime)
{
    for (const int timeoutMs : {0, 10, 1000}) {
        const COMMTIMEOUTS timeouts = readTimeouts(timeoutMs);
        const bool atOnce = timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == 0 &&
                            timeouts.ReadTotalTimeoutConstant == 0;
        const bool bounded = timeouts.ReadTotalTimeoutMultiplier == 0 && timeouts.ReadTotalTimeoutConstant > 0 &&
                             timeouts.ReadTotalTimeoutConstant <= static_cast<DWORD>(timeoutMs);
        EXPECT_TRUE(timeoutMs == 0 ? atOnce : bounded) << timeoutMs;
        // Writes are timed by the device itself.
        EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 0u);
        EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0u);
    }
    // The stall limit comes on top of the bytes' own time on the line: 4 KiB
    // at 9600 baud take longer than the limit itself.
    EXPECT_GE(transmissionMs(4096, 9600), 4266);
    EXPECT_EQ(transmissionMs(1, 230400), 1);
}

TEST(WinSerialDevice, OpenFailsForMissingOrNonSerialPaths)
{
    TempDir dir;
    const auto file = dir.write("not-a-port.txt", "x");
    WinSerialDevice device;
    for (const std::string& path : {std::string("COM199"), std::string("NUL"), file.string()}) {
        EXPECT_FALSE(device.open(path, 38400)) << path;
        EXPECT_FALSE(device.lastError().empty()) << path;
        EXPECT_FALSE(device.isOpen()) << path;
    }
    unsigned char byte = 0;
    EXPECT_EQ(device.read(&byte, 1, 10), SerialDevice::kLost);
    EXPECT_FALSE(device.write("x", 1));
}

// A COM port that windows.sh maps to a pseudo-terminal of the Linux side;
// nullopt when the program runs without that set-up.
std::optional<std::string> mappedPort(const char* variable)
{
    if (const char* port = std::getenv(variable); port != nullptr && *port != '\0')
        return std::string(port);
    return std::nullopt;
}

// The real device and receiver thread on a mapped COM port; skipped without one.
class WinSerialPort : public ::testing::Test {
protected:
    explicit WinSerialPort(const char* variable) : variable_(variable), path_(mappedPort(variable)) {}

    void SetUp() override
    {
        if (!path_)
            GTEST_SKIP() << variable_ << " names no COM port: run through scripts/windows.sh";
    }

    void openPort(int baudIndex = 0)
    {
        port.portPath = *path_;
        port.baudIndex = baudIndex;
        port.open();
        ASSERT_TRUE(port.isOpen()) << port.lastOpenError();
    }

    std::vector<std::string> waitForLines(std::size_t count, std::chrono::milliseconds limit = 3000ms)
    {
        return waitForRingLines(ring, count, limit);
    }

    const char* variable_;
    std::optional<std::string> path_;
    WinSerialDevice device;
    LineRing ring;
    SerialPort port{device, ring};
    ReceiverLoop receiver{port};
};

// tq8sim: a fresh virtual motor echoes each line before its answer.
class WinSerialMotor : public WinSerialPort {
protected:
    WinSerialMotor() : WinSerialPort("SERVOTRIM_TEST_MOTOR_PORT") {}
};

// A far end that hangs up after it read three bytes.
class WinSerialHangUp : public WinSerialPort {
protected:
    WinSerialHangUp() : WinSerialPort("SERVOTRIM_TEST_HANGUP_PORT") {}
};

// A far end that never reads: the output fills up.
class WinSerialStall : public WinSerialPort {
protected:
    WinSerialStall() : WinSerialPort("SERVOTRIM_TEST_STALLED_PORT") {}
};

TEST_F(WinSerialMotor, ReceiverThreadAssemblesTheMotorsAnswer)
{
    openPort();
    receiver.start();
    ASSERT_TRUE(port.sendText("?85.1\r\n"));
    const auto lines = waitForLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "?85.1\r");
    EXPECT_EQ(lines[1].rfind("ID.1=TQ8", 0), 0u) << lines[1];
    receiver.stop();
}

// The motor understands only its own rate: at another one it answers garbage.
TEST_F(WinSerialMotor, SetsTheBaudRateOfTheTable)
{
    openPort(4);
    EXPECT_EQ(device.baud(), 115200u);
    receiver.start();
    port.sendText("?85.1\r\n");
    for (const auto& line : waitForLines(2, 500ms))
        EXPECT_EQ(line.find("ID.1="), std::string::npos) << line;
    receiver.stop();

    port.baudIndex = 0;
    port.open();
    ASSERT_TRUE(port.isOpen()) << port.lastOpenError();
    EXPECT_EQ(device.baud(), 38400u);
    receiver.start();
    port.sendText("?85.1\r\n");
    const auto lines = waitForLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("ID.1=", 0), 0u) << lines[1];
    receiver.stop();
}

TEST_F(WinSerialMotor, FlushDiscardsWhatIsPending)
{
    openPort();
    port.sendText("K1.1\r\n");
    std::this_thread::sleep_for(200ms); // the echo and the answer are in by now
    port.flushInput();
    ASSERT_TRUE(port.isOpen()) << port.lossReason();
    receiver.start();
    port.sendText("?85.1\r\n");
    const auto lines = waitForLines(1);
    EXPECT_EQ(lines, std::vector<std::string>{"?85.1\r"});
    receiver.stop();
}

// A second program on the same port would garble every exchange of the first.
TEST_F(WinSerialMotor, APortOpenElsewhereIsRefusedUntilItIsClosed)
{
    WinSerialDevice second;
    ASSERT_TRUE(device.open(*path_, 38400)) << device.lastError();
    EXPECT_FALSE(second.open(*path_, 38400));
    EXPECT_NE(second.lastError().find("port in use by another program"), std::string::npos) << second.lastError();
    device.close();
    EXPECT_TRUE(second.open(*path_, 38400)) << second.lastError();
}

// Waits in another thread, so a wait that never ends fails the test instead
// of hanging it.
class InputWait {
public:
    InputWait(SerialDevice& device, int timeoutMs)
        : thread_([this, &device, timeoutMs] {
              result_ = device.waitForInput(timeoutMs);
              done_ = true;
          })
    {
    }
    ~InputWait() { thread_.join(); }
    InputWait(const InputWait&) = delete;
    InputWait& operator=(const InputWait&) = delete;

    // The wait's answer, or nullopt while it still waits after limit.
    std::optional<bool> result(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return done_ ? std::optional<bool>(result_) : std::nullopt;
    }

private:
    std::atomic<bool> done_{false};
    bool result_ = false;
    std::thread thread_;
};

TEST_F(WinSerialMotor, WaitForInputEndsWithInputOrAWake)
{
    openPort();
    EXPECT_FALSE(device.waitForInput(50)); // silence: the time is up

    {
        InputWait wait(device, 60000);
        port.sendText("?85.1\r\n"); // the echo comes back
        EXPECT_EQ(wait.result(10s), std::optional<bool>(true));
    }
    std::this_thread::sleep_for(200ms); // the whole answer is in
    port.flushInput();

    {
        InputWait wait(device, 60000);
        std::this_thread::sleep_for(50ms);
        device.wake();
        EXPECT_EQ(wait.result(10s), std::optional<bool>(false));
    }

    device.wake(); // before the wait: the next one ends at once
    InputWait wait(device, 60000);
    EXPECT_EQ(wait.result(10s), std::optional<bool>(false));
}

TEST_F(WinSerialHangUp, ClosesThePortWithoutSpinning)
{
    openPort();
    receiver.start();
    port.sendText("bye");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The count is the last thing a loss sets.
    while (port.lossCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lossCount(), 1u);
    EXPECT_FALSE(port.lossReason().empty());
    EXPECT_FALSE(port.sendText("W.1=0\r\n")); // quietly dropped
    receiver.stop();
}

// Nobody reads the other end: the output buffer fills and the write stalls.
// The port is then lost rather than left with a cut command on the line.
TEST_F(WinSerialStall, AStalledWriteLosesThePort)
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

} // namespace
} // namespace servotrim::testing
