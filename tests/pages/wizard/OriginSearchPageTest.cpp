// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/OriginSearchPage.h"
#include "tests/support/CaseName.h"
#include "tests/support/PageFixture.h"

namespace servotrim::testing {
namespace {

// The origin search page opened by the wizard in step 5 on a Direct motor.
class Origin : public PageFixture {
protected:
    void SetUp() override
    {
        openPort();
        settings.language = 0;
        connection.motorType = MotorType::Direct;
        coordination.wizard.start(); // the first run
        coordination.wizard.goTo(WizardStep::OriginSearch);
        coordination.wizard.markShown();
        // The page loads this file on its second tick. Without it a message would appear, and
        // tests that compare the whole message list would fail.
        dir.write("set/OriginSetDoc.txt", "Source\nAuto\nDir\nTq\n");
    }

    // Opened, asked and answered; the transcript starts afterwards.
    void openAndRead(const std::string& replies)
    {
        page.onOpened();
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // in the same test may just follow from this one.
        ASSERT_EQ(ticksUntilWrite(page, "K22.1,K25.1,K28.1\r\n", 1), 1);
        reply(replies);
        // One tick is enough for three answers. The extra ones also get the loading of the labels
        // out of the way.
        ticks(page, 3);
        transcript.clear();
    }

    const OriginSearchPage::Controls& c() const { return page.controls(); }

