// SPDX-License-Identifier: Apache-2.0
#include "link/Tql.h"
#include "tests/sim/EngineFixture.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace servotrim::sim::testing {
namespace {

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Command and reply forms, echo off, a fresh Direct motor.

struct ExchangeCase {
    const char* name;
    const char* input;
    // The lines in order, without their CR; an empty list means the motor must stay silent.
    Lines expected;
};

class Exchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchange, AnswersAsTheToolExpects)
{
    EngineFixture f;
    // With echo on, each input line would come back ahead of its answers and no row would match.
    f.echoOff();
    EXPECT_EQ(f.talk(GetParam().input), GetParam().expected);
}

// Since a write gets no answer, a row proves it by reading the value back. A PN line carries V, P
// and S, and a ZL line A, D, M and Q: PN9.1=3,-4500,250 sets V9=3, P9=-4500 and S9=250. Rows that
// expect 100 for K20 or 6000 for P2 show that a bad write left the factory value alone.
INSTANTIATE_TEST_SUITE_P(
    Engine, Exchange,
    ::testing::Values(
        ExchangeCase{"DetectionPair", "K66.1\r\nK91.1\r\n", {"K66.1=9", "K91.1=2"}},
        ExchangeCase{"QueryWithoutAddress", "K20\r\n", {"K20.1=100"}},
        ExchangeCase{"CarriageReturnOnly", "K6.1\r", {"K6.1=100"}},
        ExchangeCase{"CommasOnOneLine", "K1.1,K2.1\r\n", {"K1.1=1", "K2.1=1"}},
        ExchangeCase{"WriteThenRead", "K20.1=50\r\nK20\r\n", {"K20.1=50"}},
        ExchangeCase{"WriteWithoutAddress", "K1=4\r\nK1.1\r\n", {"K1.1=4"}},
        ExchangeCase{"NegativeValue", "K28.1=-5\r\nK28.1\r\n", {"K28.1=-5"}},
        ExchangeCase{"ListingLineIsAWrite", "@K20.1=33\r\nK20\r\n", {"K20.1=33"}},
        ExchangeCase{"Identity", "?85.1\r\n", {"ID.1=TQ8V2.10b #10002345"}},
        ExchangeCase{"InputState", "?70.1\r\n", {"IN.1=30"}},
        ExchangeCase{"Monitor", "?99.1,?96.1,?97.1,?98.1\r\n", {"Ux.1=8", "Px.1=0", "Sx.1=0", "Ix.1=2"}},
        ExchangeCase{"PointQuery",
                     "V1,P1,S1,A1,D1,M1,Q1\r\n",
                     {"V1.1=0", "P1.1=2000", "S1.1=500", "A1.1=100", "D1.1=100", "M1.1=100", "Q1.1=30"}},
        ExchangeCase{
            "PointWriteThenQuery",
            "V17.1=1,P17.1=-300,S17.1=70,A17.1=5,D17.1=50,M17.1=80,Q17.1=20\r\nV17,P17,S17,A17,D17,M17,Q17\r\n",
            {"V17.1=1", "P17.1=-300", "S17.1=70", "A17.1=5", "D17.1=50", "M17.1=80", "Q17.1=20"}},
        ExchangeCase{"PointListingLinesAreWrites",
                     "PN9.1=3,-4500,250\r\nZL9.1=7,60,90,45\r\nV9,P9,S9,A9,D9,M9,Q9\r\n",
                     {"V9.1=3", "P9.1=-4500", "S9.1=250", "A9.1=7", "D9.1=60", "M9.1=90", "Q9.1=45"}},
        ExchangeCase{"BadCommandDoesNotStopTheLine", "K20.1=7,bogus,K20.1\r\n", {"K20.1=7"}},
        // Nothing acknowledges a command, and nonsense gets no answer at all.
        ExchangeCase{"WriteIsSilent", "K20.1=5\r\n", {}}, ExchangeCase{"UnknownLetter", "X1.1\r\n", {}},
        ExchangeCase{"ParameterOutOfRange", "K100.1\r\nK0\r\n", {}}, ExchangeCase{"OtherMotorAddress", "K20.2\r\n", {}},
        ExchangeCase{"ValueNotANumber", "K20.1=abc\r\nK20.1=\r\nK20\r\n", {"K20.1=100"}},
        ExchangeCase{"ValueTooLarge", "K20.1=99999999999\r\nK20\r\n", {"K20.1=100"}},
        ExchangeCase{"UnknownItem", "?12.1\r\n", {}}, ExchangeCase{"EmptyLines", "\r\n\r\n,\r\n", {}},
        ExchangeCase{"PointBeyondTheTable", "V32\r\nP40.1=5\r\n", {}},
        ExchangeCase{"ShortListingLineIgnored", "PN2.1=0,5\r\nV2,P2\r\n", {"V2.1=0", "P2.1=6000"}}),
    servotrim::testing::rowName);

// ---------------------------------------------------------------------------
// Echo: while K66 bit 3 is clear every line comes back before its answers.

