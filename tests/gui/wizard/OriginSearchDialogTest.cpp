// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/OriginSearchDialog.h"
#include "tests/gui/wizard/WizardDialogFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace servotrim::testing {
namespace {

// Checks the wizard's origin search dialog, from the settings read at the start to the values that
// Next writes. The device answers one combined query for K22, K25 and K28, and showAndRead waits
// until that answer is on screen, so a late reply cannot overwrite what a test enters. Choices
// gather in the page logic and reach the link only with Next, which an empty torque holds back.
class OriginPage : public WizardDialogFixture {
protected:
    OriginPage()
    {
        state.connection.motorType = MotorType::Direct;
        state.coordination.wizard.goTo(WizardStep::OriginSearch);
        state.coordination.wizard.markShown();
        device.onWrite = [this](const std::string& text) {
            if (text == "K22.1,K25.1,K28.1\r\n")
                device.feed("K22.1=7\rK25.1=1\rK28.1=50\r");
        };
    }

    void showAndRead()
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // 50 is the last of the three values the device sends, so its arrival is taken as the end
        // of the read.
        ASSERT_TRUE(waitFor([&] { return child<QLineEdit>(dialog, "torqueEdit")->text() == QStringLiteral("50"); }));
    }

    OriginSearchPage logic{ctx};
    OriginSearchDialog dialog{logic};
};

TEST_F(OriginPage, ShowsTheLabelsAndTheReadSettings)
{
    showAndRead();
    EXPECT_EQ(child<QLabel>(dialog, "sourceLabel")->text(), QStringLiteral("Origin Source"));
    EXPECT_EQ(child<QLabel>(dialog, "torqueLabel")->text(), QStringLiteral("Torque"));
    EXPECT_TRUE(child<QRadioButton>(dialog, "sensorZPhaseRadio")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dialog, "stopperRadio")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "automaticOnRadio")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dialog, "automaticOffRadio")->isChecked());
    EXPECT_EQ(child<QComboBox>(dialog, "directionList")->currentText(), QStringLiteral("   CCW"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OriginPage, ChoicesAndTypedTorqueAreWhatNextWrites)
{
    showAndRead();
    clickRadio(child<QRadioButton>(dialog, "zPhaseRadio"));
    clickRadio(child<QRadioButton>(dialog, "automaticOffRadio"));
    EXPECT_FALSE(child<QRadioButton>(dialog, "sensorZPhaseRadio")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dialog, "automaticOnRadio")->isChecked());
    // QComboBox emits activated only for a choice made by the user, so the signal is raised by
    // hand to stand for picking the first entry.
    emit child<QComboBox>(dialog, "directionList")->activated(0);
    auto* torque = child<QLineEdit>(dialog, "torqueEdit");
    torque->clear();
    // clear() does not emit textEdited, so the logic is told of the empty field directly.
    logic.onTorqueEdited("");
    QTest::keyClicks(torque, "75");
    QTest::mouseClick(child<QPushButton>(dialog, "nextButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // The order is compared as well: the opening read, the three settings with the typed 75 as
    // K28, then two closing commands.
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"K22.1,K25.1,K28.1\r\n", "K25=0\r\n", "K28=75\r\n",
                                                             "K22=8\r\n", "$.1\r\n", "|4\r\n"}));
}

TEST_F(OriginPage, AnEmptyTorqueKeepsThePageOpen)
{
    showAndRead();
    auto* torque = child<QLineEdit>(dialog, "torqueEdit");
    // Selecting and pressing Delete is a user edit that does emit textEdited, so here the logic
    // learns of the empty field through the widget.
    torque->selectAll();
    QTest::keyClick(torque, Qt::Key_Delete);
    QTest::mouseClick(child<QPushButton>(dialog, "nextButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    // The refusal gives exactly one message, and the page stays usable, as the Back click shows.
    EXPECT_EQ(ui.messages.size(), 1u);
    QTest::mouseClick(child<QPushButton>(dialog, "backButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // For this Direct motor, Back leads to Resolution and not to the input pulse type step.
    EXPECT_EQ(state.coordination.wizard.step(), WizardStep::Resolution);
    // Only the opening read was sent, so neither the refused Next nor Back wrote a setting.
    EXPECT_EQ(transcript.writes(), std::vector<std::string>{"K22.1,K25.1,K28.1\r\n"});
}

} // namespace
} // namespace servotrim::testing
