// SPDX-License-Identifier: Apache-2.0
#include "gui/PageHeartbeat.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace servotrim::testing {
namespace {

// Three pages on one heartbeat; each records its ticks and says whether it
// has work left.
class Heartbeat : public ::testing::Test {
protected:
    Heartbeat()
    {
        for (int i = 0; i < 3; ++i) {
            owners[i] = std::make_unique<QObject>();
            heartbeat.add(
                owners[i].get(), [this, i] { order += std::to_string(i); }, [this, i] { return work[i] > 0; });
        }
    }

    PageHeartbeat heartbeat;
    std::unique_ptr<QObject> owners[3];
    int work[3] = {0, 0, 0};
    std::string order;
};

TEST_F(Heartbeat, TicksInOrderAndSleepsOnceNoPageHasWork)
{
    heartbeat.wake();
    ASSERT_TRUE(heartbeat.isActive());
    work[1] = 1;
    heartbeat.beat();
    EXPECT_EQ(order, "012");
    EXPECT_TRUE(heartbeat.isActive()) << "page 1 still has work";
    work[1] = 0;
    heartbeat.beat();
    EXPECT_EQ(order, "012012");
    EXPECT_FALSE(heartbeat.isActive());
    heartbeat.wake();
    EXPECT_TRUE(heartbeat.isActive());
}

TEST_F(Heartbeat, SkipsAPageWhoseViewIsGone)
{
    owners[1].reset();
    heartbeat.beat();
    EXPECT_EQ(order, "02");
}

TEST_F(Heartbeat, ABeatNestedInATickDoesNotLeaveItAsleep)
{
    // Page 0's tick runs a nested event loop in which the next beat comes and,
    // seeing no work yet, stops the timer; page 0 then finds work.
    bool nested = false;
    heartbeat.add(
        owners[0].get(),
        [&] {
            if (nested)
                return;
            nested = true;
            heartbeat.beat();
            work[0] = 1;
        },
        [] { return false; });
    heartbeat.wake();
    heartbeat.beat();
    EXPECT_TRUE(heartbeat.isActive());
}

} // namespace
} // namespace servotrim::testing