struct EchoCase {
    const char* name;
    const char* setup; // sent first, output discarded
    const char* input;
    Lines expected;
};

class Echo : public ::testing::TestWithParam<EchoCase> {};

TEST_P(Echo, FollowsK66Bit3)
{
    EngineFixture f;
    // The output dropped here includes the echo of the setup lines themselves. With an empty setup
    // the motor just runs for a few milliseconds.
    f.talk(GetParam().setup);
    EXPECT_EQ(f.talk(GetParam().input), GetParam().expected);
}

// Bit 3 has the value 8: 9 (8+1) and 12 (8+4) switch the echo off, while 1 and 7 (4+2+1) leave it
// on. A line is echoed under the setting in force when it arrives, so the line that writes 9 still
// comes back.
INSTANTIATE_TEST_SUITE_P(
    Engine, Echo,
    ::testing::Values(EchoCase{"FactoryMotorEchoesEachLineBeforeItsAnswer",
                               "",
                               "K66.1\r\nK91.1\r\n",
                               {"K66.1", "K66.1=1", "K91.1", "K91.1=2"}},
                      EchoCase{"EchoOfAWriteLine", "", "W.1=6049,K20.1=5\r\n", {"W.1=6049,K20.1=5"}},
                      EchoCase{
                          "TheLineThatTurnsEchoOffIsStillEchoed", "", "K66.1=9\r\nK66.1\r\n", {"K66.1=9", "K66.1=9"}},
                      EchoCase{"OtherBitsKeepEchoOn", "K66.1=7\r\n", "K91.1\r\n", {"K91.1", "K91.1=2"}},
                      EchoCase{"Bit3SetMeansNoEcho", "K66.1=12\r\n", "K91.1\r\n", {"K91.1=2"}},
                      EchoCase{"EchoBackOn", "K66.1=9\r\nK66.1=1\r\n", "K6\r\n", {"K6", "K6.1=100"}}),
    servotrim::testing::rowName);

// ---------------------------------------------------------------------------
// Identity and control type, read back with the tool's own readers.

struct TypeCase {
    int type;
    const char* firmware;
    // Size of the point table, which also decides whether a listing ends with ZL7 or ZL31.
    int points;
};

class PerType : public ::testing::TestWithParam<TypeCase> {
protected:
    // Sets only the control type; everything else keeps its default, so the rows differ in nothing
    // else.
    static EngineOptions optionsFor(int type)
    {
        EngineOptions o;
        o.controlType = type;
        return o;
    }
};

TEST_P(PerType, IdentityAndControlTypeReadByTheTool)
{
    EngineFixture f(optionsFor(GetParam().type));
    f.echoOff();
    const Lines lines = f.talk("?85.1\r\nK91.1\r\n");
    ASSERT_EQ(lines.size(), 2u);
    // splitLines() removed the CR, and the tool's reader gets it back here.
    const auto id = tql::readIdentity(lines[0] + "\r");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->firmware, GetParam().firmware);
    EXPECT_TRUE(id->serialFound);
    // In "ID.1=TQ8V2.10b" index 8 is the character right after "TQ8": a V here, a + only on the
    // Plus type.
    EXPECT_EQ(lines[0][8] == '+', GetParam().type == kPlus);

    // The connection page takes the type from the first character of the value.
    ASSERT_TRUE(lines[1].starts_with("K91.1="));
    const char c = lines[1][6];
    // A digit from 0 to 3 is the type itself, so a Direct motor's 2 gives 2; any other character
    // counts as 4.
    const int seen = c >= '0' && c <= '3' ? c - '0' : 4;
    EXPECT_EQ(seen, GetParam().type);
}

TEST_P(PerType, PointListingHasTwoLinesPerPointEndingWhereTheBackupStops)
{
    EngineFixture f(optionsFor(GetParam().type));
    f.echoOff();
    // The listing has to be the same with and without the motor address.
    for (const char* ask : {"?1000.1\r\n", "?1000\r\n"}) {
        const Lines lines = f.talk(ask);
        const auto points = static_cast<std::size_t>(GetParam().points);
        // Has to stop the test on a mismatch, because the loop below indexes two lines for each
        // point.
        ASSERT_EQ(lines.size(), 2 * points) << ask;
        for (std::size_t n = 0; n < points; ++n) {
            EXPECT_TRUE(lines[2 * n].starts_with("PN" + std::to_string(n) + ".1=")) << lines[2 * n];
            EXPECT_TRUE(lines[2 * n + 1].starts_with("ZL" + std::to_string(n) + ".1=")) << lines[2 * n + 1];
        }
        // With 32 points, the line "ZL3.1=" does not match "ZL31" because of its dot, so only the
        // real last line does.
        const std::string last = GetParam().points == 32 ? "ZL31" : "ZL7";
        EXPECT_TRUE(lines.back().starts_with(last));
        // No earlier line may end the tool's backup.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_FALSE(lines[i].starts_with(last)) << lines[i];
    }
}

