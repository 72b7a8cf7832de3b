// SPDX-License-Identifier: Apache-2.0
#include "gui/MainWindow.h"
#include "tests/gui/AppFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>

namespace servotrim::testing {
namespace {

using Gui = AppFixture;

// Drives the whole program through its main window, mostly on a simulated motor, with the keys,
// clicks and tab changes an operator would use. Results are read from the application's state, the
// widgets' text, the files written and the dialogs the driver has noted. Much of the work runs on
// timers after the triggering call has returned, so such results are awaited with waitFor, which
// keeps the event loop turning. An answer to a dialog is scripted before the event loop gets a
// chance to show that dialog.
TEST_F(Gui, ConnectsToTheVirtualMotorSwitchesTabsAndExitsWithEscape)
{
    Application app(options("direct"));
    // An empty result means the program is up; a value is the exit code it ends with, as the
    // second instance's -9 below.
    ASSERT_FALSE(app.start().has_value());
    MainWindow* window = app.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "ServotrimV1");
    EXPECT_EQ(tabs(app)->tabText(0), " Informatiom ");
    EXPECT_EQ(tabs(app)->tabText(3), "  Command   ");
    EXPECT_EQ(find<QPushButton>(app, "exitButton")->geometry(), QRect(790, 0, 50, 27));

    ASSERT_TRUE(connect(app, "Direct Type")) << typeText(app);
    EXPECT_EQ(app.state().connection.motorType, MotorType::Direct);

    // Page 0 comes last because it is already the current one: setting the same index again would
    // signal no change and test nothing.
    for (int tab : {1, 2, 3, 0}) {
        tabs(app)->setCurrentIndex(tab);
        // Read without waiting, so the change has to be handled inside setCurrentIndex, by the
        // signal it emits.
        EXPECT_EQ(app.state().coordination.activePage, tabAt(tab));
        EXPECT_EQ(tabs(app)->currentIndex(), tab);
    }
    EXPECT_TRUE(dialogs.seen.empty());

    // Enter does nothing; Escape runs the exit sequence and closes the window.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(app.state().coordination.exitRequested);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(app.state().coordination.activePage, Tab::Exiting);
    const std::string settings = dir.read("set/SetFile.set");
    EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 15);
    // The file ends with the language line, so its last two characters are the digit and the line
    // feed.
    EXPECT_EQ(settings.substr(settings.size() - 2), "0\n"); // English kept
}

// At rest the pages sleep; a tab change, the operator's keys and the motor's
// answer each bring them back, and they sleep again when done.
TEST_F(Gui, PagesSleepAtRestAndWakeForTheOperatorAndTheMotor)
{
    Application app(options("io"));
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "IO Type")) << typeText(app);
    // The pages must be seen asleep first, or the check after the tab change could not tell waking
    // from never having slept.
    ASSERT_TRUE(waitFor([&] { return !app.pagesTicking(); }, 5000));

    tabs(app)->setCurrentIndex(3);
    EXPECT_TRUE(app.pagesTicking());
    ASSERT_TRUE(waitFor([&] { return !app.pagesTicking(); }, 5000));

    auto* line = find<QLineEdit>(app, "commandLine");
    QTest::keyClicks(line, "?85.1");
    QTest::keyClick(line, Qt::Key_Return);
    auto* received = find<QPlainTextEdit>(app, "receivedBox");
    EXPECT_TRUE(waitFor([&] { return received->toPlainText().contains(QStringLiteral("ID.1=")); }, 5000))
        << received->toPlainText().toStdString();
    EXPECT_TRUE(waitFor([&] { return !app.pagesTicking(); }, 5000));
}

TEST_F(Gui, PulseMotorRefusesTheMotionTab)
{
    Application app(options("pulse"));
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "Pulse Type")) << typeText(app);
    // Going to tab 3 first shows that the refusal returns to the page the operator came from, not
    // simply to the first one.
    tabs(app)->setCurrentIndex(3);
    dialogs.thenOk();
    tabs(app)->setCurrentIndex(2);
    // Both conditions count: the script can be used up while the box is still on the screen.
    ASSERT_TRUE(waitFor([&] { return dialogs.scripted() == 0 && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"messageBox: TQ8 Direct Type or I/O Type  Run at point (Error)"});
    EXPECT_EQ(tabs(app)->currentIndex(), 3);
    EXPECT_EQ(app.state().coordination.activePage, Tab::Command);
}

