// SPDX-License-Identifier: Apache-2.0
#include "link/ReceiverLoop.h"
#include "link/Tql.h"
#include "tests/support/CaseName.h"
#include "tests/support/LinkFixture.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace servotrim::testing {
namespace {

class Receiver : public LinkFixture {
protected:
    void SetUp() override { openPort(); }
};

struct AssemblyCase {
    const char* name;
    std::vector<std::string> chunks; // each chunk arrives after a silence
    std::size_t maxChunk;
    std::vector<std::string> lines;
};

void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

class LineAssembly : public Receiver, public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(LineAssembly, YieldsTheExpectedLines)
{
    const auto& c = GetParam();
    device.maxChunk = c.maxChunk;
    for (const auto& chunk : c.chunks) {
        reply(chunk);
    }
    EXPECT_EQ(takeAll(), c.lines);
}

const std::string k255 = std::string(254, 'a') + "\r";
const std::string k256 = std::string(255, 'b') + "\r";

INSTANTIATE_TEST_SUITE_P(
    Cases, LineAssembly,
    ::testing::Values(
        AssemblyCase{"CrLfGivesOneLineWithItsCr", {"K1.1=3\r\n"}, 4096, {"K1.1=3\r"}},
        AssemblyCase{"SplitAcrossAPause", {"K20.1=", "100\r\n"}, 4096, {"K20.1=100\r"}},
        AssemblyCase{"ByteByByte", {"Ux.1=8\r\nPx.1=-5\r\n"}, 1, {"Ux.1=8\r", "Px.1=-5\r"}},
        AssemblyCase{"LoneCrIsStored", {"\r"}, 4096, {"\r"}},
        AssemblyCase{"LineFeedsNeverEnterALine", {"\nA\nB\r\n\n"}, 4096, {"AB\r"}},
        AssemblyCase{"ManyLinesInOneBlock", {"a\rb\rc\r"}, 4096, {"a\r", "b\r", "c\r"}},
        AssemblyCase{"LongestLineFits", {k255}, 4096, {k255}},
        AssemblyCase{"OverLongLineIsDroppedWhole", {k256 + "next\r"}, 4096, {"next\r"}},
        AssemblyCase{"OverLongLineInPieces", {std::string(200, 'c'), std::string(200, 'c'), "\rok\r"}, 64, {"ok\r"}},
        AssemblyCase{"NoCrNoLine", {"K66.1=1"}, 4096, {}}),
    rowName);

TEST_F(Receiver, OverLongLinesAreCounted)
{
    reply(k256 + std::string(600, 'z') + "\r" + "fine\r");
    EXPECT_EQ(takeAll(), std::vector<std::string>{"fine\r"});
    EXPECT_EQ(port.overLongLines(), 2u);
}

TEST_F(Receiver, RingOverflowKeepsPendingLinesAndCountsDrops)
{
    std::string burst;
    for (int i = 0; i < 120; ++i)
        burst += "L" + std::to_string(i) + "\r";
    reply(burst);
    const auto lines = takeAll();
    ASSERT_EQ(lines.size(), 99u);
    EXPECT_EQ(lines.front(), "L0\r");
    EXPECT_EQ(lines.back(), "L98\r");
    EXPECT_EQ(ring.droppedLines(), 21u);
}

TEST_F(Receiver, FlushEmptiesRingAndPartialLineAndDrainsAtMost100Bytes)
{
    reply("old\rpart");
    device.maxChunk = 1;
    device.feed(std::string(150, 'x'));
    port.flushInput();
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"flush"});
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(device.pendingBytes(), 50u);

    // What was left of "part" must not prefix the next line.
    device.maxChunk = 4096;
    port.flushInput();
    reply("K6.1=50\r");
    EXPECT_EQ(takeAll(), std::vector<std::string>{"K6.1=50\r"});
}

TEST_F(Receiver, HangUpClosesThePortOnceAndKeepsTheReason)
{
    device.hangUp();
    EXPECT_TRUE(port.receivePass());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(port.lossCount(), 1u);
    EXPECT_EQ(port.lossReason(), "device hung up");
    // Closed now: the receiver idles instead of spinning on the dead device.
    EXPECT_FALSE(port.receivePass());
    EXPECT_EQ(port.lossCount(), 1u);
    // Writes to the lost port are dropped quietly.
    port.sendText("?99.1\r\n");
    EXPECT_TRUE(transcript.writes().empty());
}

