// SPDX-License-Identifier: Apache-2.0
#include "link/Trace.h"
#include "tests/support/CaseName.h"
#include "tests/support/LinkFixture.h"

#include <sstream>
#include <thread>

namespace servotrim::testing {
namespace {

// SerialPort on the fake device with a trace into memory, started at 1000 ms.
class Trace : public LinkFixture {
protected:
    void SetUp() override
    {
        // Advancing the clock before the trace exists shows that times count from the start of the
        // trace: an entry at 13345 ms on this clock is stamped 12.345.
        clock.advance(1000);
        trace = std::make_unique<TrafficTrace>(out, clock);
        openPort();
        port.setTrace(trace.get());
    }
    // The trace belongs to this class and is destroyed before the base's port, so the port must
    // give up its pointer first.
    void TearDown() override { port.setTrace(nullptr); }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The stream is declared before the trace that writes to it, so it is destroyed after it.
    std::ostringstream out;
    std::unique_ptr<TrafficTrace> trace;
};

TEST_F(Trace, RecordsSentAndReceivedLinesWithTimeAndDirection)
{
    // The stamps add up from here: 12345 ms, then 12350, then 72350. Lines of the same write or
    // the same reply share one stamp.
    clock.advance(12345);
    port.sendText("K20.1\r\n");
    clock.advance(5);
    reply("K20.1=100\rOK\r");
    clock.advance(60000);
    port.sendText("W.1=6049,K90.1=0\r\n$.1\r\n"); // one write, two lines
    EXPECT_EQ(entries(), (std::vector<std::string>{
                             "12.345 > K20.1\\r\\n",
                             "12.350 < K20.1=100\\r",
                             "12.350 < OK\\r",
                             "72.350 > W.1=****,K90.1=0\\r\\n",
                             "72.350 > $.1\\r\\n",
                         }));
}

TEST_F(Trace, TracesWhatReachesTheDeviceOnly)
{
    reply("A\r"); // even a line too short for any page
    port.close();
    port.sendText("K20.1\r\n");
    // Detaching the trace before reopening means the second send reaches an open port and still
    // leaves no entry.
    port.setTrace(nullptr);
    openPort();
    port.sendText("K21.1\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"0.000 < A\\r"});
}

TEST_F(Trace, MarksLinesTheFullRingDropped)
{
    // The flood arrives with nobody taking lines out of the ring. L99 is still stored and L100 is
    // not, yet the trace records both and marks the one that was lost.
    std::string flood;
    for (int i = 1; i <= LineRing::kSlots; ++i)
        flood += "L" + std::to_string(i) + "\r";
    reply(flood);
    const auto lines = entries();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(LineRing::kSlots));
    EXPECT_EQ(lines[98], "0.000 < L99\\r");
    EXPECT_EQ(lines[99], "0.000 < L100\\r [dropped]");
}

struct MaskCase {
    std::string name;
    std::string text;
    std::string traced;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class TraceMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(TraceMask, AccessCodesNeverReachTheFile)
{
    EXPECT_EQ(TrafficTrace::maskAccessCodes(GetParam().text), GetParam().traced);
}

// The mask is four stars for 22, 358 and 6049 alike, so the trace does not show a code's length. W
// counts only at the start of a command, that is at the start of the text, after a comma or after
// spaces. A value of 0 stays readable.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceMask,
    ::testing::Values(
        MaskCase{"Alone", "W.1=6049\r\n", "W.1=****\r\n"}, MaskCase{"SecondCode", "W.1=358\r\n", "W.1=****\r\n"},
        MaskCase{"HeadOfCombined", "W.1=6049,K90.1=0\r\n", "W.1=****,K90.1=0\r\n"},
        MaskCase{"InsideCombined", "K90.1=0,W.1=6049,K85.1=2", "K90.1=0,W.1=****,K85.1=2"},
        MaskCase{"EveryOne", "W.1=1,W.1=22", "W.1=****,W.1=****"}, MaskCase{"WithoutAddress", "W=6049", "W=****"},
        MaskCase{"TypedInLowerCase", "w.1=6049", "w.1=****"},
        MaskCase{"AfterSpaces", "K1.1, W.1=6049", "K1.1, W.1=****"},
        MaskCase{"LockCarriesNoCode", "W.1=0\r\n", "W.1=0\r\n"}, MaskCase{"NoValue", "W.1=\r\n", "W.1=\r\n"},
        MaskCase{"OtherCommandsKeepTheirValues", "K20.1=6049\r\n", "K20.1=6049\r\n"},
        MaskCase{"NotACommandStart", "KW.1=6049", "KW.1=6049"}, MaskCase{"QueryOfW", "W.1\r\n", "W.1\r\n"}),
    rowName);

TEST(TraceEscape, ControlAndHighBytesAreEscapedSoEachEntryIsOneLine)
{
    // The backslash is doubled, so a typed backslash followed by r cannot be mistaken for an
    // escaped CR.
    EXPECT_EQ(TrafficTrace::escape("a\\b\tc\x01\x7f\xe9\r\n"), "a\\\\b\\tc\\x01\\x7F\\xE9\\r\\n");
    // The length is given because a string built from the literal alone would end at its zero
    // byte.
    EXPECT_EQ(TrafficTrace::escape(std::string("\0z", 2)), "\\x00z");
}

TEST_F(Trace, EntriesFromBothThreadsStayWhole)
{
    constexpr int kEach = 2000;
    // The clock stands still, so every entry has the stamp 0.000 and can be compared whole. The
    // order of the two directions is left open; only the counts must match.
    std::thread receiver([&] {
        for (int i = 0; i < kEach; ++i)
            trace->received("Ux.1=8\r");
    });
    for (int i = 0; i < kEach; ++i)
        trace->sent("?99.1\r\n");
    // The stream may only be read once the other thread has stopped writing to it.
    receiver.join();
    int sent = 0;
    int received = 0;
    for (const auto& line : entries()) {
        if (line == "0.000 > ?99.1\\r\\n") {
            ++sent;
        } else if (line == "0.000 < Ux.1=8\\r") {
            ++received;
        } else {
            ADD_FAILURE() << "torn entry: " << line;
        }
    }
    EXPECT_EQ(sent, kEach);
    EXPECT_EQ(received, kEach);
}

TEST(TraceFile, WritesTheFileAndReportsAnUnwritablePath)
{
    TempDir dir;
    Transcript transcript;
    FakeClock clock{transcript};
    std::string error;
    {
        auto trace = TrafficTrace::open(dir.path() / "trace.txt", clock, error);
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(error, "");
        clock.advance(7);
        trace->sent("W.1=6049\r\n");
        EXPECT_TRUE(trace->ok());
        // Flushed at once: the file is complete even if the program dies now.
        EXPECT_EQ(dir.read("trace.txt"), "0.007 > W.1=****\\r\\n\n");
    }
    // The missing folder is not created: the result is null and the reason is in error.
    EXPECT_EQ(TrafficTrace::open(dir.path() / "no-such-folder" / "trace.txt", clock, error), nullptr);
    EXPECT_NE(error, "");
}

} // namespace
} // namespace servotrim::testing