TEST_F(Gui, TabsNeedAnIdentifiedMotorAndExitButtonLeaves)
{
    Application app(options("direct"));
    ASSERT_FALSE(app.start().has_value());
    dialogs.thenOk();
    tabs(app)->setCurrentIndex(1); // before identification
    // The tab is already back before the box has been answered.
    EXPECT_EQ(tabs(app)->currentIndex(), 0);
    ASSERT_TRUE(waitFor([&] { return dialogs.scripted() == 0 && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"messageBox: TQ8 Type No Find. Error"});
    QTest::mouseClick(find<QPushButton>(app, "exitButton"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !app.window()->isVisible(); }, 5000));
}

TEST_F(Gui, BacksUpAndRestoresThroughTheButtonsAndFileChooser)
{
    Application app(options("io"));
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "IO Type")) << typeText(app);

    const std::string file = (dir.path() / "motor backup.txt").string();
    dialogs.thenChoose("saveFileChooser", file);
    QTest::mouseClick(find<QPushButton>(app, "backupButton"), Qt::LeftButton);
    EXPECT_FALSE(app.state().coordination.backupRunning); // not before the chooser closed
    // Wait for the start, then for the end. The flag is still false while the chooser is up, so
    // waiting for false alone would pass at once.
    ASSERT_TRUE(waitFor([&] { return app.state().coordination.backupRunning; }));
    ASSERT_TRUE(waitFor([&] { return !app.state().coordination.backupRunning; }, 20000)) << statusText(app);
    EXPECT_EQ(statusText(app), "");
    const std::string saved = readFile(file);
    // 99 parameter lines and 8 points of two lines each, every line CR LF.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 99 + 16);
    EXPECT_NE(saved.find("ZL7.1="), std::string::npos);

    dialogs.thenChoose("openFileChooser", file);
    QTest::mouseClick(find<QPushButton>(app, "restoreButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return app.state().coordination.restoreRunning; }));
    ASSERT_TRUE(waitFor([&] { return !app.state().coordination.restoreRunning; }, 20000)) << statusText(app);
    EXPECT_EQ(statusText(app), "");
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"saveFileChooser", "openFileChooser"}));
}

// The exit's own box (settings not written) is shown after the exit lines
// went out, and the window stays until the operator has closed it.
TEST_F(Gui, FailedSettingsWriteAtExitWaitsForItsBoxAfterRestoringAndLocking)
{
    // The file has to go first, since create_directory cannot take a name that a file still holds.
    std::filesystem::remove(dir.path() / "set/SetFile.set");
    std::filesystem::create_directory(dir.path() / "set/SetFile.set"); // cannot be replaced by a file

    // Declared before the Application, which gets its address through the options, so that it is
    // destroyed after it.
    ObservedDevice device;
    auto o = options("direct");
    o.device = &device;
    dialogs.thenOk(); // the settings cannot be read either
    Application app(o);
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "Direct Type")) << typeText(app);
    ASSERT_TRUE(waitFor([&] { return dialogs.scripted() == 0; }));
    // Forget the start-up box, so that entry 0 below is the box of the exit.
    dialogs.seen.clear();

    std::vector<std::string> events;
    // Recording starts only now, which keeps the connection's traffic out of the list. A write
    // after the window has closed gets a suffix and so fails the comparison.
    device.onWrite = [&](const std::string& text) {
        events.push_back(text + (app.window()->isVisible() ? "" : " (after close)"));
    };
    dialogs.holdMs = 1500; // far beyond the exit's 200 ms
    // If the exit closed the window after its 200 ms without waiting, this answer at 1500 ms would
    // be noted as "closing the box (after close)".
    dialogs.then("messageBox", [&](QWidget* box) {
        events.push_back(std::string("closing the box") + (app.window()->isVisible() ? "" : " (after close)"));
        QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::LeftButton);
    });

    QTest::keyClick(app.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !app.window()->isVisible(); }, 8000));
    ASSERT_EQ(dialogs.seen.size(), 1u);
    // rfind with position 0 matches only at the start, so the rest of the box's text is left open.
    EXPECT_EQ(dialogs.seen[0].rfind("messageBox: File Write Open Error", 0), 0u) << dialogs.seen[0];
    // K66 goes back and is read back (as often as it takes) before it is saved.
    events.erase(std::unique(events.begin(), events.end()), events.end());
    // Only neighbouring repeats were folded: three reads of K66.1 in a row count as one, while the
    // order of differing entries must match exactly.
    const std::vector<std::string> expected = {
        "W.1=6049,K90.1=0\r\n$.1\r\n", "K66.1=1\r\n", "K66.1\r\n", "$.1\r\n", "W.1=0\r\n", "closing the box"};
    EXPECT_EQ(events, expected);
}

