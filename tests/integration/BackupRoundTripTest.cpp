// SPDX-License-Identifier: Apache-2.0
#include "app/AppContext.h"
#include "link/PosixSerialDevice.h"
#include "link/ReceiverLoop.h"
#include "pages/connection/ConnectionPage.h"
#include "sim/SimServer.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualStation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

// Faster than the window's 25 ms so the test stays short; the motor still
// answers at 38400 bits per second, and nothing here asks again per tick.
constexpr auto kTick = 10ms;

// The connection page on the real port, receiver thread and virtual motor.
class Station : public VirtualStation {
public:
    explicit Station(int controlType) : VirtualStation(motorOfType(controlType)) {}
    explicit Station(const sim::SimOptions& options) : VirtualStation(options) {}

    bool connect() { return VirtualStation::connect(page, kTick); }

    bool tickUntil(const std::function<bool()>& done, int maxTicks)
    {
        return VirtualStation::tickUntil(
            done, maxTicks, [this] { page.tick(); }, kTick);
    }

    bool backup(const std::string& path)
    {
        ui.saveAnswers.push_back(path);
        page.onBackup();
        ui.answerNext();
        return state.coordination.backupRunning && tickUntil([&] { return !state.coordination.backupRunning; }, 600) &&
               page.controls().status.empty();
    }

    bool restore(const std::string& path)
    {
        ui.openAnswers.push_back(path);
        page.onRestore();
        ui.answerNext();
        if (!state.coordination.restoreRunning || !tickUntil([&] { return !state.coordination.restoreRunning; }, 600))
            return false;
        // Then the check reads the motor's listing back and compares it with the file.
        if (!tickUntil([&] { return !page.backupRestore().checkingRestore(); }, 600) || !ui.messages.empty())
            return false;
        std::this_thread::sleep_for(300ms);
        return page.controls().status.empty();
    }

    ConnectionPage page{ctx, motorPort()};
};

struct RoundTripCase {
    const char* name;
    int controlType;
    const char* lastLine;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class BackupRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(BackupRoundTrip, RestoreBringsBackExactlyWhatWasSaved)
{
    TempDir dir;
    const std::string first = (dir.path() / "first.txt").string();
    const std::string second = (dir.path() / "second.txt").string();
    const std::string third = (dir.path() / "third.txt").string();

    {
        Station station(GetParam().controlType);
        ASSERT_TRUE(station.connect());
        ASSERT_TRUE(station.backup(first)) << station.page.controls().status;
        const std::string saved = readFile(first);
        ASSERT_NE(saved.find(GetParam().lastLine), std::string::npos);
        EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
        EXPECT_EQ(saved.rfind("@K", 0), 0u);

        // The operator changes a parameter and a point, then restores the file.
        station.port.sendText("K6.1=77\r\nV1.1=4321,P1.1=-9999,S1.1=5,A1.1=6,D1.1=7,M1.1=1,Q1.1=0\r\n");
        std::this_thread::sleep_for(200ms);
        ASSERT_EQ(station.motor.withEngine([](sim::MotorEngine& e) { return e.param(6); }), 77);
        ASSERT_TRUE(station.restore(first));
        ASSERT_TRUE(station.backup(second));
        EXPECT_EQ(readFile(second), saved);
    }
    {
        // A fresh motor of the same type takes the file and lists the same data.
        Station fresh(GetParam().controlType);
        ASSERT_TRUE(fresh.connect());
        ASSERT_TRUE(fresh.restore(first));
        ASSERT_TRUE(fresh.backup(third));
        EXPECT_EQ(readFile(third), readFile(first));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, BackupRoundTrip,
                         ::testing::Values(RoundTripCase{"Direct", 2, "\nZL31"}, RoundTripCase{"Io", 1, "\nZL7"}),
                         rowName);

// ---------------------------------------------------------------------------
// On a damaged line the real receiver, its naps and the pages read only right
// data or fail clearly: the motor is found as what it is or not at all, and a
// backup is the clean line's listing or none.

struct DamagedLineCase {
    const char* name;
    std::uint32_t seed;
};

void PrintTo(const DamagedLineCase& c, std::ostream* os) { *os << c.name; }

class DamagedLine : public ::testing::TestWithParam<DamagedLineCase> {};

TEST_P(DamagedLine, FindsTheMotorAndBacksUpRightOrFailsClearly)
{
    TempDir dir;
    const std::string clean = (dir.path() / "clean.txt").string();
    const std::string damaged = (dir.path() / "damaged.txt").string();
    sim::SimOptions options = VirtualStation::motorOfType(2);
    options.engine.seed = GetParam().seed; // where the damage falls
    Station station(options);
    ASSERT_TRUE(station.connect());
    ASSERT_TRUE(station.backup(clean)) << station.page.controls().status;

    // Flips, drops and doubles in both directions, each one byte in ten
    // thousand: some seeds back up right, some give up with the page's own
    // time-out.
    station.motor.withEngine([](sim::MotorEngine& e) {
        sim::ByteFaults faults;
        faults.flipRate = faults.dropRate = faults.dupRate = 0.0001;
        e.faults().toMotor = faults;
        e.faults().fromMotor = faults;
    });
    // Found again as the window tool finds it: the opening on the page's ticks.
    auto& page = station.page;
    page.beginOpening();
    station.tickUntil(
        [&] {
            return page.detectState() == ConnectionPage::DetectState::Connected ||
                   (!page.opening() && page.detectState() == ConnectionPage::DetectState::Idle &&
                    station.state.connection.noMotorFound);
        },
        1000);
    if (page.detectState() != ConnectionPage::DetectState::Connected) {
        EXPECT_EQ(page.controls().status, ConnectionPage::kNoMotor);
        return;
    }
    EXPECT_EQ(station.state.connection.motorType, MotorType::Direct);
    EXPECT_EQ(page.controls().serialText, "10002345");

    if (station.backup(damaged)) {
        EXPECT_EQ(readFile(damaged), readFile(clean));
    } else {
        EXPECT_FALSE(page.controls().status.empty());
        EXPECT_FALSE(std::filesystem::exists(damaged)) << readFile(damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedLine,
                         ::testing::Values(DamagedLineCase{"Seed1", 1}, DamagedLineCase{"Seed2", 2},
                                           DamagedLineCase{"Seed3", 3}),
                         rowName);

} // namespace
} // namespace servotrim::testing
