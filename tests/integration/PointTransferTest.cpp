// SPDX-License-Identifier: Apache-2.0
#include "app/AppContext.h"
#include "app/MainWindowLogic.h"
#include "link/PosixSerialDevice.h"
#include "link/ReceiverLoop.h"
#include "pages/connection/ConnectionPage.h"
#include "pages/motion/MotionPage.h"
#include "sim/SimServer.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualStation.h"
#include "tests/support/WindowOverPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace servotrim::testing {
namespace {

using namespace std::chrono_literals;

// The motion page on the real port, receiver thread and virtual motor,
// entered through the main window's tab change.
class Bench : public VirtualStation {
public:
    explicit Bench(int controlType) : VirtualStation(motorOfType(controlType), SERVOTRIM_DATA_DIR) {}

    // At the page's own 25 ms. A page read asks for its row again on every
    // tick; faster ticks ask more often than a motor at 38400 bits per second
    // can answer, the answers pile up and the read drags on for seconds.
    static bool tickUntil(const std::function<bool()>& done, int maxTicks, const std::function<void()>& tick)
    {
        return VirtualStation::tickUntil(done, maxTicks, tick, 25ms);
    }

    // Connects, then opens the " Motion Data " tab and waits for page 0.
    bool enterMotionTab()
    {
        if (!connect(connection, 25ms))
            return false;
        if (window.onTabChange(MotionPage::kPage) != MotionPage::kPage)
            return false;
        return readDone();
    }

    bool readDone()
    {
        points.tick(); // the read starts in this tick at the latest
        return tickUntil([&] { return points.readingPage() == 0; }, 1000, [&] { points.tick(); }) &&
               ui.messages.empty();
    }

    bool dumpDone()
    {
        return tickUntil([&] { return !points.dumpActive(); }, 1000, [&] { points.tick(); });
    }

    sim::PointData motorPoint(int n)
    {
        return motor.withEngine([n](sim::MotorEngine& e) { return e.point(n); });
    }

    // A row as the motor holds that point.
    static std::array<std::string, 6> texts(const sim::PointData& p)
    {
        return {std::to_string(p.position), std::to_string(p.speed),     std::to_string(p.accel),
                std::to_string(p.decel),    std::to_string(p.maxTorque), std::to_string(p.pushTorque)};
    }

    bool rowShows(int r, const sim::PointData& p) const
    {
        const PointRow& row = points.row(r);
        return row.values == texts(p) && row.mode == (p.speed == 0 ? MotionPage::kNoPoint : p.mode);
    }

