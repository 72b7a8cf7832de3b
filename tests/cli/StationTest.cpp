// SPDX-License-Identifier: Apache-2.0
#include "cli/Station.h"
#include "app/DataHome.h"
#include "link/Tql.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>

namespace servotrim::cli {
namespace {

using testing::VirtualLine;

// The command line's station on the virtual motor, in virtual time: the
// receiver takes in what the line carried after every wait.
class StationOnVirtualLine : public ::testing::Test {
protected:
    std::unique_ptr<Station> make(int timeoutMs)
    {
        StationOptions o;
        o.port = "virtual";
        o.dataDir = data.path().string();
        o.device = &line;
        o.clock = &line;
        o.timeoutMs = timeoutMs;
        o.quiet = true;
        auto station = std::make_unique<Station>(o, err);
        line.afterSleep = [this, s = station.get()] {
            for (int pass = 0; pass < 50 && s->context().port.receivePass(); ++pass) {
                if (line.waiting() == 0 && pass > 1)
                    break;
            }
        };
        return station;
    }

    std::size_t sent(const std::string& text) const
    {
        return static_cast<std::size_t>(std::count(line.written.begin(), line.written.end(), text));
    }

    VirtualLine line;
    std::ostringstream err;
    // The shipped data in a folder of the test's own: the station keeps files there.
    testing::TempDir data;
    const bool seeded_ = seedMissingFiles(SERVOTRIM_DATA_DIR, data.path()).empty();
};

// --timeout bounds the wait for an answer beyond the protocol's own waits:
// a healthy motor is found whatever it is.
TEST_F(StationOnVirtualLine, AHealthyMotorIsFoundWithTheShortestTimeout)
{
    auto station = make(100);
    ASSERT_EQ(station->prepare(), kOk);
    EXPECT_EQ(station->connect(), kOk) << err.str();
}

// Stopped (Ctrl-C, SIGTERM, or a time-out) at any step, the station undoes
// what it changed: write access locked, K66 as the operator had it, nothing
// saved.
enum class Step { BeforeUnlock, AfterUnlock, AfterEchoOff, DuringBackup };

struct StopCase {
    const char* name;
    Step step;
    std::string trigger; // the write after which the stop comes
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopAtEveryStep : public StationOnVirtualLine, public ::testing::WithParamInterface<StopCase> {
protected:
    void TearDown() override { stopSignal().store(0); }
};

TEST_P(StopAtEveryStep, LeavesTheMotorLockedWithItsOwnK66)
{
    const auto stored = line.engine.stored();
    const int k66 = line.engine.param(66);
    ASSERT_EQ(k66 & 8, 0); // echo on: the tool turns it off while it works
    auto station = make(10000);
    ASSERT_EQ(station->prepare(), kOk);
    const auto receive = line.afterSleep;
    line.afterSleep = [&] {
        receive();
        if (std::find(line.written.begin(), line.written.end(), GetParam().trigger) != line.written.end())
            stopSignal().store(SIGINT);
    };
    int code = station->connect();
    if (GetParam().step == Step::DuringBackup) {
        ASSERT_EQ(code, kOk);
        code = station->backup((std::filesystem::temp_directory_path() / "never.txt").string());
    }
    EXPECT_EQ(code, 128 + SIGINT);
    station->finish(false);
    line.sleepMs(100);
    EXPECT_EQ(line.engine.accessLevel(), 0) << ::testing::PrintToString(line.written);
    EXPECT_EQ(line.engine.param(66), k66);
    EXPECT_EQ(line.engine.stored(), stored);
    EXPECT_EQ(std::count(line.written.begin(), line.written.end(), "$.1\r\n"), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, StopAtEveryStep,
                         ::testing::Values(StopCase{"BeforeUnlock", Step::BeforeUnlock, "?85.1\r\n"},
                                           StopCase{"AfterUnlock", Step::AfterUnlock, "W.1=6049\r\n"},
                                           StopCase{"AfterEchoOff", Step::AfterEchoOff, "K66.1=9\r\n"},
                                           StopCase{"DuringBackup", Step::DuringBackup, "?90.1\r\n"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Killed outright (SIGKILL, the computer's power cut) after the echo-off bit
// went out, the station never ran its exit: the motor keeps the tool's bit.
// The next run must not take that bit for the operator's, or its exit would
// leave it, and the next save would make it permanent.
TEST_F(StationOnVirtualLine, TheNextRunPutsBackTheK66AKilledRunLeft)
{
    const int k66 = line.engine.param(66);
    ASSERT_EQ(k66 & 8, 0);
    {
        auto killed = make(10000);
        ASSERT_EQ(killed->prepare(), kOk);
        ASSERT_EQ(killed->connect(), kOk) << err.str();
        ASSERT_EQ(line.engine.param(66), k66 | 8);
    } // no finish(): nothing more goes out
    ASSERT_EQ(line.engine.param(66), k66 | 8);

    auto next = make(10000);
    ASSERT_EQ(next->prepare(), kOk);
    ASSERT_EQ(next->connect(), kOk) << err.str();
    next->finish(false);
    line.sleepMs(100);
    EXPECT_EQ(line.engine.param(66), k66);

    // And a motor whose operator set the bit keeps it.
    line.engine.receive("W.1=6049\r\nK66.1=" + std::to_string(k66 | 8) + "\r\n");
    line.engine.advance(100);
    (void)line.engine.takeOutput();
    ASSERT_EQ(line.engine.param(66), k66 | 8);
    auto third = make(10000);
    ASSERT_EQ(third->prepare(), kOk);
    ASSERT_EQ(third->connect(), kOk) << err.str();
    third->finish(false);
    line.sleepMs(100);
    EXPECT_EQ(line.engine.param(66), k66 | 8);
}

// A value that never comes is asked for a few times, and all the asking
// together stays within --timeout.
TEST_F(StationOnVirtualLine, AParameterThatNeverComesGivesUpWithinTheTimeout)
{
    for (const int timeout : {3000, 6000}) {
        auto station = make(timeout);
        ASSERT_EQ(station->prepare(), kOk);
        ASSERT_EQ(station->connect(), kOk) << err.str();
        line.engine.faults().silent = true;
        const auto asked = sent(tql::queryParamAddressed(3));
        const auto from = line.nowMs();
        std::vector<int> values;
        EXPECT_NE(station->getParameters({3}, values), kOk);
        const auto waited = line.nowMs() - from;
        EXPECT_LE(waited, timeout + 100) << timeout;
        EXPECT_GE(waited, timeout - 200) << timeout;
        EXPECT_GT(sent(tql::queryParamAddressed(3)) - asked, 1U) << "asked again";
        line.engine.faults().silent = false;
    }
}

} // namespace
} // namespace servotrim::cli
