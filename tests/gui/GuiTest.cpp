// SPDX-License-Identifier: Apache-2.0
#include "gui/Application.h"
#include "gui/MainWindow.h"
#include "link/PosixSerialDevice.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

namespace servotrim::testing {
namespace {

// Runs the event loop until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// The real device, with every write also handed to a test's observer.
class ObservedDevice final : public SerialDevice {
public:
    bool open(const std::string& path, int baud) override { return real_.open(path, baud); }
    int read(unsigned char* buffer, std::size_t capacity, int timeoutMs) override
    {
        return real_.read(buffer, capacity, timeoutMs);
    }
    bool write(const char* data, std::size_t length) override
    {
        if (onWrite)
            onWrite(std::string(data, length));
        return real_.write(data, length);
    }
    bool waitForInput(int timeoutMs) override { return real_.waitForInput(timeoutMs); }
    bool waitsForInput() const override { return real_.waitsForInput(); }
    void wake() override { real_.wake(); }
    void close() override { real_.close(); }
    bool isOpen() const override { return real_.isOpen(); }
    std::string lastError() const override { return real_.lastError(); }

    std::function<void(const std::string&)> onWrite; // window thread only

private:
    PosixSerialDevice real_;
};

// The real application, offscreen, in a data folder of its own, with a
// scripted Ui that answers message boxes and file choosers in advance.
class Gui : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(SERVOTRIM_SOURCE_DIR) / "data", dir.path(),
                              std::filesystem::copy_options::recursive);
    }

    Application::Options options(const std::string& simulate)
    {
        Application::Options o;
        o.simulate = simulate;
        o.dataDir = dir.path().string();
        o.lockDir = dir.path().string();
        o.systemPorts = false;
        o.ui = &ui;
        return o;
    }

    template <class W>
    static W* find(Application& app, const char* name)
    {
        return namedChild<W>(*app.window(), name);
    }
    static QTabWidget* tabs(Application& app) { return find<QTabWidget>(app, "tabs"); }
    static std::string typeText(Application& app)
    {
        return find<QLineEdit>(app, "controlTypeField")->text().toStdString();
    }
    static std::string statusText(Application& app) { return find<QLabel>(app, "statusLine")->text().toStdString(); }

    bool connect(Application& app, const std::string& type)
    {
        return waitFor([&] { return typeText(app) == type; });
    }

    TempDir dir;
    ScriptedUi ui;
};

TEST_F(Gui, ConnectsToTheVirtualMotorSwitchesTabsAndExitsWithEscape)
{
    Application app(options("direct"));
    ASSERT_FALSE(app.start().has_value());
    MainWindow* window = app.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "ServotrimV1");
    EXPECT_EQ(tabs(app)->tabText(0), " Informatiom ");
    EXPECT_EQ(tabs(app)->tabText(3), "  Command   ");
    EXPECT_EQ(find<QPushButton>(app, "exitButton")->geometry(), QRect(790, 0, 50, 27));

    ASSERT_TRUE(connect(app, "Direct Type")) << typeText(app);
    EXPECT_EQ(app.state().connection.motorType, MotorType::Direct);

    for (int tab : {1, 2, 3, 0}) {
        tabs(app)->setCurrentIndex(tab);
        EXPECT_EQ(app.state().coordination.activePage, tabAt(tab));
        EXPECT_EQ(tabs(app)->currentIndex(), tab);
    }
    EXPECT_TRUE(ui.messages.empty());

    // Enter does nothing; Escape runs the exit sequence and closes the window.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(app.state().coordination.exitRequested);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(app.state().coordination.activePage, Tab::Exiting);
    const std::string settings = dir.read("set/SetFile.set");
    EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 15);
    EXPECT_EQ(settings.substr(settings.size() - 2), "0\n"); // English kept
}

// At rest the pages sleep; a tab change, the operator's keys and the motor's
// answer each bring them back, and they sleep again when done.
TEST_F(Gui, PagesSleepAtRestAndWakeForTheOperatorAndTheMotor)
{
    Application app(options("io"));
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "IO Type")) << typeText(app);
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
    tabs(app)->setCurrentIndex(3);
    tabs(app)->setCurrentIndex(2);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"TQ8 Direct Type or I/O Type  Run at point (Error)"});
    EXPECT_EQ(tabs(app)->currentIndex(), 3);
    EXPECT_EQ(app.state().coordination.activePage, Tab::Command);
}