TEST_P(PerType, ParameterListingIsOneAtLinePerParameter)
{
    EngineFixture f(optionsFor(GetParam().type));
    f.echoOff();
    const Lines lines = f.talk("?90.1\r\n");
    // The parameters run from K1 to K99, so K number n is found at index n - 1.
    ASSERT_EQ(lines.size(), 99u);
    for (int n = 1; n <= 99; ++n) {
        const std::string& line = lines[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(line[0], '@');
        // The reader knows plain replies only: the leading @ is cut off and the CR put back before
        // it is called.
        const auto reply = tql::readParamReply(line.substr(1) + "\r");
        ASSERT_TRUE(reply) << line;
        EXPECT_EQ(reply->number, n);
        // Compared with the engine's own value, not a fixed table, so the check holds for each
        // control type.
        EXPECT_EQ(reply->value, f.engine.param(n));
    }
}

// The backup asks "?90.1", then "?1000.1" 2.4 s later, and gives up after
// 7.5 s (12.5 s for a TQ8Plus): both listings must be through the line by then.
TEST_P(PerType, BackupListingsFitTheToolsWindow)
{
    EngineFixture f(optionsFor(GetParam().type));
    f.echoOff();
    f.engine.receive("?90.1\r\n");
    // At 38400 baud and ten bits per byte the line carries 3840 bytes a second, so the 99 lines
    // have to fit into about 9200 bytes.
    std::string out = f.run(2400);
    EXPECT_EQ(splitLines(out).size(), 99u) << "parameter listing still running when the points are asked";
    f.engine.receive("?1000.1\r\n");
    // Counted from the first query, which is why the 2400 ms already spent are taken off below:
    // 5100 ms are left, or 10100 ms for a Plus.
    const int window = GetParam().type == kPlus ? 12500 : 7500;
    out += f.run(window - 2400);
    const Lines lines = splitLines(out);
    ASSERT_EQ(lines.size(), 99u + 2u * GetParam().points);
    EXPECT_TRUE(lines.back().starts_with(GetParam().points == 32 ? "ZL31" : "ZL7"));
}

// A restore sends both listings back line by line; a second motor must end up
// holding the same data.
TEST_P(PerType, ListingsRestoreIntoAnotherMotor)
{
    EngineFixture source(optionsFor(GetParam().type));
    source.echoOff();
    source.talk("W.1=6049,K20.1=77,K33.1=1234,K43.1=101\r\n");
    // The position and the speed sit at the limits of 32 bits, so a sign or digit lost in the
    // listing would show. Points 5 and 7 exist in the eight-point table too, so the same lines
    // work for each type.
    source.talk("V5.1=3,P5.1=-2147483648,S5.1=2147483647,A5.1=9,D5.1=300,M5.1=250,Q5.1=60\r\n");
    // A PN line alone changes V, P and S; the other four values of point 7 stay as they were and
    // must come across as well.
    source.talk("PN7.1=1,123456,42\r\n");
    const std::string params = source.talkRaw("?90.1\r\n");
    const std::string points = source.talkRaw("?1000.1\r\n");

    EngineFixture target(optionsFor(GetParam().type));
    // The source had its echo off when it was listed, so the restored K66 line keeps the target's
    // echo off too.
    target.echoOff();
    std::string restore;
    // The lines go back unchanged apart from CR LF: the motor takes @K, PN and ZL lines as writes.
    for (const auto& line : splitLines(params + points))
        restore += line + "\r\n";
    target.talk(restore);
    for (int n = 1; n <= 99; ++n)
        EXPECT_EQ(target.engine.param(n), source.engine.param(n)) << "K" << n;
    // Parameters and points are compared in the engines themselves, so a fault in the listing
    // format cannot hide on both sides.
    for (int n = 0; n < source.engine.pointCount(); ++n)
        EXPECT_EQ(target.engine.point(n), source.engine.point(n)) << "point " << n;

    // A point file holds the listing with CR LF and may be at most 4096 bytes.
    EXPECT_LE(points.size() + splitLines(points).size(), 4096u);
}

// TypeCase has no name of its own; the row is named after its control type.
INSTANTIATE_TEST_SUITE_P(Engine, PerType,
                         ::testing::Values(TypeCase{kPulse, "V2.10b", 8}, TypeCase{kIo, "V2.10b", 8},
                                           TypeCase{kDirect, "V2.10b", 32}, TypeCase{kUnlisted, "V2.10b", 32},
                                           TypeCase{kPlus, "3.02a", 32}),
                         [](const auto& c) { return std::string(controlTypeName(c.param.type)); });

// ---------------------------------------------------------------------------
// Write access.

struct AccessCase {
    const char* name;
    bool strict;
    const char* input;
    int expectedK20;
    // 0 is locked; the code in the UnlockCode row gives 2 and the one in SecondCode gives 1.
    int expectedLevel;
    // Counts refused parameter writes; a lenient motor counts none even while locked.
    std::uint64_t refused;
};

class Access : public ::testing::TestWithParam<AccessCase> {};

TEST_P(Access, LevelsAndStrictRefusal)
{
    EngineOptions o;
    o.strictAccess = GetParam().strict;
    EngineFixture f(o);
    f.talk(GetParam().input);
    EXPECT_EQ(f.engine.param(20), GetParam().expectedK20);
    EXPECT_EQ(f.engine.accessLevel(), GetParam().expectedLevel);
    EXPECT_EQ(f.engine.refusedWrites(), GetParam().refused);
}

// A wrong code does not just fail: it takes an open motor back to level 0, so the write after it
// is refused. In ZeroLocksAgain K20 keeps 5 from the write made while open, and only the later 9
// is refused. Restore lines with @ are held to the same rule as plain writes.
INSTANTIATE_TEST_SUITE_P(
    Engine, Access,
    ::testing::Values(AccessCase{"LenientAcceptsWhileLocked", false, "K20.1=5\r\n", 5, 0, 0},
                      AccessCase{"StrictRefusesWhileLocked", true, "K20.1=5\r\n", 100, 0, 1},
                      AccessCase{"StrictRefusesRestoreLines", true, "@K20.1=5\r\n", 100, 0, 1},
                      AccessCase{"UnlockCode", true, "W.1=6049,K20.1=5\r\n", 5, 2, 0},
                      AccessCase{"SecondCode", true, "W.1=358\r\nK20.1=6\r\n", 6, 1, 0},
                      AccessCase{"WrongCodeLocks", true, "W.1=6049\r\nW.1=1234\r\nK20.1=5\r\n", 100, 0, 1},
                      AccessCase{"ZeroLocksAgain", true, "W.1=6049\r\nK20.1=5\r\nW.1=0\r\nK20.1=9\r\n", 5, 0, 1},
                      AccessCase{"AddresslessForm", true, "W=6049\r\nK20=8\r\n", 8, 2, 0}),
    servotrim::testing::rowName);

TEST(EngineAccess, StrictStillTakesTestSpeedAndPointsWhileLocked)
{
    EngineOptions o;
    o.strictAccess = true;
    EngineFixture f(o);
    // The motor is locked first, then sent the writes that strict mode lets through: K6, a point
    // value and the save command.
    f.talk("W.1=0\r\nK6.1=40\r\nP3.1=777\r\n$.1\r\n");
    EXPECT_EQ(f.engine.param(6), 40);
    EXPECT_EQ(f.engine.point(3).position, 777);
    // Looks at the stored copy, not the working one, to show that the save itself was carried out
    // while locked.
    EXPECT_EQ(f.engine.stored().points[3].position, 777);
    EXPECT_EQ(f.engine.refusedWrites(), 0u);
}

// ---------------------------------------------------------------------------
// Store and restart.

struct RestartCase {
    const char* name;
    const char* before; // sent, then the restart command
    const char* restart;
    // Expected after the restart; 100 here and 6000 for point 2 are the factory values, so they
    // mean that the write was lost.
    int k20;
    int point2Position;
    int type;
};

class Restart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(Restart, ComesBackWithStoredValuesOnly)
{
    EngineFixture f;
    f.echoOff();
    // Without the save the motor would come back with its echo on, and the K20 answer below would
    // have an extra line in front.
    f.talk("K66.1=9,$.1\r\n"); // keep echo off across the restart
    f.talk(GetParam().before);
    f.talk(GetParam().restart);
    // talk() returns a few milliseconds after the command, well before the restart is over.
    EXPECT_TRUE(f.engine.restarting());
    f.run(1100);
    ASSERT_FALSE(f.engine.restarting());
    EXPECT_EQ(f.talk("K20\r\n"), Lines{"K20.1=" + std::to_string(GetParam().k20)});
    EXPECT_EQ(f.engine.point(2).position, GetParam().point2Position);
    EXPECT_EQ(f.engine.controlType(), GetParam().type);
    // Access is not stored: the row that unlocks the motor first also comes back locked.
    EXPECT_EQ(f.engine.accessLevel(), 0);
}

// The save copies the values of that moment: in WriteAfterSaveLost the 55 is stored, and the later
// 66 is gone after the restart. K91 follows the same path and takes effect only at the restart,
// where 7, like any value above 3, gives a Plus.
INSTANTIATE_TEST_SUITE_P(
    Engine, Restart,
    ::testing::Values(
        RestartCase{"UnsavedWriteLost", "K20.1=55\r\n", "|4.1\r\n", 100, 6000, kDirect},
        RestartCase{"SavedWriteKept", "K20.1=55\r\n$.1\r\n", "|4.1\r\n", 55, 6000, kDirect},
        RestartCase{"AddresslessRestart", "K20.1=56,$.1\r\n", "|4\r\n", 56, 6000, kDirect},
        RestartCase{"WriteAfterSaveLost", "K20.1=55\r\n$.1\r\nK20.1=66\r\n", "|4.1\r\n", 55, 6000, kDirect},
        RestartCase{"SavedPointKept", "P2.1=1234\r\n$.1\r\n", "|4.1\r\n", 100, 1234, kDirect},
        RestartCase{"UnsavedPointLost", "P2.1=1234\r\n", "|4.1\r\n", 100, 6000, kDirect},
        RestartCase{"TypeChangesOnlyAfterRestart", "W.1=6049\r\nK91.1=1\r\n$.1\r\n", "|4.1\r\n", 100, 6000, kIo},
        RestartCase{"UnsavedTypeChangeLost", "K91.1=0\r\n", "|4.1\r\n", 100, 6000, kDirect},
        RestartCase{"PlusFromAnyValueAboveThree", "K91.1=7,$.1\r\n", "|4.1\r\n", 100, 6000, kPlus}),
    servotrim::testing::rowName);

TEST(EngineRestart, SilentForAboutASecond)
{
    EngineFixture f; // echo on
    // The reset's own echo still goes out; what follows on the line is lost.
    EXPECT_EQ(f.talk("K20.1=1\r\n|4.1\r\nK20\r\n"), (Lines{"K20.1=1", "|4.1"}));
    EXPECT_EQ(f.talk("K20\r\n"), Lines{}); // not even an echo
    // Together with the short talks before it this reaches roughly 860 ms, still inside the
    // restart; the next 200 ms carry the motor past its end.
    EXPECT_EQ(f.run(850), "");
    f.run(200);
    EXPECT_FALSE(f.engine.restarting());
    EXPECT_EQ(f.talk("K20\r\n"), (Lines{"K20", "K20.1=100"}));
}

TEST(EngineRestart, StreamStoredOnComesBackOff)
{
    EngineFixture f;
    f.echoOff();
    // The limit of 3 ms ends the call while the stream is running, since waiting for an empty line
    // could go on as long as samples keep coming.
    f.talk("K90.1=1,$.1\r\n", 3);
    ASSERT_TRUE(f.engine.streaming());
    // The 1 really is in the stored copy, so the silence below comes from the restart and not from
    // a save that missed it.
    ASSERT_EQ(f.engine.stored().params[90], 1);
    f.engine.receive("|4.1\r\n");
    f.run(1100);
    EXPECT_FALSE(f.engine.streaming());
    // At the default period of 12.5 ms, 200 ms would bring 16 samples if the stream were still on.
    EXPECT_EQ(f.run(200), "");
}

// ---------------------------------------------------------------------------
// Point replies in any order.

TEST(EnginePoints, ShuffledRepliesCarryTheSameSevenLines)
{
    EngineOptions o;
    o.shufflePointReplies = true;
    EngineFixture f(o);
    f.echoOff();
    const Lines canonical = {"V2.1=0", "P2.1=6000", "S2.1=500", "A2.1=100", "D2.1=100", "M2.1=100", "Q2.1=30"};
    bool reordered = false;
    // Seven lines have 5040 orders, one of them the usual one. A single shuffle may hit it, so
    // several tries are made and one changed order is enough.
    for (int i = 0; i < 5; ++i) {
        Lines lines = f.talk("V2,P2,S2,A2,D2,M2,Q2\r\n");
        reordered = reordered || lines != canonical;
        // Sorting both sides compares the contents and leaves the order out.
        std::sort(lines.begin(), lines.end());
        Lines sorted = canonical;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(lines, sorted);
    }
    EXPECT_TRUE(reordered);
}

TEST(EnginePoints, IoMotorHasEightPoints)
{
    EngineOptions o;
    o.controlType = kIo;
    EngineFixture f(o);
    f.echoOff();
    EXPECT_EQ(f.talk("V7\r\n"), Lines{"V7.1=4"});
    // Point 8 is the first one past the table: asking for it, writing it and starting it are all
    // ignored without an answer.
    EXPECT_EQ(f.talk("V8\r\nP8.1=5\r\n^8.1\r\n"), Lines{});
    EXPECT_EQ(f.engine.motion().commandPosition(), 0);
}

// ---------------------------------------------------------------------------
// Sample stream.

struct StreamCase {
    const char* name;
    int baud;
    int k89;
    int runMs;
    // Bounds on the samples sent while the stream runs; they are equal where the line keeps up and
    // the count is exact.
    int minSent;
    int maxSent;
    bool drops;
};

class Stream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Stream, PeriodFromK89AndDropsWhenTheLineIsFull)
{
    EngineOptions o;
    o.baud = GetParam().baud;
    EngineFixture f(o);
    f.echoOff();
    f.engine.receive("W.1=6049,K89.1=" + std::to_string(GetParam().k89) + "\r\nK90.1=1\r\n");
    std::size_t worstBacklog = 0;
    std::string out;
    for (int t = 0; t < GetParam().runMs; ++t) {
        // Steps by single milliseconds so that the highest backlog is seen, not only the one at
        // the end.
        f.engine.advance(1);
        out += f.engine.takeOutput();
        worstBacklog = std::max(worstBacklog, f.engine.backlogBytes());
    }
    // Stopping first and then running on lets the queued samples drain; otherwise the last ones
    // would be counted as sent but missing from the output.
    f.engine.receive("K90.1=0\r\n");
    out += f.run(500);
    const auto sent = f.engine.samplesSent();
    EXPECT_GE(sent, static_cast<std::uint64_t>(GetParam().minSent));
    EXPECT_LE(sent, static_cast<std::uint64_t>(GetParam().maxSent));
    EXPECT_EQ(f.engine.samplesDropped() > 0, GetParam().drops);
    // Never queued without bound: at most the limit plus the sample that crossed it.
    EXPECT_LE(worstBacklog, MotorEngine::kStreamBacklogLimit + 40);
    // Every sample the motor counts as sent arrives whole.
    std::uint64_t lines = 0;
    for (const auto& line : splitLines(out)) {
        ASSERT_TRUE(tql::isSampleLine(line)) << line;
        ++lines;
        // Four commas make five fields: the 01 at the front and one value for each of the four
        // channels.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
    }
    EXPECT_EQ(lines, sent);
}