// A flush throws away what the receiver has read but not yet assembled, as
// well as the lines already stored: with more than 15 lines in one block, a
// pass stores 15 and keeps the rest in its buffer.
TEST_F(Receiver, FlushDiscardsBytesAlreadyReadButNotAssembled)
{
    std::string block;
    for (int i = 0; i < 20; ++i)
        block += "L" + std::to_string(i) + "\r";
    device.feed(block);
    port.receivePass();
    ASSERT_EQ(takeAll().size(), 15u);
    port.flushInput();
    reply("fresh\r");
    EXPECT_EQ(takeAll(), std::vector<std::string>{"fresh\r"});
}

// The receiver thread is held inside a read while the window thread flushes
// or closes: the flush and the close wait for the read to end, never overlap
// it, and no line read before them survives.
class ReceiverHeldInRead : public Receiver, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReceiverHeldInRead, WindowThreadWaitsForTheRead)
{
    const std::string action = GetParam();
    std::string block;
    for (int i = 0; i < 20; ++i)
        block += "S" + std::to_string(i) + "\r";
    device.feed(block);

    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    std::atomic<bool> inRead{false};
    device.onRead = [&] {
        if (!inRead.exchange(true))
            std::lock_guard<std::mutex> wait(gate); // the first read waits for the gate
    };
    std::thread receiver([&] { port.receivePass(); });
    while (!inRead)
        std::this_thread::yield();

