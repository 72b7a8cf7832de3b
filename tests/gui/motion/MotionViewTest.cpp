// SPDX-License-Identifier: Apache-2.0
#include "gui/motion/MotionView.h"
#include "gui/PageHeartbeat.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/PageFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <memory>

namespace servotrim::testing {
namespace {

// The Motion Data page's wiring on the fake link; the behaviour itself is
// tested on MotionPage.
class MotionPageFixture : public PageFixture {
protected:
    // Language, motor type, caption file and active page are set before the view is built, and the
    // answering motor is installed before any read starts. Clearing the transcript last keeps the
    // writes of the set-up out of the tests.
    void SetUp() override
    {
        settings.language = 0;
        connection.motorType = MotorType::Direct;
        dir.write("set/MotionDataDoc.txt", "Rep\nTS\nServo\nSt\nPos\nSpd\nTq\nAl\n");
        openPort();
        coordination.activePage = MotionPage::kPage;
        // A motor that answers every point query: point n has position 1000 n
        // and speed 100 + n (0 for point 0).
        device.onWrite = [this](const std::string& text) {
            // Answers texts that start with 'V' and carry no '='. Everything else, including
            // writes that set a value, gets no reply.
            if (text.size() < 4 || text[0] != 'V' || text.find('=') != std::string::npos)
                return;
            // std::stoi stops at the first character that is not a digit, so what follows the
            // point number is dropped and n holds the bare number used to build the replies.
            const std::string n = std::to_string(std::stoi(text.substr(1)));
            const int speed = n == "0" ? 0 : 100 + std::stoi(n);
            // Feeds seven replies for one query, each ended by "\r". For point 17 they include
            // "P17.1=17000" and "S17.1=117"; for point 0 the position is "0000" and the speed 0.
            device.feed("V" + n + ".1=1\rP" + n + ".1=" + n + "000\rS" + n + ".1=" + std::to_string(speed) + "\rA" + n +
                        ".1=1\rD" + n + ".1=2\rM" + n + ".1=3\rQ" + n + ".1=4\r");
        };
        view = std::make_unique<MotionView>(page);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        transcript.clear();
    }

    // Timer ticks, called by hand; the receiver takes in what came between.
    void run(int n)
    {
        // The order is fixed: drain() hands over the replies to earlier queries, tick() works on
        // them and may ask again, and refresh() shows the result. A reply fed during a tick is
        // therefore taken in by the next round, not the same one.
        for (int i = 0; i < n; ++i) {
            drain();
            page.tick();
            view->refresh();
        }
    }

    void enter()
    {
        // Enters the page and ticks until its read is over. The first round always runs, because
        // readingPage() may still be 0 before the first tick. The limit of 40 rounds keeps a read
        // that never ends from hanging the test.
        page.afterTabSwitch({Tab::Information, MotionPage::kPage});
        for (int i = 0; i < 40 && (i == 0 || page.readingPage() != 0); ++i)
            run(1);
        transcript.clear();
    }

    template <typename T>
    T* child(const QString& name) const
    {
        return namedChild<T>(*view, name);
    }
    // Joins a base name and a row number into the widget's object name: "positionEdit" and 3 give
    // "positionEdit3".
    QLineEdit* cell(const char* base, int row) const
    {
        return child<QLineEdit>(QString::fromLatin1(base) + QString::number(row));
    }

    // The view is built on page, so page is declared first. The heartbeat comes last and is thus
    // destroyed first, before the view and the page that its callbacks use.
    MotionPage page{ctx};
    std::unique_ptr<MotionView> view;
    PageHeartbeat heartbeat; // the tool's 25 ms beat, ticking this page alone

