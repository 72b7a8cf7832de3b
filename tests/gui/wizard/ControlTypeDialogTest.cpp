// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/ControlTypeDialog.h"
#include "tests/gui/wizard/WizardDialogFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace servotrim::testing {
namespace {

// Drives the wizard's control type dialog with real clicks and keys against a scripted motor. The
// constructor puts the wizard on this step and makes the device answer the input query with
// inputState, so a test chooses between passing and failing checks by changing that string before
// it clicks Next. Clicks travel through the dialog to the page logic, which moves the shared
// wizard state and writes to the link. Results are therefore read in three places: the widgets,
// the wizard's step and status, and the transcript.
class TypePage : public WizardDialogFixture {
protected:
    TypePage()
    {
        state.connection.motorType = MotorType::Direct;
        state.coordination.wizard.goTo(WizardStep::ControlType);
        state.coordination.wizard.markShown();
        // The answer is put together when the query arrives, so a change to inputState after
        // construction still counts.
        device.onWrite = [this](const std::string& text) {
            if (text == "?70.1\r\n")
                device.feed("IN.1=" + inputState + "\r");
        };
    }

    void show()
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    std::string inputState = "30";
    // Declared before the dialog that is built on it, so it outlives that dialog.
    ControlTypePage logic{ctx};
    ControlTypeDialog dialog{logic};
};

TEST_F(TypePage, ShowingOpensThePageWithItsLabelsAndTheIdentifiedType)
{
    show();
    EXPECT_TRUE(logic.isOpen());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Initial Setting Wizard"));
    EXPECT_EQ(child<QGroupBox>(dialog, "typeGroup")->title(), QStringLiteral("Please Select  Control Type"));
    EXPECT_EQ(child<QLabel>(dialog, "directDescription")->text(), QStringLiteral("Control by Serial communication"));
    EXPECT_EQ(child<QLabel>(dialog, "pulseDescription")->text(), QStringLiteral("Control by Pulse signal"));
    EXPECT_TRUE(child<QLabel>(dialog, "firstNote")->text().contains(QLatin1Char('\n')));
    // The motor type set in the constructor is Direct, so this radio starts checked without a
    // click.
    EXPECT_TRUE(child<QRadioButton>(dialog, "directRadio")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dialog, "ioRadio")->isChecked());
    EXPECT_TRUE(child<QLabel>(dialog, "statusWarning")->isHidden());
    EXPECT_TRUE(child<QPushButton>(dialog, "nextButton")->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TypePage, RadiosReachTheLogicAndStayAsItSays)
{
    show();
    auto* io = child<QRadioButton>(dialog, "ioRadio");
    clickRadio(io);
    EXPECT_EQ(logic.selectedType(), ControlTypePage::kIo);
    EXPECT_TRUE(io->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dialog, "directRadio")->isChecked());
    clickRadio(io); // a second click leaves it on
    EXPECT_TRUE(io->isChecked());
    clickRadio(child<QRadioButton>(dialog, "pulseRadio"));
    EXPECT_EQ(logic.selectedType(), ControlTypePage::kPulse);
    EXPECT_FALSE(io->isChecked());
}

TEST_F(TypePage, ExecReturnsOnceTheTypeChangeIsDone)
{
    // exec() blocks until the dialog ends, so the clicks are queued beforehand and run once its
    // event loop has started.
    QTimer::singleShot(0, &dialog, [this] {
        clickRadio(child<QRadioButton>(dialog, "ioRadio"));
        QTest::mouseClick(child<QPushButton>(dialog, "nextButton"), Qt::LeftButton);
        EXPECT_FALSE(child<QPushButton>(dialog, "nextButton")->isEnabled());
    });
    // The motor's side of the line while the dialog runs modally.
    QTimer receiver;
    // Passes on the traffic every 5 ms. Without it the type change would get no answers while
    // exec() blocks.
    QObject::connect(&receiver, &QTimer::timeout, [this] { drain(); });
    receiver.start(5);
    // If the type change never ends, exec() returns Rejected after 20 seconds and the check below
    // fails. The dialog is the timer's context, so nothing fires once it has been destroyed.
    QTimer::singleShot(20000, &dialog, [this] { dialog.done(QDialog::Rejected); }); // never hang the suite
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(logic.isOpen());
    EXPECT_EQ(state.coordination.wizard.status(), WizardStepStatus::Done);
    const auto writes = transcript.writes();
    // Searched for anywhere in the list, because other writes surround it. Both commands go out in
    // a single write.
    EXPECT_NE(std::find(writes.begin(), writes.end(), "W.1=6049\r\nK91.1=1\r\n"), writes.end());
    EXPECT_EQ(writes.back(), "|4.1\r\n");
}

TEST_F(TypePage, FailedChecksShowTheWarningAndEscapeLeaves)
{
    // One digit away from the default "30", and enough to make the check fail. It has to be set
    // before Next sends the query.
    inputState = "31";
    show();
    QTest::mouseClick(child<QPushButton>(dialog, "nextButton"), Qt::LeftButton);
    auto* status = child<QLabel>(dialog, "statusText");
    // The warning appears only after the device has answered, so the test waits for it instead of
    // checking straight after the click.
    ASSERT_TRUE(waitFor([&] { return status->text().startsWith(QStringLiteral("Please disassemble")); }));
    EXPECT_TRUE(status->styleSheet().contains(QStringLiteral("255, 0, 0")));
    EXPECT_FALSE(child<QLabel>(dialog, "statusWarning")->isHidden());

    // Cancel refuses while the check runs; Esc stops it and leaves the wizard.
    QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Type Save! , Waits ..."});
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Escape works where Cancel was refused: the wizard goes to Off, and the step counts as
    // pending, not done.
    EXPECT_EQ(state.coordination.wizard.step(), WizardStep::Off);
    EXPECT_EQ(state.coordination.wizard.status(), WizardStepStatus::Pending);
}

TEST_F(TypePage, CloseBoxAndExitEndTheWizardAndCancelSkipsTheTypeChange)
{
    for (const char* how : {"close", "exitButton", "cancelButton"}) {
        // The pass before has moved the wizard away from this step, so each one puts it back
        // before it shows the same dialog again.
        state.coordination.wizard.goTo(WizardStep::ControlType);
        state.coordination.wizard.markShown();
        show();
        if (std::string(how) == "close") {
            dialog.close();
        } else {
            QTest::mouseClick(child<QPushButton>(dialog, how), Qt::LeftButton);
        }
        EXPECT_FALSE(dialog.isVisible()) << how;
        EXPECT_FALSE(logic.isOpen()) << how;
        // Cancel alone goes on to the Resolution step. The close box and Exit turn the wizard off.
        EXPECT_EQ(state.coordination.wizard.step(),
                  std::string(how) == "cancelButton" ? WizardStep::Resolution : WizardStep::Off)
            << how;
        EXPECT_EQ(state.coordination.wizard.status(), WizardStepStatus::Pending) << how;
    }
    // Over all three passes nothing is sent, so merely showing the page does not query the motor.
    EXPECT_TRUE(transcript.writes().empty());
}

} // namespace
} // namespace servotrim::testing