// K89=25 is 12.5 ms, so 1000 ms give 80 samples, and 50 gives 40. K89=1 asks for 2000 samples a
// second, far more than 3840 bytes can carry, and at 9600 baud even the default period is too
// fast, so both of these rows must drop some.
INSTANTIATE_TEST_SUITE_P(Engine, Stream,
                         ::testing::Values(
                             // K89 counts half milliseconds.
                             StreamCase{"DefaultEvery12AndAHalfMs", 38400, 25, 1000, 80, 80, false},
                             StreamCase{"K89Of50Is25Ms", 38400, 50, 1000, 40, 40, false},
                             StreamCase{"FastestAt38400Drops", 38400, 1, 1000, 50, 400, true},
                             StreamCase{"DefaultAt9600Drops", 9600, 25, 1000, 20, 79, true}),
                         servotrim::testing::rowName);

TEST(EngineStream, ChannelKindsPickTheQuantities)
{
    EngineFixture f;
    f.echoOff();
    // K85 to K88 choose what the four channels carry, in the order of the fields. The move to
    // point 1 gives the position channel a value other than 0.
    f.talk("W.1=6049,K85.1=2\r\nK86.1=10,K87.1=12\r\nK88.1=8,K89.1=40\r\n^1.1\r\n");
    // Sampling starts only after the move has ended, so the position field is exactly 2000.
    ASSERT_TRUE(f.runUntilStill(5000));
    // Kept to 1 ms because talk() output is thrown away here, and a sample cut in two would spoil
    // the first line below.
    f.talk("K90.1=1\r\n", 1);
    const Lines lines = splitLines(f.run(100));
    ASSERT_FALSE(lines.empty());
    const std::string& sample = lines.front();
    ASSERT_TRUE(sample.starts_with("01,2000,30,0,24")) << sample; // position, input, none, voltage
    // Gives samples already on their way time to leave before silence is checked.
    f.talk("K90.1=0\r\n", 30);
    EXPECT_EQ(f.run(200), "");
}