    OriginSearchPage page{ctx};
};

TEST_F(Origin, ShowsTheReadSettingsAndNextWritesThemSavesAndRestarts)
{
    openAndRead("K22.1=7\rK25.1=1\rK28.1=50\r");
    // Code 7 is odd, so automatic is ON, and the pair 6/7 stands for "Sensor + Z-Phase". The
    // controls hold list positions, not codes, so the test looks the texts up.
    EXPECT_EQ(OriginSearchPage::kSources[static_cast<std::size_t>(c().source)], "Sensor + Z-Phase");
    EXPECT_EQ(OriginSearchPage::kAutomatic[static_cast<std::size_t>(c().automatic)], "ON");
    EXPECT_EQ(c().directionItems[static_cast<std::size_t>(c().direction)], "   CCW");
    EXPECT_EQ(c().torqueText, "50");

    page.onSourceClicked(2); // "Z-Phase"
    // Position 1 is OFF and position 0 is ON. "Z-Phase" has the codes 8 and 9, and OFF takes the
    // even one, which gives "K22=8" below.
    page.onAutomaticClicked(1);
    page.onNext();
    // Direction, torque and source go out in this fixed order, followed by the save and then the
    // restart. It all happens inside onNext(), without a tick.
    EXPECT_EQ(transcript.events(),
              (std::vector<std::string>{"K25=1\r\n", "wait 20", "K28=50\r\n", "wait 20", "K22=8\r\n", "wait 20",
                                        "$.1\r\n", "wait 200", "|4\r\n", "wait 1500", "flush"}));
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Done);
    EXPECT_EQ(coordination.wizard.step(), WizardStep::OriginSearch);
    EXPECT_FALSE(page.isOpen());
}

TEST_F(Origin, NothingChangesUntilAllThreeAnswersArrived)
{
    page.onOpened();
    page.tick();
    // The revision shows whether the radios were touched at all, even by setting them to the
    // values they already had.
    const auto before = c().radiosRevision;
    reply("K22.1=7\rK25.1=1\r");
    ticks(page, 5);
    EXPECT_EQ(c().source, 0);
    EXPECT_EQ(c().direction, 0);
    EXPECT_EQ(c().radiosRevision, before);
    // The third answer releases all three together, in a single tick. The page keeps the first two
    // until then, so it never shows a mixture of old and new settings. Code 7 becomes source
    // position 4.
    reply("K28.1=80\r");
    page.tick();
    EXPECT_EQ(c().source, 4);
    EXPECT_EQ(c().direction, 1);
    EXPECT_EQ(c().torqueText, "80");
}

TEST_F(Origin, TakesThreeLinesPerTickAndSkipsOthers)
{
    page.onOpened();
    page.tick();
    // Five lines arrive. The first tick takes the echoed query, the K22 answer and an unrelated
    // line; the second takes the K25 and K28 answers. Skipped lines use up part of the three per
    // tick but do not count as answers. Code 3 gives source 1, with automatic ON at position 0.
    reply("K22.1,K25.1,K28.1\rK22.1=3\r01,1,2,3,4\rK25.1=0\rK28.1=20\r");
    page.tick();
    EXPECT_EQ(c().torqueText, "");
    page.tick();
    EXPECT_EQ(c().torqueText, "20");
    EXPECT_EQ(c().source, 1);
    EXPECT_EQ(c().automatic, 0);
}

struct CodeCase {
    int code;
    const char* source;
    const char* automatic;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.code; }

class OriginCode : public Origin, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(OriginCode, ReadsAndWritesTheSameCode)
{
    const auto& p = GetParam();
    // The direction and torque are fixed, valid values that only complete the set of three,
    // without which the code would not be shown.
    openAndRead("K22.1=" + std::to_string(p.code) + "\rK25.1=0\rK28.1=30\r");
    EXPECT_EQ(OriginSearchPage::kSources[static_cast<std::size_t>(c().source)], p.source);
    EXPECT_EQ(OriginSearchPage::kAutomatic[static_cast<std::size_t>(c().automatic)], p.automatic);
    page.onNext();
    // K25 and K28 are written first, so the source code is the third write.
    EXPECT_EQ(transcript.writes()[2], "K22=" + std::to_string(p.code) + "\r\n");
}

// Two neighbouring codes share a source, the even one with automatic OFF and the odd one with ON.
// The sources do not follow the order of the radios: "Z-Phase" is radio 2 but has the last codes,
// 8 and 9, so a code is not simply twice the position.
INSTANTIATE_TEST_SUITE_P(Table, OriginCode,
                         ::testing::Values(CodeCase{0, "Stopper", "OFF"}, CodeCase{1, "Stopper", "ON"},
                                           CodeCase{2, "Sensor", "OFF"}, CodeCase{3, "Sensor", "ON"},
                                           CodeCase{4, "Stopper + Z-Phase", "OFF"},
                                           CodeCase{5, "Stopper + Z-Phase", "ON"},
                                           CodeCase{6, "Sensor + Z-Phase", "OFF"},
                                           CodeCase{7, "Sensor + Z-Phase", "ON"}, CodeCase{8, "Z-Phase", "OFF"},
                                           CodeCase{9, "Z-Phase", "ON"}),
                         [](const auto& tc) { return "Code" + std::to_string(tc.param.code); });

TEST_F(Origin, AnswersWithoutAUsableValueCountButChangeNothing)
{
    page.onOpened();
    // These entries differ from the initial state, so an answer that wrongly reset a control to
    // its default would be noticed.
    page.onSourceClicked(3);
    page.onAutomaticClicked(1);
    page.onDirectionSelected(1);
    page.onTorqueEdited("40");
    page.tick();
    // Each answer has the right name but no usable value: 12 lies above the last code 9, 5 is no
    // direction, and the torque is empty. They still complete the set, so the page does not go on
    // waiting for them.
    reply("K22.1=12\rK25.1=5\rK28.1=\r");
    page.tick();
    EXPECT_EQ(c().source, 3);
    EXPECT_EQ(c().automatic, 1);
    EXPECT_EQ(c().direction, 1);
    EXPECT_EQ(c().torqueText, "40");
    // The count restarted: the next three answers show.
    reply("K22.1=0\rK25.1=0\rK28.1=10\r");
    page.tick();
    EXPECT_EQ(c().source, 0);
    EXPECT_EQ(c().direction, 0);
    EXPECT_EQ(c().torqueText, "10");
}

class OriginTorque : public Origin, public ::testing::WithParamInterface<const char*> {};

TEST_P(OriginTorque, NextRefusesATorqueThatIsNoWholeNumber)
{
    openAndRead("K22.1=1\rK25.1=0\rK28.1=50\r");
    // The motor's 50 was valid, so the refusal can only be due to the typed text.
    page.onTorqueEdited(GetParam());
    page.onNext();
    EXPECT_EQ(ui.messages,
              std::vector<std::string>{"Torque Data Error !!!!\r\nPlease enter the torque as a whole number."});
    // The torque is checked before the first write. Otherwise the direction, which goes out ahead
    // of it, would already have been changed in the motor.
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_TRUE(page.isOpen());
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Shown);
}

