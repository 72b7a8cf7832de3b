// SPDX-License-Identifier: Apache-2.0
#include "gui/graph/GraphWindow.h"
#include "gui/QtUi.h"
#include "gui/graph/PlotPanel.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/PageFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace servotrim::testing {
namespace {

// The graph window's wiring on the fake link: the behaviour itself is tested
// on GraphWindowLogic and PlotPanelLogic.
class GraphWindowFixture : public PageFixture {
protected:
    // Settings and the caption file are in place before the window is built. The fourth line of
    // the file, "Time", is the title the first test expects on the time group.
    void SetUp() override
    {
        settings.language = 0;
        dir.write("set/GraphToolDoc.txt", "Plot\nData\nScale\nTime\nScale:\nMotor\nStatus:\nError:\n");
        openPort();
        // The first opening builds the window and later ones refresh the same object, so a test
        // can close and reopen it and still use its pointer.
        graph.setOpenHook([this] {
            if (!window)
                window = std::make_unique<GraphWindow>(graph, tool);
            window->refresh();
        });
        graph.openGraphWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Drops what the opening wrote, so tests can compare the whole list of writes with their
        // own actions.
        transcript.clear();
    }

    template <typename T>
    T* child(const char* name) const
    {
        return namedChild<T>(*window, name);
    }

    // The order matters: graph is built on tool, and window on both. Destruction runs in reverse,
    // so the window goes before the logic it was given.
    PlotPanelLogic tool{settings, sampling, samples};
    GraphWindowLogic graph{ctx, tool};
    std::unique_ptr<GraphWindow> window;
};

TEST_F(GraphWindowFixture, OpensWithTheSetUpShownAndThePanelInPlace)
{
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->plotPanel()->pos(), QPoint(64, 5));
    EXPECT_EQ(child<QComboBox>("kindList0")->count(), 12);
    EXPECT_EQ(child<QComboBox>("kindList0")->currentText(), QStringLiteral("Current position"));
    EXPECT_EQ(child<QComboBox>("kindList3")->currentText(), QStringLiteral("Voltage"));
    EXPECT_EQ(child<QLineEdit>("scaleField0")->text(), QStringLiteral("2000"));
    EXPECT_EQ(child<QLineEdit>("timeScaleField")->text(), QStringLiteral("400"));
    EXPECT_EQ(child<QGroupBox>("timeGroup")->title(), QStringLiteral("Time"));
    EXPECT_EQ(child<QLabel>("valueLabel0")->text(), QStringLiteral(" 25"));
    EXPECT_EQ(child<QLabel>("valueLabel10")->geometry(), QRect(30, 550, 32, 16));
    EXPECT_EQ(child<QLabel>("timeLabel12")->geometry(), QRect(656, 615, 48, 14));
    EXPECT_EQ(child<QLabel>("timeCaption")->text(), QStringLiteral("( * Scale  msec)"));
    EXPECT_EQ(child<QPushButton>("channelButton3")->styleSheet(), colourStyle(Rgb{0, 200, 0}));
}

// The steps share one window and build on each other. The exact list of writes checked at the stop
// button also shows that none of the earlier steps sent anything.
TEST_F(GraphWindowFixture, ControlsReachTheLogic)
{
    auto* kinds = child<QComboBox>("kindList2");
    kinds->setFocus();
    QTest::keyClick(kinds, Qt::Key_Down); // "Current current" -> "Load factor"
    EXPECT_EQ(settings.graphChannel2Quantity, 7);
    // The new quantity leaves a restart pending; nothing has been written at this point.
    EXPECT_EQ(graph.restartState(), GraphWindowLogic::RestartState::StopPending);

    auto* ch1 = child<QPushButton>("channelButton1");
    QTest::mouseClick(ch1, Qt::LeftButton);
    EXPECT_TRUE(tool.channelHidden(1));
    EXPECT_EQ(ch1->styleSheet(), colourStyle(Rgb{110, 110, 110}));

    auto* time = child<QLineEdit>("timeScaleField");
    time->clear();
    // The keys arrive one at a time, as from a user. The field ends at 200 rather than the typed
    // 250, and the setting must agree with what is displayed.
    QTest::keyClicks(time, "250");
    EXPECT_EQ(time->text(), QStringLiteral("200"));
    EXPECT_EQ(settings.graphTimeScale, 200);

    auto* scale = child<QLineEdit>("scaleField1");
    scale->clear();
    // An entry of "0" is replaced by "1" at once, which is why the next key, "5", makes "15" and
    // not "5" or "05".
    QTest::keyClicks(scale, "0");
    EXPECT_EQ(scale->text(), QStringLiteral("1"));
    QTest::keyClicks(scale, "5"); // "15": taken as typed
    EXPECT_EQ(scale->text(), QStringLiteral("15"));
    EXPECT_EQ(settings.graphSpeedScale, 15);

    QTest::mouseClick(child<QPushButton>("stopButton"), Qt::LeftButton);
    EXPECT_EQ(transcript.writes(), std::vector<std::string>{"].1\r\n"});

    auto* pause = child<QPushButton>("pauseButton");
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(tool.paused());
    // The button's checked state has to match the logic after both clicks, so the two cannot drift
    // apart.
    EXPECT_TRUE(pause->isChecked());
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(tool.paused());
    EXPECT_FALSE(pause->isChecked());

    QTest::mouseClick(child<QPushButton>("plotSwitch"), Qt::LeftButton);
    EXPECT_FALSE(sampling.on());
}