// ---------------------------------------------------------------------------
// Motion model through the command language.

struct MoveCase {
    const char* name;
    const char* commands;
    std::int64_t position;
    // The status word at the end: 0x008 is standstill, 0x020 is added after a push and 0x010 while
    // the motor is free.
    std::uint32_t status;
};

class Move : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Move, EndsAtStandstill)
{
    EngineFixture f;
    f.echoOff();
    // The 3 ms let the motor take the start command; a check made too early would see the
    // standstill from before the move.
    f.talk(GetParam().commands, 3);
    ASSERT_TRUE(f.runUntilStill(20000));
    f.run(5);
    EXPECT_EQ(f.engine.motion().currentPosition(), GetParam().position);
    // The motor reports the status word in decimal, so 0x028 is read as 40.
    const Lines lines = f.talk("?99.1,?96.1\r\n");
    EXPECT_EQ(lines,
              (Lines{"Ux.1=" + std::to_string(GetParam().status), "Px.1=" + std::to_string(GetParam().position)}));
}

// The rows that expect position 0 are starts that must do nothing: zero speed, an unknown mode, a
// free motor. Inc goes 1000 back from 0, while Ptp goes to 2000 whatever the start.
// SlowDecelStillArrives uses the weakest ramps to show that the target is still met exactly.
INSTANTIATE_TEST_SUITE_P(
    Engine, Move,
    ::testing::Values(MoveCase{"Ptp", "^1.1\r\n", 2000, 0x008},
                      MoveCase{"PtpFromPoint0",
                               "V0.1=0,P0.1=-750,S0.1=300,A0.1=100,D0.1=100,M0.1=100,Q0.1=30\r\n^.1\r\n", -750, 0x008},
                      MoveCase{"Inc", "^3.1\r\n", -1000, 0x008}, MoveCase{"PushEndsPushing", "^4.1\r\n", 8000, 0x028},
                      MoveCase{"SpeedZeroDoesNotMove", "^5.1\r\n", 0, 0x008},
                      MoveCase{"ModeFourDoesNotMove", "V1.1=4\r\n^1.1\r\n", 0, 0x008},
                      MoveCase{"SlowDecelStillArrives", "V1.1=0,P1.1=300,S1.1=10,A1.1=1,D1.1=1\r\n^1.1\r\n", 300,
                               0x008},
                      MoveCase{"FreeMotorIgnoresStart", ").1\r\n^1.1\r\n", 0, 0x018},
                      MoveCase{"ServoOnAgainMoves", ").1\r\n(1.1,(.1\r\n^1.1\r\n", 2000, 0x008}),
    servotrim::testing::rowName);

