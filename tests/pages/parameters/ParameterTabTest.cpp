// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/ParameterTab.h"
#include "tests/support/PageFixture.h"

namespace servotrim::testing {
namespace {

// Fixture for the parameter tab's delayed opening of its list. Each test sets
// coordination.activePage, ticks the host by hand and judges the opening by the transcript, the
// list's controls and coordination.parameterView.
class Host : public PageFixture {
protected:
    void SetUp() override
    {
        openPort();
        connection.motorType = MotorType::Direct;
    }

    // The tick on which the list opened, 0 when it did not within limit.
    int ticksUntilOpened(int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            // The mark is taken anew before each tick, so traffic from earlier ticks cannot count.
            // Any event ends the loop, and the host has then been ticked exactly as often as the
            // returned number says.
            const auto mark = transcript.size();
            host.tick();
            if (!transcript.since(mark).empty())
                return i;
        }
        return 0;
    }

    ParameterTab host{ctx};
};

TEST_F(Host, EnteringTheTabOpensTheListOnTheFourthTickOnce)
{
    coordination.activePage = Tab::Parameter;
    // Three ticks stop one short of the opening, so an opening that comes too early fails here and
    // not at the fourth tick.
    ticks(host, 3);
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_FALSE(host.list().controls().shown);

    host.tick();
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{"flush", "flush"}));
    EXPECT_EQ(coordination.parameterView, ParameterView::List);
    EXPECT_TRUE(host.list().rebuildPending());
    EXPECT_TRUE(host.list().controls().shown);

    // Staying on the tab opens nothing more, even after the list was closed by Escape.
    host.list().onEscape();
    EXPECT_EQ(coordination.parameterView, ParameterView::Closed);
    EXPECT_FALSE(host.list().controls().shown);
    EXPECT_EQ(ticksUntilOpened(50), 0);
}

TEST_F(Host, EachNewEntryOpensItAgain)
{
    coordination.activePage = Tab::Parameter;
    ASSERT_EQ(ticksUntilOpened(10), 4);
    for (Tab other : {Tab::Information, Tab::Motion, Tab::Command}) {
        coordination.activePage = other;
        host.tick();
        host.beforeTabSwitch({Tab::Parameter, other}); // the main window's switch closes the list
        EXPECT_FALSE(host.list().controls().shown);
        coordination.activePage = Tab::Parameter;
        EXPECT_EQ(ticksUntilOpened(10), 4) << "back from tab " << tabIndex(other);
        EXPECT_EQ(coordination.parameterView, ParameterView::List);
    }
}

TEST_F(Host, AQuickChangeAwayAndBackRestartsTheCount)
{
    coordination.activePage = Tab::Parameter;
    ticks(host, 3);
    coordination.activePage = Tab::Command;
    // This tick lets the host see the other tab. Had the first three ticks still counted, the list
    // would open on tick 1 after the return, not on tick 4.
    host.tick();
    coordination.activePage = Tab::Parameter;
    EXPECT_EQ(ticksUntilOpened(10), 4);
}

TEST_F(Host, AChangeAwayAndBackBetweenTwoTicksStillOpensItAgain)
{
    coordination.activePage = Tab::Parameter;
    ASSERT_EQ(ticksUntilOpened(10), 4);
    // Away and back before the host ticks again: only the tab switch tells.
    host.beforeTabSwitch({Tab::Parameter, Tab::Command});
    coordination.activePage = Tab::Command;
    // With no tick in between, the host finds the same active page as before.
    coordination.activePage = Tab::Parameter;
    EXPECT_EQ(ticksUntilOpened(10), 4);
    EXPECT_TRUE(host.list().controls().shown);
}

TEST_F(Host, OtherTabsNeverOpenIt)
{
    for (Tab page : {Tab::Information, Tab::Motion, Tab::Command, Tab::Exiting}) {
        coordination.activePage = page;
        EXPECT_EQ(ticksUntilOpened(10), 0) << tabIndex(page);
    }
    // NotYetShown differs from Closed: the list was never opened, rather than opened and shut
    // again.
    EXPECT_EQ(coordination.parameterView, ParameterView::NotYetShown);
}

} // namespace
} // namespace servotrim::testing