    ConnectionPage connection{ctx, motorPort()};
    MotionPage points{ctx};
    WindowOverPages window{ctx, points};
};

struct MotorCase {
    const char* name;
    int controlType;
    int points;
    int rows; // shown on page 0
};

void PrintTo(const MotorCase& c, std::ostream* os) { *os << c.name; }

class PointTransfer : public ::testing::TestWithParam<MotorCase> {};

TEST_P(PointTransfer, EditSaveReadBackAndCarryThePointsToAFreshMotor)
{
    const auto& p = GetParam();
    TempDir dir;
    const std::string file = (dir.path() / "points.txt").string();
    std::array<sim::PointData, 32> saved{};

    {
        Bench bench(p.controlType);
        ASSERT_TRUE(bench.enterMotionTab()) << (bench.ui.messages.empty() ? "" : bench.ui.messages.front());
        for (int r = 0; r < p.rows; ++r)
            EXPECT_TRUE(bench.rowShows(r, bench.motorPoint(r))) << r;

        // Point 3 gets a new position and speed, point 5 a mode; SAVE to Motor.
        bench.points.onValueEdited(3, MotionPage::Position, "-4321");
        bench.points.onValueEdited(3, MotionPage::Speed, "250");
        bench.points.onModeChanged(5, 1);
        bench.points.onValueEdited(5, MotionPage::Speed, "40");
        bench.points.onSaveToMotor();
        EXPECT_EQ(bench.points.hasChanges(), 0);
        std::this_thread::sleep_for(200ms);
        const auto stored = bench.motor.withEngine([](sim::MotorEngine& e) { return e.stored().points; });
        EXPECT_EQ(stored[3].position, -4321);
        EXPECT_EQ(stored[3].speed, 250);
        EXPECT_EQ(stored[5].mode, 1);

        // Read back: the page shows what the motor now holds.
        bench.points.onPageButton(0);
        ASSERT_TRUE(bench.readDone());
        EXPECT_EQ(bench.points.row(3).values[0], "-4321");
        EXPECT_EQ(bench.points.row(5).mode, 1);
        for (int r = 0; r < p.rows; ++r)
            EXPECT_TRUE(bench.rowShows(r, bench.motorPoint(r))) << r;

        bench.ui.saveAnswers.push_back(file);
        bench.points.onSaveToFile();
        bench.ui.answerNext();
        ASSERT_TRUE(bench.dumpDone());
        EXPECT_EQ(bench.points.controls().message, "Run Stop");
        const std::string text = readFile(file);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * p.points);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2 * p.points);
        EXPECT_EQ(text.rfind("PN0.1=", 0), 0u);
        EXPECT_TRUE(bench.ui.messages.empty());
        saved = bench.motor.withEngine([](sim::MotorEngine& e) { return e.stored().points; });
    }
    {
        // A fresh motor takes the file and shows the same points.
        Bench fresh(p.controlType);
        ASSERT_TRUE(fresh.enterMotionTab());
        EXPECT_FALSE(fresh.rowShows(3, saved[3]));
        fresh.ui.openAnswers.push_back(file);
        fresh.points.onOpenFromFile();
        fresh.ui.answerNext();
        ASSERT_TRUE(fresh.dumpDone()); // the motor's listing read back before the save
        ASSERT_TRUE(fresh.readDone());
        for (int r = 0; r < p.rows; ++r)
            EXPECT_TRUE(fresh.rowShows(r, saved[static_cast<std::size_t>(r)])) << r;
        const auto stored = fresh.motor.withEngine([](sim::MotorEngine& e) { return e.stored().points; });
        for (int n = 0; n < p.points; ++n)
            EXPECT_EQ(stored[static_cast<std::size_t>(n)], saved[static_cast<std::size_t>(n)]) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, PointTransfer,
                         ::testing::Values(MotorCase{"Direct", 2, 32, 9}, MotorCase{"Io", 1, 8, 8}), rowName);

TEST(PointRunOnTheMotor, RunsARowUntilTheMotorStandsAtItsTarget)
{
    Bench bench(2);
    ASSERT_TRUE(bench.enterMotionTab());
    auto& page = bench.points;
    page.onModeChanged(2, 0); // PTP
    page.onValueEdited(2, MotionPage::Position, "3000");
    page.onValueEdited(2, MotionPage::Speed, "2000");
    page.onRunButton(2);
    ASSERT_TRUE(bench.ui.messages.empty()) << bench.ui.messages.front();
    EXPECT_EQ(bench.state.coordination.runRow, 2);
    const auto tick = [&] { page.tick(); };
    ASSERT_TRUE(bench.tickUntil([&] { return bench.state.coordination.runRow == 0; }, 1000, tick));
    EXPECT_EQ(page.controls().message, "Run Stop");
    // The monitor keeps polling: it settles on the target at standstill.
    const auto& c = page.controls();
    ASSERT_TRUE(bench.tickUntil([&] { return c.positionText == "3000" && c.statusText == "Stop"; }, 200, tick));
    EXPECT_EQ(c.busyLamp, MotionPage::kLampGrey);
    EXPECT_TRUE(c.servoShownOn);
    EXPECT_EQ(bench.motorPoint(2).position, 3000);
}

} // namespace
} // namespace servotrim::testing
