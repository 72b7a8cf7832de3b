// SPDX-License-Identifier: Apache-2.0
#include "gui/wizard/ResolutionDialog.h"
#include "tests/gui/wizard/WizardDialogFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

namespace servotrim::testing {
namespace {

// Drives the resolution dialog with real key presses and clicks over a fake link and checks what
// it writes. The fixture moves the wizard to this step before the page logic and the dialog on top
// of it are built, and plays a motor that answers the read of K1. Each test then shows the dialog,
// acts on it, and checks that it closed and that the step is Done.
class ResolutionPageFixture : public WizardDialogFixture {
protected:
    ResolutionPageFixture()
    {
        state.coordination.wizard.goTo(WizardStep::Resolution);
        state.coordination.wizard.markShown();
        device.onWrite = [this](const std::string& text) {
            if (text == "K1.1\r\n")
                device.feed("K1.1=4\r");
        };
    }

    void show()
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    ResolutionPage logic{ctx};
    ResolutionDialog dialog{logic};
};

TEST_F(ResolutionPageFixture, ShowsTheReadResolutionAndNextWritesTheChosenOne)
{
    show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Initial Setting Wizard"));
    EXPECT_EQ(child<QGroupBox>(dialog, "resolutionGroup")->title(), QStringLiteral("Resoultion"));
    auto* list = child<QComboBox>(dialog, "resolutionList");
    ASSERT_EQ(list->count(), 10);
    // The answer K1.1=4 arrives only while waitFor drains the link, so the index cannot be checked
    // right after show().
    ASSERT_TRUE(waitFor([&] { return list->currentIndex() == 4; }));
    EXPECT_EQ(list->currentText(), QStringLiteral("       2000 Pulse"));

    // Qt emits activated for a user's choice only, not for setCurrentIndex, so the signal is sent
    // by hand.
    emit list->activated(8);
    EXPECT_EQ(logic.resolutionIndex(), 8);
    QTest::mouseClick(child<QPushButton>(dialog, "nextButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(state.coordination.wizard.status(), WizardStepStatus::Done);
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"K1.1\r\n", "K1=8\r\n", "$.1\r\n", "|4.1\r\n"}));
}

TEST_F(ResolutionPageFixture, EscapeAndCancelEndTheStepWithoutWriting)
{
    for (const char* how : {"escape", "cancelButton"}) {
        // The first pass leaves the step Done; without this the second would start from that
        // status.
        state.coordination.wizard.markShown();
        show();
        if (std::string(how) == "escape") {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(child<QPushButton>(dialog, how), Qt::LeftButton);
        }
        EXPECT_FALSE(dialog.isVisible()) << how;
        EXPECT_EQ(state.coordination.wizard.status(), WizardStepStatus::Done) << how;
    }
    for (const auto& w : transcript.writes())
        EXPECT_EQ(w, "K1.1\r\n");
}

} // namespace
} // namespace servotrim::testing