TEST_F(Gui, CommandTabSendsTypedLinesShowsRepliesAndTracesTheTraffic)
{
    auto o = options("direct");
    o.traceFile = (dir.path() / "trace.txt").string();
    Application app(o);
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "Direct Type")) << typeText(app);
    tabs(app)->setCurrentIndex(3);

    auto* line = find<QLineEdit>(app, "commandLine");
    auto* received = find<QPlainTextEdit>(app, "receivedBox");
    auto* sent = find<QPlainTextEdit>(app, "sentBox");
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("K20.1"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(line->text(), "");
    EXPECT_EQ(sent->toPlainText(), "K20.1\n");
    ASSERT_TRUE(waitFor([&] { return received->toPlainText().contains(QStringLiteral("K20.1=")); }, 5000))
        << received->toPlainText().toStdString();

    QTest::keyClick(line, Qt::Key_Up); // the line sent comes back
    EXPECT_EQ(line->text(), "K20.1");

    QTest::mouseClick(find<QPushButton>(app, "homeButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !app.state().homing.active(); }, 10000));

    // The program is still running here, so the trace must reach the file without waiting for the
    // exit.
    const std::string trace = readFile(o.traceFile);
    // The trace spells CR LF as backslash letters, hence the doubled backslashes.
    EXPECT_NE(trace.find(" > K20.1\\r\\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" < K20.1="), std::string::npos) << trace;
    EXPECT_NE(trace.find("W.1=****"), std::string::npos) << trace;
    // W.1=6049 has to appear as W.1=****, and the number may not turn up anywhere else in the
    // trace either.
    EXPECT_EQ(trace.find("6049"), std::string::npos) << trace;
    EXPECT_TRUE(dialogs.seen.empty());
}

// The window shows with the page it opens on; the pages behind the other
// tabs are built once it is on the screen (that they tick, the tests after
// the connection show).
TEST_F(Gui, PagesBehindTheOtherTabsAreBuiltOnceTheWindowIsUp)
{
    Application app(options("io"));
    ASSERT_FALSE(app.start().has_value());
    EXPECT_NE(app.window()->findChild<QWidget*>(QStringLiteral("portList")), nullptr);
    // Plain findChild, because a missing widget is the right answer here.
    EXPECT_EQ(app.window()->findChild<QWidget*>(QStringLiteral("plusButton")), nullptr);
    EXPECT_EQ(app.window()->findChild<QWidget*>(QStringLiteral("commandLine")), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window()));
    ASSERT_TRUE(waitFor([&] { return app.window()->findChild<QWidget*>(QStringLiteral("commandLine")) != nullptr; }));
    // Checked without a wait of its own: once the command page is there, the motion page must be
    // too.
    EXPECT_NE(app.window()->findChild<QWidget*>(QStringLiteral("plusButton")), nullptr);
}

TEST_F(Gui, NoSerialPortEndsWithMinusOneAfterTheWindowShowed)
{
    auto o = options("direct");
    // Without a simulated motor the program looks for a real serial port, so the outcome rests on
    // the machine offering none.
    o.simulate.reset();
    Application app(o);
    ASSERT_FALSE(app.start().has_value());
    // The window is up at once, its lists hidden while the page waits.
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_EQ(statusText(app), ConnectionPage::kLookingForMotor);
    EXPECT_FALSE(find<QWidget>(app, "portList")->isVisible());
    dialogs.thenOk();
    // start() has long returned, so the exit code is reported through endedWith() instead.
    ASSERT_TRUE(waitFor([&] { return app.endedWith().has_value(); }));
    EXPECT_EQ(app.endedWith(), -1);
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"messageBox: COM Port Not Find!\nSoft EXIT."});
}

TEST_F(Gui, SecondInstanceIsRefused)
{
    // Stays alive to the end of the test, so that the second one meets a running program.
    Application first(options("direct"));
    ASSERT_FALSE(first.start().has_value());
    Application second(options("direct"));
    EXPECT_EQ(second.start(), -9);
    dialogs.thenOk();
    // Shows the box and returns once it is answered, so the list can be checked straight away.
    second.showPendingDialogs();
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"messageBox: The program is already in the start-up!"});
}

} // namespace
} // namespace servotrim::testing

// The tests need a QApplication that outlives them all, so it is created here, around the run.
int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
