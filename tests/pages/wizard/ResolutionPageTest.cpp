// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/ResolutionPage.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

namespace servotrim::testing {
namespace {

// The resolution page opened by the wizard in step 3 on the connection tab.
class Resolution : public PageFixture {
protected:
    // The order counts: start() begins a run, goTo() picks the step and markShown() gives it the
    // status Shown, without which the page neither asks nor reads (see ResolutionIdle). Tests that
    // need a new run repeat the three calls in this order.
    void SetUp() override
    {
        openPort();
        settings.language = 0;
        coordination.wizard.start(); // the first run
        coordination.wizard.goTo(WizardStep::Resolution);
        coordination.wizard.markShown();
    }

    // Built before SetUp() runs, so the page has to pick up the port, the language and the
    // wizard's state through ctx when it is used, not when it is constructed.
    ResolutionPage page{ctx};
};

TEST_F(Resolution, ListsTheTenResolutions)
{
    // The page is not opened here: the list has to be filled by construction alone. An entry's
    // index is the K1 value it stands for, so K1=4 means items[4], 2000 Pulse.
    const auto& items = page.controls().items;
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front(), "       300 Pulse");
    EXPECT_EQ(items[4], "       2000 Pulse");
    EXPECT_EQ(items.back(), "       12000 Pulse");
}

TEST_F(Resolution, ReadsK1OnceAndNextWritesSavesAndRestarts)
{
    page.onOpened();
    EXPECT_EQ(ticksUntilWrite(page, "K1.1\r\n", 1), 1);
    reply("K1.1=4\r");
    // One tick is enough to take the reply; the others show that the query is not repeated.
    ticks(page, 5);
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"K1.1\r\n"});
    EXPECT_EQ(page.controls().selected, 4);
    EXPECT_EQ(page.controls().items[4], "       2000 Pulse");

    transcript.clear();
    reply("K1.1=9\r"); // a stale line, emptied by NEXT
    page.onNext();
    // The order matters: the save has to come before the restart, because a motor comes back with
    // stored values only. The flush comes after the long wait, so it also removes whatever arrived
    // meanwhile, including the stale line above.
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{"K1=4\r\n", "wait 20", "$.1\r\n", "wait 50", "|4.1\r\n",
                                                             "wait 1500", "flush"}));
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Done);
    // NEXT marks the step Done but does not move the wizard on by itself.
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Resolution);
    EXPECT_FALSE(page.isOpen());

    // NEXT cleared the query flag: the next opening reads the motor again.
    coordination.wizard.markShown();
    page.onOpened();
    // Before any new reply the list still shows the earlier choice; opening does not reset it to
    // 0.
    EXPECT_EQ(page.controls().selected, 4);
    EXPECT_EQ(ticksUntilWrite(page, "K1.1\r\n", 1), 1);
}

TEST_F(Resolution, AChosenEntryIsWhatNextWrites)
{
    page.onOpened();
    page.onSelected(8);
    // The valid indexes are 0 to 9, so 10 is the first one past the end and -1 stands for no
    // entry. Both leave the 8 in place.
    page.onSelected(10); // not in the list
    page.onSelected(-1);
    EXPECT_EQ(page.resolutionIndex(), 8);
    page.onNext();
    // No tick ran, so no K1.1 query comes before the write.
    EXPECT_EQ(transcript.writes().front(), "K1=8\r\n");
}

struct ReplyCase {
    const char* line;
    // The index expected after the line; 2 is the preselected entry, so it means the line was
    // ignored.
    int selected;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.line; }

// Resolution already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class ResolutionReply : public Resolution, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ResolutionReply, OnlyAOneDigitK1ReplySelects)
{
    page.onOpened();
    // A preselection other than 0 tells an ignored reply apart from one read as 0.
    page.onSelected(2);
    page.tick();
    reply(GetParam().line);
    page.tick();
    EXPECT_EQ(page.controls().selected, GetParam().selected);
    EXPECT_EQ(page.resolutionIndex(), GetParam().selected);
}