TEST(EngineMotion, StartIsNotInstantAndSpeedIsReported)
{
    EngineFixture f;
    f.echoOff();
    f.talk("^2.1\r\n", 3);
    EXPECT_EQ(f.engine.statusWord() & kStatusStandstill, 0u);
    // The ramp takes 50 ms and the 6000 pulses about 1.25 s, so after 300 ms the motor is cruising
    // at full speed.
    f.run(300);
    // Point 2: speed 500 x10 = 5000 pps, reported in the table's unit.
    EXPECT_EQ(f.talk("?97.1\r\n"), Lines{"Sx.1=500"});
    const Lines torque = f.talk("?98.1\r\n");
    ASSERT_EQ(torque.size(), 1u);
    EXPECT_NE(torque[0], "Ix.1=0");
}

TEST(EngineMotion, JogRunsWithSignedSpeedUntilStopped)
{
    EngineFixture f;
    f.echoOff();
    // The target lies far in the positive direction but the speed is negative, and the sign of the
    // speed wins: the motor runs backwards.
    f.talk("V0.1=0,P0.1=1000000000,S0.1=-100,A0.1=100,D0.1=100,M0.1=100,Q0.1=30\r\n^.1\r\n", 3);
    f.run(500);
    // 100 x10 = 1000 pps for 500 ms is nearly 500 pulses; the bound of 400 leaves room for the
    // ramp and the start.
    EXPECT_LT(f.engine.motion().currentPosition(), -400);
    EXPECT_EQ(f.engine.statusWord() & kStatusStandstill, 0u);
    f.talk("].1\r\n", 3);
    ASSERT_TRUE(f.runUntilStill(1000));
    const auto stoppedAt = f.engine.motion().currentPosition();
    // Standstill must last: a motor that resumed its old target would have moved by now.
    f.run(200);
    EXPECT_EQ(f.engine.motion().currentPosition(), stoppedAt);
}