    std::thread window([&] {
        if (action == "flush") {
            port.flushInput();
        } else {
            port.close();
        }
    });
    // Let the window thread queue for the port lock (a close marks the port
    // closed first), then let the read finish.
    if (action == "close") {
        while (port.isOpen())
            std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    held.unlock();
    receiver.join();
    window.join();
    device.onRead = nullptr;

    EXPECT_FALSE(device.closedDuringRead.load());
    if (action == "flush") {
        reply("fresh\r");
        EXPECT_EQ(takeAll(), std::vector<std::string>{"fresh\r"});
    } else {
        // The receiver stops after the line it was assembling.
        EXPECT_LE(takeAll().size(), 1u);
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.receivePass());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, ReceiverHeldInRead, ::testing::Values("flush", "close"),
                         [](const auto& tc) { return std::string(tc.param); });

TEST_F(Receiver, ThreadStoresLinesAndStopsPromptly)
{
    ReceiverLoop loop(port);
    loop.start();
    device.feed("ID.1=TQ8V2.10b #1\r");
    RingLine line;
    bool got = false;
    for (int i = 0; i < 200 && !got; ++i) {
        got = ring.take(line);
        if (!got)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(line.view(), "ID.1=TQ8V2.10b #1\r");
    port.flushInput(); // must not deadlock against the running thread
    loop.stop();
}

// ---------------------------------------------------------------------------
// A reply gathers whole: after its first bytes the receiver waits once, as
// long as the answer to the last command took at the line's rate.

// A line in virtual time: bytes arrive one by one at the rate of the line
// (10 bits a byte), or all at once; waits and pauses move the time on.
class PacedLine final : public SerialDevice {
public:
    bool open(const std::string&, int baud) override
    {
        baud_ = baud;
        open_ = true;
        return true;
    }
    int read(unsigned char* buffer, std::size_t capacity, int) override
    {
        std::size_t n = 0;
        while (n < capacity && !pending_.empty() && pending_.front().first <= nowUs_) {
            buffer[n++] = static_cast<unsigned char>(pending_.front().second);
            pending_.pop_front();
        }
        return static_cast<int>(n);
    }
    bool write(const char*, std::size_t) override { return true; }
    bool waitForInput(int timeoutMs) override
    {
        if (!pending_.empty() && pending_.front().first <= nowUs_)
            return true;
        const long long until = nowUs_ + timeoutMs * 1000LL;
        if (pending_.empty() || pending_.front().first > until) {
            nowUs_ = until;
            return false;
        }
        nowUs_ = pending_.front().first;
        return true;
    }
    bool waitsForInput() const override { return true; }
    void pause(int timeoutMs) override
    {
        ++pauses;
        nowUs_ += timeoutMs * 1000LL;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::string lastError() const override { return {}; }

    // The motor starts sending text now, paced at the line's rate or all at once.
    void send(const std::string& text, bool paced)
    {
        long long at = nowUs_;
        for (char c : text) {
            if (paced)
                at += 10'000'000LL / baud_;
            pending_.emplace_back(at, c);
        }
    }
    void quiet(int ms) { nowUs_ += ms * 1000LL; }

    int pauses = 0;

private:
    std::deque<std::pair<long long, char>> pending_;
    long long nowUs_ = 0;
    int baud_ = 38400;
    bool open_ = false;
};

// The status poll's reply and a longer one (a point row's seven values, twice).
const std::string kStatusReply = "Ux.1=8\rPx.1=0\rSx.1=0\rIx.1=2\r";
const std::string kLongReply = "V1=100\rP1=2000\rS1=50\rA1=10\rD1=10\rM1=0\rQ1=0\r"
                               "V2=100\rP2=2000\rS2=50\rA2=10\rD2=10\rM2=0\rQ2=0\r";

struct GatherCase {
    const char* name;
    std::string before; // the reply the receiver saw last, if any
    std::string reply;
    bool paced;
    int pauses; // naps the receiver takes for the reply
};

void PrintTo(const GatherCase& c, std::ostream* os) { *os << c.name; }

class ReplyGathers : public ::testing::TestWithParam<GatherCase> {
protected:
    // Runs the receiver until the line is quiet again; the lines it stored.
    std::vector<std::string> receive()
    {
        for (int pass = 0; pass < 20 && port.receivePass(1000); ++pass) {
        }
        std::vector<std::string> lines;
        RingLine taken;
        while (ring.take(taken))
            lines.emplace_back(taken.view());
        return lines;
    }

    static std::vector<std::string> linesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        for (std::size_t from = 0, cr; (cr = text.find('\r', from)) != std::string::npos; from = cr + 1)
            lines.push_back(text.substr(from, cr - from + 1));
        return lines;
    }

    PacedLine line;
    LineRing ring;
    SerialPort port{line, ring};
};

TEST_P(ReplyGathers, InOneNapWhenItIsAsLongAsTheLastWholeAndInOrder)
{
    const auto& c = GetParam();
    port.portPath = "paced";
    port.open();
    ASSERT_TRUE(port.isOpen());
    if (!c.before.empty()) {
        port.sendText(tql::kAskStatusAll);
        line.send(c.before, true);
        EXPECT_EQ(receive(), linesOf(c.before));
        line.quiet(10);
    }
    line.pauses = 0;
    port.sendText(tql::kAskStatusAll);
    line.send(c.reply, c.paced);
    EXPECT_EQ(receive(), linesOf(c.reply));
    EXPECT_EQ(line.pauses, c.pauses);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyGathers,
    ::testing::Values(GatherCase{"FirstReplyFitsTheFirstNap", "", kStatusReply, true, 1},
                      GatherCase{"SameSizeAgain", kStatusReply, kStatusReply, true, 1},
                      GatherCase{"LongReplyLearnt", kLongReply, kLongReply, true, 1},
                      GatherCase{"LongerThanTheLastTakesMore", kStatusReply, kLongReply, true, 3},
                      GatherCase{"ShorterThanTheLast", kLongReply, kStatusReply, true, 1},
                      GatherCase{"WholeAtOnceNeedsNone", kStatusReply, kStatusReply, false, 0},
                      // A damaged line: the lines are what came, whole and in order.
                      GatherCase{"ADoubledByte", kStatusReply, "Ux.1=8\rPx.1=00\rSx.1=0\rIx.1=2\r", true, 1},
                      GatherCase{"ALostCarriageReturn", kStatusReply, "Ux.1=8\rPx.1=0Sx.1=0\rIx.1=2\r", true, 1},
                      GatherCase{"AFlippedByteOnly", kStatusReply, "Ux.1=8\rPx.1=0\rSx.1=4\rIx.1=2\r", true, 1}),
    rowName);

} // namespace
} // namespace servotrim::testing