// The ignored lines are near misses: two digits, K10 instead of K1, an empty value, the bare echo
// of the query, and a line of another kind.
INSTANTIATE_TEST_SUITE_P(Table, ResolutionReply,
                         ::testing::Values(ReplyCase{"K1.1=0\r", 0}, ReplyCase{"K1.1=9\r", 9},
                                           ReplyCase{"K1.1=12\r", 2}, ReplyCase{"K10.1=5\r", 2},
                                           ReplyCase{"K1.1=\r", 2}, ReplyCase{"K1.1\r", 2},
                                           ReplyCase{"01,1,2,3,4\r", 2}),
                         [](const auto& tc) { return caseName(tc.param.line); });

TEST_F(Resolution, TakesOneLinePerTick)
{
    page.onOpened();
    // Both lines wait in the ring at once. The first tick uses up the K2 line without effect; a
    // page that drained the ring would already show 6 there.
    reply("K2.1=1\rK1.1=6\r");
    page.tick();
    EXPECT_EQ(page.controls().selected, 0);
    page.tick();
    EXPECT_EQ(page.controls().selected, 6);
}

struct IdleCase {
    const char* name;
    WizardStep wizardStep;
    WizardStepStatus wizardStepStatus;
    Tab activePage;
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class ResolutionIdle : public Resolution, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(ResolutionIdle, NeitherAsksNorReads)
{
    // Setting the step again takes away the Shown status from SetUp(), which the StepNotRunning
    // row depends on.
    coordination.wizard.goTo(GetParam().wizardStep);
    if (GetParam().wizardStepStatus == WizardStepStatus::Shown)
        coordination.wizard.markShown();
    if (GetParam().wizardStepStatus == WizardStepStatus::Done)
        coordination.wizard.markDone();
    coordination.activePage = GetParam().activePage;
    page.onOpened();
    reply("K1.1=4\r");
    ticks(page, 5);
    EXPECT_TRUE(transcript.events().empty());
    // An idle page must leave the line in the ring, not read it and throw it away.
    EXPECT_FALSE(ring.empty());
}

// Each row breaks one condition and keeps the other two: the wizard's step, its status, or the
// active tab.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolutionIdle,
    ::testing::Values(IdleCase{"OtherStep", WizardStep::InputPulseType, WizardStepStatus::Shown, Tab::Information},
                      IdleCase{"StepNotRunning", WizardStep::Resolution, WizardStepStatus::Pending, Tab::Information},
                      IdleCase{"OtherTab", WizardStep::Resolution, WizardStepStatus::Shown, Tab::Command}),
    rowName);

TEST_F(Resolution, CancelEndsTheStepAndKeepsTheReadForThisRun)
{
    page.onOpened();
    page.tick();
    page.onCancel();
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Done);
    // The query is still the only event: cancelling writes, saves and restarts nothing.
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"K1.1\r\n"});

    // Back from a later page of the same run: no new query.
    coordination.wizard.markShown();
    page.onOpened();
    ticks(page, 3);
    EXPECT_EQ(transcript.events().size(), 1u);
    page.onEscape();
    EXPECT_FALSE(page.isOpen());

    // A new run asks the motor again.
    coordination.wizard.start();
    coordination.wizard.goTo(WizardStep::Resolution);
    coordination.wizard.markShown();
    page.onOpened();
    EXPECT_EQ(ticksUntilWrite(page, "K1.1\r\n", 1), 1);
}

TEST_F(Resolution, GroupTitleFollowsTheLanguage)
{
    settings.language = 0;
    page.onOpened();
    EXPECT_EQ(page.controls().groupTitle, "Resoultion");
    settings.language = 2;
    // The title is chosen at each opening, so a new language shows up at the next onOpened(), even
    // without closing the page first.
    page.onOpened();
    EXPECT_EQ(page.controls().groupTitle, "\u5206\u89e3\u80fd");
}

} // namespace
} // namespace servotrim::testing