TEST(EngineMotion, HomingEndsAtZeroNoSoonerThanTheSearchTime)
{
    EngineFixture f;
    f.echoOff();
    // Moves away from 0 first, so that ending at 0 is the work of the home run.
    f.talk("^1.1\r\n", 3);
    ASSERT_TRUE(f.runUntilStill(5000));
    f.talk("|.1\r\n", 3);
    f.run(400);
    // The tool ignores status for the first 500 ms of a home run: still busy here.
    EXPECT_EQ(f.engine.statusWord() & kStatusStandstill, 0u);
    ASSERT_TRUE(f.runUntilStill(10000));
    EXPECT_EQ(f.talk("?96.1\r\n"), Lines{"Px.1=0"});
}

TEST(EngineMotion, ZeroMakesThePresentPositionZero)
{
    EngineFixture f;
    f.echoOff();
    f.talk("^1.1\r\n", 3);
    ASSERT_TRUE(f.runUntilStill(5000));
    // Without the new zero the same step would start at 2000 and end at 1000.
    f.talk("|2.1\r\n^3.1\r\n", 3); // INC -1000 from the new zero
    ASSERT_TRUE(f.runUntilStill(5000));
    EXPECT_EQ(f.talk("?96.1\r\n"), Lines{"Px.1=-1000"});
}

// ---------------------------------------------------------------------------
// Line rate and faults.

TEST(EngineLine, BaudMismatchAnswersGarbage)
{
    EngineFixture f;
    // Only the terminal's rate changes; the motor keeps its default of 38400.
    f.engine.setLineBaud(9600);
    const std::string out = f.talkRaw("?85.1\r\nK91.1\r\n");
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(
        std::any_of(out.begin(), out.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }));
    // Garbage may break into lines at random, but none of them may pass for an identity or a
    // parameter reply.
    for (const auto& line : splitLines(out)) {
        EXPECT_FALSE(tql::isIdentityLine(line + "\r")) << line;
        EXPECT_FALSE(tql::readParamReply(line + "\r")) << line;
    }
    f.engine.setLineBaud(38400);
    // Once the rates match again, the echo and the answer come back whole, so nothing from the
    // garbled exchange is left in the motor's input or its settings.
    EXPECT_EQ(f.talk("K91.1\r\n"), (Lines{"K91.1", "K91.1=2"}));
}

TEST(EngineLine, RepliesArePacedAtTenBitsPerByte)
{
    EngineOptions o;
    o.baud = 9600; // 960 bytes per second
    EngineFixture f(o);
    f.echoOff();
    f.engine.receive("?1000.1\r\n");
    const std::string first = f.run(100);
    // 960 bytes a second allow 96 bytes in 100 ms; the lower bound leaves room for the delay
    // before the answer starts.
    EXPECT_GE(first.size(), 90u);
    EXPECT_LE(first.size(), 100u);
}

