// SPDX-License-Identifier: Apache-2.0
#include "sim/MotionModel.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace servotrim::sim::testing {
namespace {

struct Profile {
    std::int64_t peak = 0;
    int accelMs = 0;
    int decelMs = 0;
    // Counts every step, including those at constant speed, which neither accelMs nor decelMs
    // counts.
    int totalMs = 0;
    std::int64_t end = 0;
};

Profile runToEnd(MotionModel& m)
{
    Profile p;
    // Starts at 0 even when the motor is already moving. After a stop() from full speed the first
    // step is therefore counted as acceleration, and decelMs comes out one short, within the
    // tolerance of 3.
    std::int64_t last = 0;
    // The limit of one minute of motor time ends the loop if a move never finishes, so the test
    // fails instead of hanging.
    while (m.busy() && p.totalMs < 60000) {
        m.step1ms();
        ++p.totalMs;
        // The magnitude is used, so a backwards move gives the same ramps as a forward one.
        const std::int64_t v = std::llabs(m.commandSpeedPps());
        p.peak = std::max(p.peak, v);
        if (v > last) {
            ++p.accelMs;
        } else if (v < last) {
            ++p.decelMs;
        }
        last = v;
    }
    p.end = m.commandPosition();
    return p;
}

struct ProfileCase {
    const char* name;
    // Selects the speed unit: 1 multiplies the point's speed by 10, 0 by 100. The position is not
    // scaled.
    int k2;
    PointData point;
    std::int64_t peak;
    int accelMs;
    int decelMs;
};

class Trapezoid : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(Trapezoid, RampsCruisesAndLandsOnTarget)
{
    MotionModel m;
    m.setUnits(1, GetParam().k2);
    ASSERT_TRUE(m.start(GetParam().point));
    const Profile p = runToEnd(m);
    EXPECT_EQ(p.end, GetParam().point.position);
    EXPECT_NEAR(static_cast<double>(p.peak), static_cast<double>(GetParam().peak),
                static_cast<double>(GetParam().peak) * 0.02);
    EXPECT_NEAR(p.accelMs, GetParam().accelMs, 3);
    EXPECT_NEAR(p.decelMs, GetParam().decelMs, 3);
    EXPECT_NE(m.status() & kStatusStandstill, 0u);
}

// In the triangle, 50 pulses of each ramp at 100000 pps/s give a peak of sqrt(2 * 100000 * 50) =
// 3162 pps after about 32 ms.
INSTANTIATE_TEST_SUITE_P(Motion, Trapezoid,
                         ::testing::Values(
                             // 500 x10 = 5000 pps at 100 kpps/s: 50 ms up, 50 ms down.
                             ProfileCase{"Cruise", 1, {0, 20000, 500, 100, 100, 100, 30}, 5000, 50, 50},
                             // Deceleration at 50 % of the acceleration takes twice as long.
                             ProfileCase{"HalfDecel", 1, {0, 20000, 500, 100, 50, 100, 30}, 5000, 50, 100},
                             // Too short to reach full speed: a triangle peaking near sqrt(a * d).
                             ProfileCase{"Triangle", 1, {0, 100, 500, 100, 100, 100, 30}, 3162, 32, 32},
                             // K2 = 0 multiplies by 100.
                             ProfileCase{"HundredfoldUnit", 0, {0, 20000, 50, 100, 100, 100, 30}, 5000, 50, 50},
                             ProfileCase{"Backwards", 1, {0, -20000, 500, 100, 100, 100, 30}, 5000, 50, 50}),
                         servotrim::testing::rowName);

TEST(Motion, StopDeceleratesAndHolds)
{
    MotionModel m;
    // The target is far enough away that after 200 ms the motor is cruising at 5000 pps, so the
    // stop needs the full 50 ms ramp.
    ASSERT_TRUE(m.start({0, 1000000, 500, 100, 100, 100, 30}));
    for (int i = 0; i < 200; ++i)
        m.step1ms();
    m.stop();
    const Profile p = runToEnd(m);
    EXPECT_NEAR(p.decelMs, 50, 3);
    EXPECT_LT(p.end, 1000000);
    EXPECT_EQ(m.status(), kStatusStandstill);
}

TEST(Motion, NewTargetBehindBrakesThenReverses)
{
    MotionModel m;
    ASSERT_TRUE(m.start({0, 100000, 500, 100, 100, 100, 30}));
    for (int i = 0; i < 300; ++i)
        m.step1ms();
    // After 300 ms the motor is near 1375 and still running forward at 5000 pps. It needs about
    // 125 more pulses to brake before it can turn back to -500.
    ASSERT_TRUE(m.start({0, -500, 500, 100, 100, 100, 30}));
    EXPECT_EQ(runToEnd(m).end, -500);
}

} // namespace
} // namespace servotrim::sim::testing
