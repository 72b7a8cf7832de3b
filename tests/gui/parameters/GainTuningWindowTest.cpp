// SPDX-License-Identifier: Apache-2.0
#include "gui/parameters/GainTuningWindow.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/PageFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace servotrim::testing {
namespace {

// The gain window's wiring on the fake link: the behaviour itself is tested
// on GainTuning.
class GainWindow : public PageFixture {
protected:
    // The window does not exist until the open hook first runs, so a test has to open it through
    // the logic before it touches any widget.
    void SetUp() override
    {
        openPort();
        coordination.activePage = Tab::Command;
        connection.motorType = MotorType::Direct;
        // The hook builds the window on the first opening and reuses it on later ones, so a test
        // that opens it several times works on the same widgets. The refresh runs on each opening
        // and brings them in line with the logic.
        gain.setOpenHook([this] {
            if (!window)
                window = std::make_unique<GainTuningWindow>(gain);
            window->refresh();
        });
    }

    // Opens the window and plays one whole read: a tick, the five answers, then a second tick to
    // take them in. The refresh by hand copies the result into the widgets without waiting for the
    // window's own timer. The transcript is emptied last, so later comparisons see just what the
    // test itself caused.
    void openAndRead(const std::string& k31)
    {
        gain.openGainWindow();
        gain.tick();
        // Only the method, K31, varies between tests. The other four answers are fixed, so gain 32
        // reads 100 and gain 35 reads 40 in each of them.
        reply("K31.1=" + k31 + "\rK32.1=100\rK33.1=200\rK34.1=300\rK35.1=40\r");
        gain.tick();
        window->refresh();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        transcript.clear();
    }

    template <typename T>
    T* child(const char* name) const
    {
        return namedChild<T>(*window, name);
    }

    // On the caption: a radio's click area is its indicator and text, not its whole width.
    static void clickRadio(QRadioButton* radio)
    {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    }

    // Declared before the window that works on it, so it is destroyed after that window.
    GainTuning gain{ctx};
    std::unique_ptr<GainTuningWindow> window;
};

TEST_F(GainWindow, ShowsTheReadValuesAndTheMethod)
{
    openAndRead("1");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("GAIN Tuning Window"));
    EXPECT_EQ(child<QLineEdit>("gainEdit32")->text(), QStringLiteral("100"));
    EXPECT_EQ(child<QLineEdit>("gainEdit35")->text(), QStringLiteral("40"));
    EXPECT_TRUE(child<QRadioButton>("tuninglessRadio")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("ppiRadio")->isChecked());
    EXPECT_TRUE(child<QLineEdit>("gainEdit32")->isEnabled());
    // With method 1 gain 32 can be edited while gain 33 is greyed out, its label along with its
    // edit.
    EXPECT_FALSE(child<QLineEdit>("gainEdit33")->isEnabled());
    EXPECT_FALSE(child<QLabel>("gainLabel33")->isEnabled());
    EXPECT_EQ(child<QPushButton>("cancelButton")->text(), QStringLiteral("Canecl"));
}

TEST_F(GainWindow, RadiosReachTheLogicAndStayAsItSays)
{
    // 7 matches neither radio, so both start unchecked and the first click has a visible effect.
    openAndRead("7");
    auto* ppi = child<QRadioButton>("ppiRadio");
    auto* tuningless = child<QRadioButton>("tuninglessRadio");
    EXPECT_FALSE(ppi->isChecked());
    EXPECT_FALSE(tuningless->isChecked());

    clickRadio(ppi);
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"K31.1=0\r\n", "$.1\r\n"}));
    EXPECT_TRUE(ppi->isChecked());
    // A second click on the checked radio writes again and leaves it checked.
    clickRadio(ppi);
    EXPECT_TRUE(ppi->isChecked());
    clickRadio(tuningless);
    EXPECT_FALSE(ppi->isChecked());
    EXPECT_TRUE(tuningless->isChecked());
    EXPECT_EQ(transcript.writes().back(), "$.1\r\n");
    // Three clicks at two writes each, the method and then "$.1", make six.
    EXPECT_EQ(transcript.writes().size(), 6u);
}

TEST_F(GainWindow, OnlyDigitsAndBackspaceReachTheEdits)
{
    // The edit must be enabled to take key clicks, and under method 0 gain 35 is.
    openAndRead("0");
    auto* edit = child<QLineEdit>("gainEdit35");
    edit->clear();
    // QLineEdit::clear() does not emit textEdited, so the logic is told by hand that the edit is
    // now empty.
    gain.onEdited(GainTuning::SpeedI, "");
    // The letter, the minus, the point and the space are dropped, which leaves 1, 2 and 3.
    // Backspace then turns "123" into "12".
    QTest::keyClicks(edit, "1a2-.3 ");
    EXPECT_EQ(edit->text(), QStringLiteral("123"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    // The logic's own copy has to follow the widget, not just the text on screen.
    EXPECT_EQ(gain.controls().edits[GainTuning::SpeedI].text, "12");

    // Enter and Escape do nothing: no Apply, no close.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(transcript.events().empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GainWindow, ApplyColoursTheFailingEditRed)
{
    openAndRead("1");
    auto* edit = child<QLineEdit>("gainEdit32");
    edit->clear();
    // 151 is refused for gain 32 here, which gives one message and one red edit.
    QTest::keyClicks(edit, "151");
    QTest::mouseClick(child<QPushButton>("applyButton"), Qt::LeftButton);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));
    // A neighbouring edit stays black, so the colour marks the failing gain and not the whole
    // window.
    EXPECT_EQ(child<QLineEdit>("gainEdit33")->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
}

TEST_F(GainWindow, CloseBoxAndButtonsCloseThroughTheLogic)
{
    // The active tab decides what closing sends. On the Parameter tab "W.1=358" follows "W.1=0",
    // while on the Information tab, used further down, "W.1=0" goes out alone.
    coordination.activePage = Tab::Parameter;
    openAndRead("0");
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"W.1=0\r\n", "W.1=358\r\n"}));

    // The window's own timer must not start reading between opening and click.
    coordination.activePage = Tab::Information;
    for (const char* button : {"okButton", "cancelButton"}) {
        gain.openGainWindow();
        EXPECT_TRUE(window->isVisible());
        // Emptied after the opening, so the comparison covers the button's click alone.
        transcript.clear();
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible()) << button;
        EXPECT_EQ(transcript.writes(), std::vector<std::string>{"W.1=0\r\n"}) << button;
        EXPECT_FALSE(coordination.gainWindowOpen);
    }
}

} // namespace
} // namespace servotrim::testing