TEST(EngineLine, OverlongInputLineIsDropped)
{
    EngineFixture f;
    f.echoOff();
    // The overlong line is dropped up to its end, so the query after it is read as a line of its
    // own.
    EXPECT_EQ(f.talk(std::string(300, 'K') + "\r\nK91.1\r\n"), Lines{"K91.1=2"});
}

struct FaultCase {
    const char* name;
    Faults faults;
    const char* input;
    Lines expected;
};

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, ShapesTheAnswer)
{
    EngineFixture f;
    f.echoOff();
    // Set only after the echo is off, so the fault does not touch that first exchange.
    f.engine.faults() = GetParam().faults;
    Lines lines = f.talk(GetParam().input);
    // Noise arrives as a line of its own before the answer. Only its length is checked; it is then
    // removed, and the rest must match like any other row.
    if (GetParam().faults.noiseBytes > 0) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().size(), static_cast<std::size_t>(GetParam().faults.noiseBytes));
        lines.erase(lines.begin());
    }
    EXPECT_EQ(lines, GetParam().expected);
}

// Lets a row change one field and leave the others at their defaults. A lambda without captures
// converts to the plain function pointer taken here.
Faults makeFaults(void (*set)(Faults&))
{
    Faults f;
    set(f);
    return f;
}

// The status bits are added to the motor's own: 0x041 is 65, and standstill adds 8, which gives
// 73. An input state below 10 is padded to two digits, so 7 is sent as 07.
INSTANTIATE_TEST_SUITE_P(
    Engine, Fault,
    ::testing::Values(
        FaultCase{"Silent", makeFaults([](Faults& x) { x.silent = true; }), "?85.1\r\n", {}},
        FaultCase{"Noise", makeFaults([](Faults& x) { x.noiseBytes = 12; }), "K91.1\r\n", {"K91.1=2"}},
        FaultCase{"Overlong",
                  makeFaults([](Faults& x) { x.overlongLength = 20; }),
                  "K91.1\r\n",
                  {"OVERLONG-OVERLONG-OV", "K91.1=2"}},
        FaultCase{"StatusBits", makeFaults([](Faults& x) { x.statusBits = 0x041; }), "?99.1\r\n", {"Ux.1=73"}},
        FaultCase{"InputState", makeFaults([](Faults& x) { x.inputState = 31; }), "?70.1\r\n", {"IN.1=31"}},
        FaultCase{"SingleDigitInputState", makeFaults([](Faults& x) { x.inputState = 7; }), "?70.1\r\n", {"IN.1=07"}}),
    servotrim::testing::rowName);

TEST(EngineFaults, DelayedAnswerArrivesLate)
{
    EngineFixture f;
    f.echoOff();
    f.engine.faults().delayMs = 500;
    f.engine.receive("K91.1\r\n");
    // Nothing may come before the 500 ms are over; the next 100 ms cover the end of the delay and
    // the time on the line.
    EXPECT_EQ(f.run(450), "");
    EXPECT_EQ(splitLines(f.run(100)), Lines{"K91.1=2"});
}

// ---------------------------------------------------------------------------
// Trace masking.

struct MaskCase {
    const char* in;
    const char* out;
};

class Mask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Mask, HidesAccessCodes) { EXPECT_EQ(maskAccessCodes(GetParam().in), GetParam().out); }

// The stars are always four, even for a one-digit value, so the length does not show either. Only
// W entries are masked: the same digits written to K20 stay readable, and so do other commands on
// the same line.
INSTANTIATE_TEST_SUITE_P(Engine, Mask,
                         ::testing::Values(MaskCase{"W.1=6049", "W.1=****"},
                                           MaskCase{"W.1=6049,K90.1=0", "W.1=****,K90.1=0"},
                                           MaskCase{"K20.1=5,W=358", "K20.1=5,W=****"}, MaskCase{" W.1=0", " W.1=****"},
                                           MaskCase{"K20.1=6049", "K20.1=6049"}, MaskCase{"@K66.1=9", "@K66.1=9"},
                                           MaskCase{"", ""}),
                         [](const auto& tc) { return servotrim::testing::caseName(tc.param.in); });

TEST(EngineTrace, LinesInAndOutNeverCarryTheCode)
{
    EngineFixture f; // echo on: the code would come back in the echo
    // The flag is false for a line the motor receives and true for one it sends.
    std::vector<std::pair<bool, std::string>> trace;
    // The text is copied into the trace, because a view is good only as long as the buffer behind
    // it.
    f.engine.onLine = [&](bool out, std::string_view line) { trace.emplace_back(out, std::string(line)); };
    f.talk("W.1=6049,K91.1\r\n");
    // The echo is traced as an output line of its own ahead of the answer, and its code has to be
    // masked just as on the way in.
    const std::vector<std::pair<bool, std::string>> expected = {
        {false, "W.1=****,K91.1"}, {true, "W.1=****,K91.1"}, {true, "K91.1=2"}};
    EXPECT_EQ(trace, expected);
}

} // namespace
} // namespace servotrim::sim::testing
