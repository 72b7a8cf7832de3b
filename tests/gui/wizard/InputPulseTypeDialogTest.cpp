// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/InputPulseTypeDialog.h"
#include "tests/gui/wizard/WizardDialogFixture.h"

#include <QGroupBox>
#include <QPushButton>

namespace servotrim::testing {
namespace {

// Checks the wizard's input pulse type dialog against a device that answers the read of K41 with
// 1. Showing the dialog sends that read, and the answer selects a radio. Clicks after that change
// only the choice held by the page logic, and Next is what writes it. The constructor must put the
// wizard on this step before the dialog is shown, and a test that shows it again has to do the
// same.
class PulseTypePage : public WizardDialogFixture {
protected:
    PulseTypePage()
    {
        state.connection.motorType = MotorType::Pulse;
        state.coordination.wizard.goTo(WizardStep::InputPulseType);
        state.coordination.wizard.markShown();
        device.onWrite = [this](const std::string& text) {
            if (text == "K41.1\r\n")
                device.feed("K41.1=1\r");
        };
    }

    void show()
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    InputPulseTypePage logic{ctx};
    InputPulseTypeDialog dialog{logic};
};

TEST_F(PulseTypePage, ShowsTheReadTypeAndRadiosReachTheLogic)
{
    show();
    EXPECT_EQ(child<QGroupBox>(dialog, "pulseTypeGroup")->title(), QStringLiteral("Input Pulse Type"));
    auto* pulseDir = child<QRadioButton>(dialog, "pulseDirRadio");
    EXPECT_EQ(pulseDir->text(), QStringLiteral("PULSE / DIR"));
    // The read is answered through the event loop, so the radio for value 1 is checked only some
    // time after the dialog appears.
    ASSERT_TRUE(waitFor([&] { return pulseDir->isChecked(); }));
    EXPECT_FALSE(child<QRadioButton>(dialog, "cwCcwRadio")->isChecked());

    auto* ab = child<QRadioButton>(dialog, "abPhaseRadio");
    clickRadio(ab);
    clickRadio(ab); // a second click leaves it on
    EXPECT_TRUE(ab->isChecked());
    EXPECT_FALSE(pulseDir->isChecked());
    EXPECT_EQ(logic.pulseTypeIndex(), 2);
    QTest::mouseClick(child<QPushButton>(dialog, "nextButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // The transcript was not emptied, so the opening read comes first. The two clicks on the radio
    // add nothing, and Next writes index 2 as "K41.1=2" followed by two closing commands.
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"K41.1\r\n", "K41.1=2\r\n", "$.1\r\n", "|4.1\r\n"}));
}

TEST_F(PulseTypePage, BackAndEscapeMoveTheWizard)
{
    show();
    QTest::mouseClick(child<QPushButton>(dialog, "backButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state.coordination.wizard.step(), WizardStep::Resolution);
    EXPECT_EQ(state.coordination.wizard.status(), WizardStepStatus::Pending);

    // Back has left the wizard on Resolution, so the step is set again before the second showing.
    state.coordination.wizard.goTo(WizardStep::InputPulseType);
    state.coordination.wizard.markShown();
    show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Escape goes forward to the origin search, whereas Back returned to Resolution. Both leave
    // the status pending.
    EXPECT_EQ(state.coordination.wizard.step(), WizardStep::OriginSearch);
    EXPECT_EQ(state.coordination.wizard.status(), WizardStepStatus::Pending);
}

} // namespace
} // namespace servotrim::testing
