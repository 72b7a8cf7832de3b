// SPDX-License-Identifier: Apache-2.0
#include "gui/dialogs/DataChangeDialog.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/CaseName.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace servotrim::testing {
namespace {

// The real "Data Change " window, offscreen.
class DataChangeDialogFixture : public ::testing::Test {
protected:
    // The default text breaks its line with "\r\n", while the message test below expects the label
    // to hold a plain "\n". The wait lets the window be exposed before a test sends it keys or
    // clicks.
    void open(const std::string& message = "There is Point data change \r\nSelect next button function")
    {
        dialog = std::make_unique<DataChangeDialog>(message);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Dereferences dialog, so open() has to come first in a test.
    template <typename T>
    T* child(const char* name) const
    {
        return namedChild<T>(*dialog, name);
    }

    std::unique_ptr<DataChangeDialog> dialog;
};

TEST_F(DataChangeDialogFixture, EnterAndEscapeLeaveItOpenWithTheAnswerUnchanged)
{
    open();
    auto* back = child<QPushButton>("returnButton");
    // Focus goes to a push button because Qt dialogs normally let Enter press a button and Escape
    // reject, the two defaults that must not take effect here.
    back->setFocus();
    // Each key goes once to the dialog and once to the focused button, since the two handle key
    // events separately.
    for (QWidget* target : {static_cast<QWidget*>(dialog.get()), static_cast<QWidget*>(back)}) {
        for (const auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(dialog->isVisible()) << key;
        }
    }
    EXPECT_EQ(dialog->choice(), DataChangeChoice::None);
}

struct ButtonCase {
    const char* name;
    const char* button;
    const char* caption;
    DataChangeChoice choice;
};

// gtest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class DataChangeButtons : public DataChangeDialogFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(DataChangeButtons, EachButtonGivesItsAnswerAndCloses)
{
    open();
    auto* button = child<QPushButton>(GetParam().button);
    // The comparison is exact, so the trailing spaces in "Return " and "Data Save " count.
    EXPECT_EQ(button->text(), QString::fromLatin1(GetParam().caption));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->choice(), GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataChangeButtons,
    ::testing::Values(ButtonCase{"Return", "returnButton", "Return ", DataChangeChoice::Return},
                      ButtonCase{"DataSave", "dataSaveButton", "Data Save ", DataChangeChoice::DataSave},
                      ButtonCase{"Cancel", "cancelButton", "Cancel(No Save)", DataChangeChoice::Cancel}),
    rowName);

// Closing the window without a button must not leave the answer at None: it counts as Return.
TEST_F(DataChangeDialogFixture, CloseBoxGivesReturn)
{
    open();
    EXPECT_TRUE(dialog->close());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->choice(), DataChangeChoice::Return);
}

TEST_F(DataChangeDialogFixture, ShowsTheMessageWithItsLineBreaksInBlue)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Data Change "));
    auto* message = child<QLabel>("dataChangeMessage");
    EXPECT_EQ(message->text(), QStringLiteral("There is Point data change \nSelect next button function"));
    const QFontMetrics metrics(message->font());
    // Together the two size checks prove that the break is really laid out: the label is at least
    // two text lines high, and narrower than the same text joined into one line.
    EXPECT_GE(message->sizeHint().height(), 2 * metrics.height());
    EXPECT_LT(message->sizeHint().width(), metrics.horizontalAdvance(message->text().replace('\n', ' ')));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(DataChangeDialogFixture, RunModallyItWaitsForAButton)
{
    DataChangeDialog modal("Question");
    // exec() blocks, so the key press and the click are queued beforehand and run inside its event
    // loop. The click is queued from within the first callback and so comes in a later turn; had
    // Escape ended the dialog, the result would not be Accepted with DataSave.
    QTimer::singleShot(0, &modal, [&modal] {
        QTest::keyClick(&modal, Qt::Key_Escape); // ignored: still waiting
        QTimer::singleShot(0, &modal, [&modal] {
            QTest::mouseClick(modal.findChild<QPushButton*>(QStringLiteral("dataSaveButton")), Qt::LeftButton);
        });
    });
    EXPECT_EQ(modal.exec(), QDialog::Accepted);
    EXPECT_EQ(modal.choice(), DataChangeChoice::DataSave);
}

} // namespace
} // namespace servotrim::testing