TEST_F(GraphWindowFixture, StatusAndErrorBoxesFollowTheStatusWord)
{
    connection.motorStatusWord = 0x0041;
    // tick() lets the logic take in the new status word, and refresh() then copies the result to
    // the widgets. The box shows the word as four hex digits, so 0x0041 keeps its leading zeros.
    graph.tick();
    window->refresh();
    EXPECT_EQ(child<QLineEdit>("statusBox")->text(), QStringLiteral("0x0041"));
    EXPECT_EQ(child<QLineEdit>("errorBox")->text(), QStringLiteral("overflow error"));
    EXPECT_EQ(child<QLineEdit>("errorBox")->styleSheet(), colourStyle(Rgb{255, 2, 2}));
}

TEST_F(GraphWindowFixture, CloseButtonAndEscapeHideThroughTheLogic)
{
    QTest::mouseClick(child<QPushButton>("closeButton"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Closing sends a single write that holds two commands, each ended by "\r\n"; the list has one
    // element, not two.
    EXPECT_EQ(transcript.writes(), std::vector<std::string>{"W.1=6049,K90.1=0\r\n$.1\r\n"});

    // Reopening goes through the hook, which shows the same window again, so Escape is tried on
    // the object that was just hidden.
    graph.openGraphWindow();
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(sampling.on());

    graph.openGraphWindow();
    window->close(); // the close box
    EXPECT_FALSE(window->isVisible());
    // The window system's close must also reach the logic; hiding the widget alone would leave
    // shown set.
    EXPECT_FALSE(graph.controls().shown);
}

TEST_F(GraphWindowFixture, PanelAndSavedPictureShowTheCurves)
{
    // With a scale of 200 the value 4000 is 20 units, drawn 200 pixels up, so 10 pixels each. The
    // axis is at y = 300, which puts the curve at y = 100.
    settings.graphPositionScale = 200;
    settings.graphTimeScale = 10; // the second sample 12 pixels left of the newest
    // CH0 at 4000 is 200 pixels above the axis; the others sit on it.
    ASSERT_TRUE(parseSampleLine(samples, "01,4000,0,0,0\r"));
    // A second equal sample gives CH0 a flat line between the two points, so the pixel tested at x
    // = 585 does not depend on a slope.
    ASSERT_TRUE(parseSampleLine(samples, "01,4000,0,0,0\r"));
    const QColor red(255, 0, 0);

    // The panel's own paint, one pixel of border around the client area.
    const QImage shown = window->plotPanel()->grab().toImage();
    // The grab includes the border, so client point (585, 100) is image point (586, 101). The
    // second check takes a spot away from the curves to show that the background is white.
    EXPECT_EQ(shown.pixelColor(1 + 585, 1 + 100), red);
    EXPECT_EQ(shown.pixelColor(1 + 310, 1 + 210), QColor(Qt::white));

    const auto path = dir.path() / "plot.png";
    // The answer is queued before the click, and answerNext() then delivers it. The picture is
    // looked for after that, and an empty message list means no failure was reported.
    ui.saveAnswers.push_back(path.string());
    QTest::mouseClick(child<QPushButton>("savePngButton"), Qt::LeftButton);
    ASSERT_TRUE(ui.answerNext());
    EXPECT_TRUE(ui.messages.empty());
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(path.string())));
    EXPECT_EQ(saved.size(), QSize(kPlotClientWidth, kPlotClientHeight));
    // The saved picture has exactly the client size, without a border, so the coordinates are used
    // here without the shift by one.
    EXPECT_EQ(saved.pixelColor(585, 100), red);
    EXPECT_EQ(saved.pixelColor(585, 300), QColor(0, 255, 0)); // CH3 drawn last, over the axis
}

} // namespace
} // namespace servotrim::testing