// The whole text must be a number: trailing letters and a fraction are refused, and so are blanks
// alone. 99999999999 has only digits but exceeds the 2147483647 of a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Table, OriginTorque, ::testing::Values("", "  ", "abc", "12x", "1.5", "99999999999"),
                         [](const auto& tc) { return caseName(tc.param); });

TEST_F(Origin, TypedTorqueIsWhatNextWrites)
{
    openAndRead("K22.1=1\rK25.1=0\rK28.1=50\r");
    // Blanks around the number are accepted and do not reach the motor.
    page.onTorqueEdited(" 75 ");
    page.onNext();
    EXPECT_EQ(transcript.writes()[1], "K28=75\r\n");
}

TEST_F(Origin, BackKeepsTheReadAndCancelForgetsIt)
{
    openAndRead("K22.1=1\rK25.1=0\rK28.1=50\r");
    page.onBack();
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(coordination.wizard.step(), WizardStep::Resolution);
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Pending);
    EXPECT_TRUE(transcript.events().empty());

    coordination.wizard.goTo(WizardStep::OriginSearch);
    coordination.wizard.markShown();
    page.onOpened();
    // The answers from the first visit are still valid after Back, so these ticks must not send a
    // new query.
    ticks(page, 3);
    EXPECT_TRUE(transcript.events().empty());

    // On this last step Cancel marks the wizard step as done, and it flushes the ring, which Back
    // does not.
    page.onCancel();
    EXPECT_FALSE(page.isOpen());
    EXPECT_EQ(coordination.wizard.status(), WizardStepStatus::Done);
    EXPECT_EQ(transcript.events(), std::vector<std::string>{"flush"});

    coordination.wizard.markShown();
    page.onOpened();
    // After Cancel the page has forgotten that it had asked, so the query goes out on the first
    // tick.
    EXPECT_EQ(ticksUntilWrite(page, "K22.1,K25.1,K28.1\r\n", 1), 1);
    page.onEscape();
    EXPECT_EQ(transcript.events().back(), "flush");
}

TEST_F(Origin, ANewRunAsksAgainAfterBack)
{
    openAndRead("K22.1=1\rK25.1=0\rK28.1=50\r");
    page.onBack();
    // This call is what makes the difference: after Back alone the page keeps its values, but a
    // new run may find other settings in the motor, so it asks again.
    coordination.wizard.start();
    coordination.wizard.goTo(WizardStep::OriginSearch);
    coordination.wizard.markShown();
    page.onOpened();
    EXPECT_EQ(ticksUntilWrite(page, "K22.1,K25.1,K28.1\r\n", 1), 1);
}

TEST_F(Origin, LabelsLoadOnTheSecondTickOnceForTheProgram)
{
    // With the wizard off no query is sent, yet the ticks still count towards loading the labels.
    coordination.wizard.goTo(WizardStep::Off); // labels load whatever the step
    page.onOpened();
    page.tick();
    EXPECT_EQ(c().labels[OriginSearchPage::SourceLabel], "Origin Source");
    page.tick();
    EXPECT_EQ(c().labels, (std::array<std::string, 4>{"Source", "Auto", "Dir", "Tq"}));
    page.onCancel();

    // The changed file would show "Other" if the page read it again; neither reopening nor further
    // ticks may do so.
    dir.write("set/OriginSetDoc.txt", "Other\n");
    page.onOpened();
    ticks(page, 5);
    EXPECT_EQ(c().labels[OriginSearchPage::SourceLabel], "Source");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Origin, MissingLabelFileIsReportedOnceAndKeepsTheBuiltInLabels)
{
    // SetUp writes only the file for language 0, so with language 1 there is none to open.
    settings.language = 1;
    page.onOpened();
    ticks(page, 5);
    page.onCancel();
    page.onOpened();
    ticks(page, 5);
    // The second opening must not try again: one failed attempt counts as the single load, and all
    // four labels stay built in.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"OriginSetFile Open Error"});
    EXPECT_EQ(c().labels, (std::array<std::string, 4>{"Origin Source", "Automatic", "Direction", "Torque"}));
}

} // namespace
} // namespace servotrim::testing
