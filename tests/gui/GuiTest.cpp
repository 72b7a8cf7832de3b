#include "gui/Application.h"
#include "gui/ComConfigPage.h"
#include "gui/MainWindow.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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

// The real application, offscreen, in a data folder of its own. Message
// boxes are answered (and recorded) as they appear.
class Gui : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(SERVOTRIM_SOURCE_DIR) / "data", dir.path(),
                              std::filesystem::copy_options::recursive);
        QObject::connect(&answer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.push_back(box->text().toStdString());
                box->accept();
            }
        });
        answer_.start(20);
    }

    Application::Options options(const std::string& simulate)
    {
        Application::Options o;
        o.simulate = simulate;
        o.dataDir = dir.path().string();
        o.lockDir = dir.path().string();
        o.systemPorts = false;
        return o;
    }

    static std::string typeText(Application& app) { return app.connectionPage()->typeField()->text().toStdString(); }

    TempDir dir;
    std::vector<std::string> messages;

private:
    QTimer answer_;
};

TEST_F(Gui, ConnectsToTheVirtualMotorSwitchesTabsAndExitsWithEscape)
{
    Application app(options("direct"));
    ASSERT_FALSE(app.start().has_value());
    MainWindow* window = app.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "ServotrimV1");
    EXPECT_EQ(window->tabs()->tabText(0), " Informatiom ");
    EXPECT_EQ(window->tabs()->tabText(3), "  Command   ");
    EXPECT_EQ(window->exitButton()->geometry(), QRect(790, 0, 50, 27));

    ASSERT_TRUE(waitFor([&] { return typeText(app) == "Direct Type"; })) << typeText(app);
    EXPECT_EQ(app.state().motorType, 2);

    for (int tab : {1, 2, 3, 0}) {
        window->tabs()->setCurrentIndex(tab);
        EXPECT_EQ(app.state().activePage, tab);
        EXPECT_EQ(window->tabs()->currentIndex(), tab);
    }
    EXPECT_TRUE(messages.empty());

    // Enter does nothing; Escape runs the exit sequence and closes the window.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(app.state().exitRequest, 0);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 5000));
    EXPECT_EQ(app.state().activePage, 99);
    const std::string settings = dir.read("set/SetFile.set");
    EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 15);
    EXPECT_EQ(settings.substr(settings.size() - 2), "0\n"); // English kept
}

TEST_F(Gui, PulseMotorRefusesTheMotionTab)
{
    Application app(options("pulse"));
    ASSERT_FALSE(app.start().has_value());
    ASSERT_TRUE(waitFor([&] { return typeText(app) == "Pulse Type"; })) << typeText(app);
    app.window()->tabs()->setCurrentIndex(3);
    app.window()->tabs()->setCurrentIndex(2);
    EXPECT_EQ(messages, std::vector<std::string>{"TQ8 Direct Type or I/O Type  Run at point (Error)"});
    EXPECT_EQ(app.window()->tabs()->currentIndex(), 3);
    EXPECT_EQ(app.state().activePage, 3);
}

TEST_F(Gui, TabsNeedAnIdentifiedMotorAndExitButtonLeaves)
{
    Application app(options("direct"));
    ASSERT_FALSE(app.start().has_value());
    app.window()->tabs()->setCurrentIndex(1); // before identification
    EXPECT_EQ(messages, std::vector<std::string>{"TQ8 Type No Find. Error"});
    EXPECT_EQ(app.window()->tabs()->currentIndex(), 0);
    QTest::mouseClick(app.window()->exitButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !app.window()->isVisible(); }, 5000));
}

TEST_F(Gui, NoSerialPortEndsWithMinusOne)
{
    auto o = options("direct");
    o.simulate.reset();
    Application app(o);
    EXPECT_EQ(app.start(), -1);
    EXPECT_EQ(messages, std::vector<std::string>{"COM Port Not Find!\nSoft EXIT."});
}

TEST_F(Gui, SecondInstanceIsRefused)
{
    Application first(options("direct"));
    ASSERT_FALSE(first.start().has_value());
    Application second(options("direct"));
    EXPECT_EQ(second.start(), -9);
    EXPECT_EQ(messages, std::vector<std::string>{"The program is already in the start-up!"});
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