TEST_F(Gui, TabsNeedAnIdentifiedMotorAndExitButtonLeaves)
{
    Application app(options("direct"));
    ASSERT_FALSE(app.start().has_value());
    tabs(app)->setCurrentIndex(1); // before identification
    EXPECT_EQ(ui.messages, std::vector<std::string>{"TQ8 Type No Find. Error"});
    EXPECT_EQ(tabs(app)->currentIndex(), 0);
    QTest::mouseClick(find<QPushButton>(app, "exitButton"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !app.window()->isVisible(); }, 5000));
}

TEST_F(Gui, BacksUpAndRestoresThroughTheButtonsAndFileChooser)
{
    Application app(options("io"));
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "IO Type")) << typeText(app);

    const std::string file = (dir.path() / "motor backup.txt").string();
    ui.saveAnswers.push_back(file);
    QTest::mouseClick(find<QPushButton>(app, "backupButton"), Qt::LeftButton);
    EXPECT_TRUE(app.state().coordination.backupRunning);
    ASSERT_TRUE(waitFor([&] { return !app.state().coordination.backupRunning; }, 20000)) << statusText(app);
    EXPECT_EQ(statusText(app), "");
    const std::string saved = readFile(file);
    // 99 parameter lines and 8 points of two lines each, every line CR LF.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 99 + 16);
    EXPECT_NE(saved.find("ZL7.1="), std::string::npos);

    ui.openAnswers.push_back(file);
    QTest::mouseClick(find<QPushButton>(app, "restoreButton"), Qt::LeftButton);
    EXPECT_TRUE(app.state().coordination.restoreRunning);
    ASSERT_TRUE(waitFor([&] { return !app.state().coordination.restoreRunning; }, 20000)) << statusText(app);
    EXPECT_EQ(statusText(app), "");
    EXPECT_EQ(ui.fileFilters, (std::vector<std::string>{"Text File (*.txt)", "(*.txt)"}));
    EXPECT_TRUE(ui.messages.empty());
}

// A message box opened by the exit sequence (settings not written) runs an
// event loop while the timer keeps firing: the window must not close under
// it, and the echo option and the lock still go out before it closes.
TEST_F(Gui, FailedSettingsWriteAtExitStillRestoresAndLocksBeforeClosing)
{
    std::filesystem::remove(dir.path() / "set/SetFile.set");
    std::filesystem::create_directory(dir.path() / "set/SetFile.set"); // cannot be replaced by a file

    ObservedDevice device;
    auto o = options("direct");
    o.device = &device;
    Application app(o);
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(connect(app, "Direct Type")) << typeText(app);
    ui.messages.clear();

    std::vector<std::string> events;
    device.onWrite = [&](const std::string& text) {
        events.push_back(text + (app.window()->isVisible() ? "" : " (after close)"));
    };
    ui.onMessage = [&](std::string_view text) {
        events.push_back("message: " + std::string(text));
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 400) // as long as 40 timer periods
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        events.push_back("message closed");
    };

    QTest::keyClick(app.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !app.window()->isVisible(); }, 5000));
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::vector<std::string> expected = {"W.1=6049,K90.1=0\r\n$.1\r\n", "message: " + ui.messages[0],
                                               "message closed", "K66.1=1\r\n$.1\r\n", "W.1=0\r\n"};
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
    ASSERT_TRUE(waitFor([&] { return !app.state().coordination.homingActive; }, 10000));

    const std::string trace = readFile(o.traceFile);
    EXPECT_NE(trace.find(" > K20.1\\r\\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" < K20.1="), std::string::npos) << trace;
    EXPECT_NE(trace.find("W.1=****"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("6049"), std::string::npos) << trace;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Gui, NoSerialPortEndsWithMinusOne)
{
    auto o = options("direct");
    o.simulate.reset();
    Application app(o);
    EXPECT_EQ(app.start(), -1);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"COM Port Not Find!\r\nSoft EXIT."});
}

TEST_F(Gui, SecondInstanceIsRefused)
{
    Application first(options("direct"));
    ASSERT_FALSE(first.start().has_value());
    Application second(options("direct"));
    EXPECT_EQ(second.start(), -9);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"The program is already in the start-up!"});
}

} // namespace
} // namespace servotrim::testing

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
