// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/InputPulseTypePage.h"
#include "pages/wizard/ResolutionPage.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

namespace servotrim::testing {
namespace {

// The input pulse type page opened by the wizard in step 4 on a pulse motor.
class PulseType : public PageFixture {
protected:
    void SetUp() override
    {
        openPort();
        settings.language = 0;
        connection.motorType = MotorType::Pulse;
        // start() comes first and goTo() then jumps to the tested step, so the run is a fresh one
        // in which the page has not asked for its value yet.
        coordination.wizard.start(); // the first run
        coordination.wizard.goTo(WizardStep::InputPulseType);
        coordination.wizard.markShown();
    }

    InputPulseTypePage page{ctx};
};

TEST_F(PulseType, ReadsK41OnceAndNextWritesSavesAndRestarts)
{
    page.onOpened();
    EXPECT_EQ(ticksUntilWrite(page, "K41.1\r\n", 1), 1);
    reply("K41.1=2\r");
    // The first of these ticks can take the answer and the others would show a repeated query; the
    // transcript must still hold just the one.
    ticks(page, 5);
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"K41.1\r\n"});
    EXPECT_EQ(page.controls().checked, 2);
    EXPECT_EQ(InputPulseTypePage::kTypes[2], "A-Phase / B-Phase");

    transcript.clear();
    page.onNext();
    // No tick runs here: onNext() writes, waits and restarts the motor before it returns, with
    // waits of 50 + 150 + 1500 = 1700 in all. The save must come before the restart, or the new
    // value would not be kept by "$.1" first.
    EXPECT_EQ(transcript.events(), (std::vector<std::string>{"K41.1=2\r\n", "wait 50", "$.1\r\n", "wait 150",
                                                             "|4.1\r\n", "wait 1500", "flush"}));
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Done);
    EXPECT_EQ(coordination.wizard.step(), WizardStep::InputPulseType);
    EXPECT_FALSE(page.isOpen());
}

TEST_F(PulseType, AClickedTypeIsWhatNextWritesAndAClickAlwaysCounts)
{
    page.onOpened();
    // The revision rises by one for each of the three clicks below, including the repeated one and
    // the one outside the list, although checked changes only with the first.
    const auto before = page.controls().revision;
    page.onTypeClicked(1);
    page.onTypeClicked(1);
    page.onTypeClicked(3); // no such radio: the selection stays
    EXPECT_EQ(page.controls().checked, 1);
    EXPECT_EQ(page.controls().revision, before + 3);
    // No answer was ever received, so the value written can only come from the click.
    page.onNext();
    EXPECT_EQ(transcript.writes().front(), "K41.1=1\r\n");
}

struct ReplyCase {
    const char* line;
    int checked;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.line; }

class PulseTypeReply : public PulseType, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(PulseTypeReply, OnlyAK41ReplyInTheListSelects)
{
    page.onOpened();
    // Starting from 1 separates the outcomes: the accepted answers select 0 or 2, and an ignored
    // one leaves 1.
    page.onTypeClicked(1);
    // This tick sends the query, so the line below arrives as its answer.
    page.tick();
    reply(GetParam().line);
    page.tick();
    EXPECT_EQ(page.controls().checked, GetParam().checked);
    EXPECT_EQ(page.pulseTypeIndex(), GetParam().checked);
}

// An answer counts only with the exact name and a value from 0 to 2: 3 and 10 lie outside the
// list, "K4.1" is another parameter despite the shared start, and "K41.1" carries no value.
INSTANTIATE_TEST_SUITE_P(Table, PulseTypeReply,
                         ::testing::Values(ReplyCase{"K41.1=0\r", 0}, ReplyCase{"K41.1=2\r", 2},
                                           ReplyCase{"K41.1=3\r", 1}, ReplyCase{"K41.1=10\r", 1},
                                           ReplyCase{"K4.1=0\r", 1}, ReplyCase{"K41.1\r", 1}),
                         [](const auto& tc) { return caseName(tc.param.line); });

struct LeaveCase {
    const char* name;
    // The way of leaving is a pointer to a member function, so one test body serves all three.
    void (InputPulseTypePage::*action)();
    WizardStep wizardStep;
    std::vector<std::string> events;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class PulseTypeLeave : public PulseType, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PulseTypeLeave, MovesTheWizardWithoutWritingAndAsksAgainNextTime)
{
    page.onOpened();
    page.tick();
    // Dropping the first query leaves only the events caused by leaving.
    transcript.clear();
    (page.*GetParam().action)();
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(coordination.wizard.step(), GetParam().wizardStep);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Pending);
    EXPECT_EQ(transcript.events(), GetParam().events);

    coordination.wizard.goTo(WizardStep::InputPulseType);
    coordination.wizard.markShown();
    page.onOpened();
    // However the page was left, its next opening has to ask the motor again; a kept query flag
    // would make this 0 instead of 1.
    EXPECT_EQ(ticksUntilWrite(page, "K41.1\r\n", 1), 1);
}

// Back returns to the previous step and leaves the received data alone. Cancel and Escape both
// skip ahead to the origin search and flush first.
INSTANTIATE_TEST_SUITE_P(
    Table, PulseTypeLeave,
    ::testing::Values(LeaveCase{"BackReturnsToResolution", &InputPulseTypePage::onBack, WizardStep::Resolution, {}},
                      LeaveCase{
                          "CancelSkipsToOrigin", &InputPulseTypePage::onCancel, WizardStep::OriginSearch, {"flush"}},
                      LeaveCase{"EscapeIsCancel", &InputPulseTypePage::onEscape, WizardStep::OriginSearch, {"flush"}}),
    rowName);

TEST_F(PulseType, BackReopensTheResolutionPageWithoutANewK1Query)
{
    // Step 3 read K1 and was cancelled: its query flag stays set.
    ResolutionPage resolution{ctx};
    coordination.wizard.goTo(WizardStep::Resolution);
    coordination.wizard.markShown();
    resolution.onOpened();
    resolution.tick();
    reply("K1.1=4\r");
    resolution.tick();
    resolution.onCancel();
    // Cancel has already moved the wizard on; this sets the step explicitly so that the pulse type
    // page can be opened next.
    coordination.wizard.goTo(WizardStep::InputPulseType);

    coordination.wizard.markShown();
    page.onOpened();
    page.tick();
    page.onBack();
    ASSERT_EQ(coordination.wizard.step(), WizardStep::Resolution);

    coordination.wizard.markShown();
    resolution.onOpened();
    ticks(resolution, 5);
    // The transcript was not cleared, so this is the whole traffic of both pages. A single "K1.1"
    // in it shows that the reopened resolution page did not ask again, and the 4 below is the
    // value from its first visit.
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"K1.1\r\n", "K41.1\r\n"}));
    EXPECT_EQ(resolution.controls().selected, 4);
}

TEST_F(PulseType, GroupTitleFollowsTheLanguage)
{
    page.onOpened();
    EXPECT_EQ(page.controls().groupTitle, "Input Pulse Type");
    settings.language = 1;
    // The page is opened a second time without being closed, and the title must follow the
    // language set just before.
    page.onOpened();
    EXPECT_EQ(page.controls().groupTitle, "\u5165\u529b\u30d1\u30eb\u30b9\u3000\u30bf\u30a4\u30d7");
}

} // namespace
} // namespace servotrim::testing