    // For tests that need the real timer; the others tick by hand through run(). The callbacks
    // hold the view's raw pointer and this fixture, so the view must exist before the call.
    void startTicking()
    {
        heartbeat.add(
            view.get(), [v = view.get()] { v->tick(); }, [this] { return page.wantsTicks(); });
        heartbeat.wake();
    }
};

TEST_F(MotionPageFixture, ShowsTheReadGreyingRowsUntilTheyAreIn)
{
    page.afterTabSwitch({Tab::Information, MotionPage::kPage});
    // One round sends queries, but their replies wait for the next drain(), so row 3 is still grey
    // and empty.
    run(1);
    EXPECT_TRUE(cell("positionEdit", 3)->styleSheet().contains(QStringLiteral("background")));
    EXPECT_EQ(cell("positionEdit", 3)->text(), QString());
    // Switches to the page again and this time reads to the end. The expected cells follow the
    // fake motor's rule: 3 * 1000 = 3000 for a position and 100 + 8 = 108 for a speed.
    enter();
    EXPECT_EQ(cell("positionEdit", 3)->text(), QStringLiteral("3000"));
    EXPECT_EQ(cell("speedEdit", 8)->text(), QStringLiteral("108"));
    EXPECT_FALSE(cell("positionEdit", 3)->styleSheet().contains(QStringLiteral("background")));
    EXPECT_EQ(child<QComboBox>("modeBox3")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>("modeBox0")->currentIndex(), -1); // speed 0: no selection
    EXPECT_EQ(child<QComboBox>("modeBox0")->count(), 4);
    // Row 0 offers four modes, while row 1 has a further entry at index 4.
    EXPECT_EQ(child<QComboBox>("modeBox1")->itemText(4), QStringLiteral("......."));
    EXPECT_EQ(child<QPushButton>("runButton0")->text(), QStringLiteral(" 0"));
    EXPECT_EQ(child<QPushButton>("pageButton0")->text(), QStringLiteral("1 -- 8"));
    EXPECT_TRUE(child<QPushButton>("pageButton3")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("maxTorqueEdit8")->isVisible());
    EXPECT_EQ(child<QLabel>("repeatLabel")->text(), QStringLiteral("Rep"));
    EXPECT_EQ(child<QLabel>("alarmLabel")->text(), QStringLiteral("Al"));
    EXPECT_EQ(child<QLineEdit>("repeatEdit")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>("testSpeedEdit")->text(), QStringLiteral("100"));
    EXPECT_EQ(child<QLineEdit>("inchingStepEdit")->text(), QStringLiteral("100"));
}

TEST_F(MotionPageFixture, TypingReachesTheLogicAndColoursTheMarkedCell)
{
    enter();
    auto* speed = cell("speedEdit", 2);
    speed->setFocus();
    // Puts the cursor behind the "102" that was read for point 2, so typing "5" appends and gives
    // "1025".
    speed->end(false);
    QTest::keyClicks(speed, "5");
    EXPECT_EQ(page.row(2).values[1], "1025");
    EXPECT_TRUE(page.marked(2, MotionPage::Speed));
    EXPECT_TRUE(speed->styleSheet().contains(QStringLiteral("rgb(128, 0, 190)")));
    // The mark belongs to a single cell: another cell in the same row keeps its normal colour.
    EXPECT_FALSE(cell("accelEdit", 2)->styleSheet().contains(QStringLiteral("rgb(128, 0, 190)")));
    // The page does not write the text back under the cursor.
    speed->setCursorPosition(1);
    // QLineEdit::setText() would move the cursor to the end, so a cursor still at 1 after two
    // refreshes shows that the text was left alone.
    run(2);
    EXPECT_EQ(speed->cursorPosition(), 1);

    auto* mode = child<QComboBox>("modeBox5");
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(page.row(5).mode, 2);
    EXPECT_TRUE(page.marked(5, MotionPage::Mode));

    // The field starts at "1", so the typed "2" makes "12".
    QTest::keyClicks(child<QLineEdit>("repeatEdit"), "2");
    EXPECT_EQ(page.controls().repeatText, "12");
}

TEST_F(MotionPageFixture, PageButtonsSwitchAndTheMessageLineShowsTheOutcome)
{
    enter();
    QTest::mouseClick(child<QPushButton>("pageButton2"), Qt::LeftButton);
    EXPECT_EQ(page.currentPage(), 2);
    // A page holds eight points, so row 1 of page 2 is point 2 * 8 + 1 = 17. The captions change
    // at once, while the cells stay empty until the new points are read.
    EXPECT_EQ(child<QPushButton>("runButton1")->text(), QStringLiteral("17"));
    EXPECT_EQ(cell("positionEdit", 1)->text(), QString());
    run(12);
    EXPECT_EQ(cell("positionEdit", 1)->text(), QStringLiteral("17000"));
    EXPECT_TRUE(child<QPushButton>("pageButton2")->styleSheet().contains(QStringLiteral("rgb(0, 0, 255)")));

    // Cleared so that the queries of the page read do not count among the ten writes of the save,
    // the last of which must be "$.1".
    transcript.clear();
    QTest::mouseClick(child<QPushButton>("saveToMotorButton"), Qt::LeftButton);
    EXPECT_EQ(transcript.writes().size(), 10u);
    EXPECT_EQ(transcript.writes().back(), "$.1\r\n");

    page.stopRun();
    // stopRun() is called on the page directly, not through a widget, so the view has to be
    // refreshed by hand before the message line is checked.
    view->refresh();
    auto* message = child<QLabel>("messageLine");
    EXPECT_EQ(message->text(), QStringLiteral("Run Stop"));
    EXPECT_TRUE(message->styleSheet().contains(QStringLiteral("rgb(200, 0, 0)")));
}

TEST_F(MotionPageFixture, IoMotorShowsOnePageWithoutRowEight)
{
    // Replaces the Direct motor from the set-up before the page is entered, so the read and the
    // layout both see the new type.
    connection.motorType = MotorType::Io;
    enter();
    EXPECT_FALSE(child<QPushButton>("runButton8")->isVisible());
    EXPECT_FALSE(child<QComboBox>("modeBox8")->isVisible());
    EXPECT_FALSE(cell("pushTorqueEdit", 8)->isVisible());
    EXPECT_TRUE(cell("pushTorqueEdit", 7)->isVisible());
    // Without row 8 the first page covers seven points, and the caption changes from "1 -- 8" to
    // "1 -- 7". The other page buttons are disabled.
    EXPECT_EQ(child<QPushButton>("pageButton0")->text(), QStringLiteral("1 -- 7"));
    for (const char* name : {"pageButton1", "pageButton2", "pageButton3"})
        EXPECT_FALSE(child<QPushButton>(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(MotionPageFixture, FileButtonsReachTheLogic)
{
    enter();
    // The path is queued for the save question, and answerNext() delivers it; the dump is active
    // from then on.
    ui.saveAnswers.push_back((dir.path() / "points.txt").string());
    QTest::mouseClick(child<QPushButton>("saveFileButton"), Qt::LeftButton);
    ASSERT_TRUE(ui.answerNext());
    EXPECT_TRUE(page.dumpActive());
    run(5);
    EXPECT_EQ(child<QLabel>("messageLine")->text(), QStringLiteral("Save File Read .."));
    // The dump is still running here, so opening a file is refused with a message. The filter list
    // keeps its single entry from the save, which shows that no open question was asked.
    QTest::mouseClick(child<QPushButton>("openFileButton"), Qt::LeftButton);
    EXPECT_EQ(ui.messages, std::vector<std::string>{" No Stop Run Command Error!!!"});
    EXPECT_EQ(ui.fileFilters, std::vector<std::string>{"Text File (*.txt)"});
}

// The "Data Change" question is shown after the click has returned and the
// page's timer keeps firing under it.
class MotionPageTimer : public MotionPageFixture {
protected:
    // Runs the event loop for eight timer periods, counting the events the page caused meanwhile.
    std::size_t eventsWhileOpen()
    {
        // Counts by difference, so the transcript is not cleared and its earlier entries stay
        // available.
        const auto before = transcript.size();
        QElapsedTimer open;
        open.start();
        // 200 ms is eight beats of 25 ms. Each call gets a 10 ms limit, so the elapsed time is
        // checked again even when events keep coming.
        while (open.elapsed() < 200)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return transcript.size() - before;
    }
};

TEST_F(MotionPageTimer, TicksOnWhileTheDataChangeQuestionIsUp)
{
    enter();
    device.onWrite = nullptr; // the motor stops answering: a read asks on every tick
    // Reloading page 0 starts a read that can no longer finish. The "9" typed next leaves an
    // unsaved change, which is what makes the later page switch ask its question.
    QTest::mouseClick(child<QPushButton>("pageButton0"), Qt::LeftButton);
    QTest::keyClicks(cell("positionEdit", 1), "9");
    startTicking();
    // Sets the baseline: ticks must cause traffic before the question, or the same check under the
    // question would prove nothing.
    ASSERT_GT(eventsWhileOpen(), 0u);

    QTest::mouseClick(child<QPushButton>("pageButton1"), Qt::LeftButton);
    EXPECT_EQ(ui.dataChangeMessages.size(), 1u);
    ui.step();
    EXPECT_GT(eventsWhileOpen(), 0u); // the read goes on asking under the question
    // The page does not change while the question is open. After the answer Cancel the switch
    // still goes ahead, without saving.
    EXPECT_EQ(page.currentPage(), 0);
    ui.dataChangeAnswers = {DataChangeChoice::Cancel};
    ASSERT_TRUE(ui.answerNext());
    EXPECT_EQ(page.currentPage(), 1);
}

TEST_F(MotionPageFixture, RunButtonsAndQuickButtonsReachTheLogic)
{
    enter();
    QTest::mouseClick(child<QPushButton>("runButton3"), Qt::LeftButton);
    EXPECT_EQ(coordination.runRow, 3);
    EXPECT_EQ(child<QLabel>("messageLine")->text(), QStringLiteral("Run Point No [ 3 ]"));
    // While point 3 runs, its row cannot be edited; after the stop, runRow is back at 0 and the
    // cell accepts input again.
    EXPECT_TRUE(cell("positionEdit", 3)->isReadOnly());
    EXPECT_FALSE(child<QComboBox>("modeBox3")->isEnabled());
    QTest::mouseClick(child<QPushButton>("stopButton"), Qt::LeftButton);
    EXPECT_EQ(coordination.runRow, 0);
    EXPECT_FALSE(cell("positionEdit", 3)->isReadOnly());

    QTest::mouseClick(child<QPushButton>("homeButton"), Qt::LeftButton);
    EXPECT_TRUE(homing.active());
    int gain = 0;
    int graph = 0;
    // The openers are replaced by counters, so each click is checked without building the gain or
    // graph window.
    page.setGainWindowOpener([&] { ++gain; });
    page.setGraphWindowOpener([&] { ++graph; });
    QTest::mouseClick(child<QPushButton>("gainButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("graphButton"), Qt::LeftButton);
    EXPECT_EQ(gain, 1);
    EXPECT_EQ(graph, 1);
    // Removes the writes of the earlier clicks, so the list below holds exactly the commands of
    // the zero button and the servo switch, in click order.
    transcript.clear();
    QTest::mouseClick(child<QPushButton>("zeroButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("servoSwitch"), Qt::LeftButton);
    EXPECT_EQ(transcript.writes(), (std::vector<std::string>{"|2.1\r\n", ").1\r\n"}));
    child<QPushButton>("playButton");
    child<QPushButton>("playAllButton");
}

TEST_F(MotionPageFixture, StatusWordReachesTheMonitor)
{
    enter();
    // Both replies come unasked, in one piece. The status 24 is 0x18, shown as "0x0018", and the
    // position keeps its minus sign.
    reply("Ux.1=24\rPx.1=-77\r");
    run(1);
    EXPECT_EQ(child<QLineEdit>("statusBox")->text(), QStringLiteral("0x0018"));
    EXPECT_EQ(child<QLabel>("statusText")->text(), QStringLiteral("Motor Free"));
    EXPECT_TRUE(child<QLabel>("statusText")->styleSheet().contains(QStringLiteral("rgb(0, 200, 200)")));
    EXPECT_EQ(child<QPushButton>("servoSwitch")->text(), QStringLiteral("OFF"));
    EXPECT_EQ(child<QLabel>("alarmSwitch")->text(), QStringLiteral("ON"));
    EXPECT_EQ(child<QLineEdit>("positionBox")->text(), QStringLiteral("-77"));
    EXPECT_TRUE(child<QLabel>("busyLamp")->styleSheet().contains(QStringLiteral("rgb(170, 170, 170)")));
}

TEST_F(MotionPageFixture, HeldPlusJogsUntilReleasedThroughTheTimer)
{
    enter();
    auto* plus = child<QPushButton>("plusButton");
    // setDown() marks the button as held without emitting pressed() or clicked(), so the jog has
    // to come from ticks that look at the button's state.
    plus->setDown(true);
    startTicking();
    QElapsedTimer waited;
    waited.start();
    // Looks through all writes so far, because other traffic of the running page may surround the
    // command that is awaited.
    auto wrote = [this](const std::string& text) {
        const auto w = transcript.writes();
        return std::find(w.begin(), w.end(), text) != w.end();
    };
    // Polls instead of sleeping for a fixed time: the loop ends as soon as the jog command is
    // seen. Both limits run on the same clock, so the second loop stops 10 seconds after the
    // start, not after the release.
    while (!wrote("^.1\r\n") && waited.elapsed() < 5000)
        QTest::qWait(10);
    // While plus is held, the target position in row 0 is a far-off 1000000000; the motion ends
    // through the stop command sent on release.
    EXPECT_EQ(page.row(0).values[0], "1000000000");
    plus->setDown(false);
    while (!wrote("].1\r\n") && waited.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_TRUE(wrote("].1\r\n"));
}

TEST_F(MotionPageFixture, SlidersRadiosAndCaptureReachTheLogic)
{
    enter();
    auto* testSpeed = child<QSlider>("testSpeedSlider");
    EXPECT_EQ(testSpeed->value(), 100);
    // triggerAction() moves the slider as a user would, by one page step: 100 - 10 = 90, which the
    // field and the page must both show.
    testSpeed->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(page.testSpeedWanted(), 90);
    EXPECT_EQ(child<QLineEdit>("testSpeedEdit")->text(), QStringLiteral("90"));
    // The "0" is appended to "90". The resulting 900 is cut to 100, and the slider follows the
    // limited value.
    QTest::keyClicks(child<QLineEdit>("testSpeedEdit"), "0"); // "900" is limited to 100
    EXPECT_EQ(testSpeed->value(), 100);

    auto* jog = child<QSlider>("jogSpeedSlider");
    EXPECT_EQ(jog->maximum(), 20000);
    jog->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The jog speed is kept as the speed of row 0, so the slider, the page's row and the cell must
    // all show the same number.
    EXPECT_EQ(page.row(0).values[1], std::to_string(jog->value()));
    EXPECT_EQ(cell("speedEdit", 0)->text(), QString::number(jog->value()));

    QTest::mouseClick(child<QRadioButton>("inchingRadio"), Qt::LeftButton);
    EXPECT_EQ(page.controls().jogMode, MotionPage::Inching);

    auto* points = child<QComboBox>("capturePointBox");
    EXPECT_EQ(points->count(), 8);
    EXPECT_EQ(points->itemText(0), QStringLiteral("Point: 1"));
    // The current position has to be taken in by a round before the capture, since the button
    // stores the last known one. Down then moves from "Point: 1" to the second entry, so 555 is
    // written to point 2 and appears in its cell.
    reply("Px.1=555\r");
    run(1);
    points->setFocus();
    QTest::keyClick(points, Qt::Key_Down);
    transcript.clear();
    QTest::mouseClick(child<QPushButton>("captureButton"), Qt::LeftButton);
    EXPECT_EQ(transcript.writes(), std::vector<std::string>{"P2.1=555\r\n"});
    EXPECT_EQ(cell("positionEdit", 2)->text(), QStringLiteral("555"));
}

} // namespace
} // namespace servotrim::testing
