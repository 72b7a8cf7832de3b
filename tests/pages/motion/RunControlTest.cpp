// SPDX-License-Identifier: Apache-2.0
#include "app/MainWindowLogic.h"
#include "pages/parameters/GainTuning.h"
#include "pages/terminal/CommandPage.h"
#include "tests/pages/motion/RunsFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/WindowOverPages.h"

#include <algorithm>
#include <map>
#include <set>

namespace servotrim::testing {
namespace {

// ---------------------------------------------------------------------------
// Runs

TEST_F(Runs, SingleRunOfRowThreeOnPageOneEndsAtTheThirdPollsStandstill)
{
    // Row r of page p holds point 8 * p + r, so row 3 on page 1 is point 11; the write and the
    // start line below carry that number, not the row's.
    showPage(1);
    page.onValueEdited(3, MotionPage::Accel, "211");
    // The edit in row 2 is there to stay behind: running row 3 writes only row 3, so the mark on
    // row 2 must outlive the run while that on row 3 goes.
    page.onValueEdited(2, MotionPage::Accel, "210");
    transcript.clear();
    page.onRunButton(3);
    // The order matters: the row's values go out first, then the wait, then the start, so the
    // motor runs the values now in the table rather than those it held before.
    EXPECT_EQ(moves(), (Lines{tql::writePoint(11, valuesOf(11, true)), "wait 25", "^11.1\r\n"}));
    EXPECT_EQ(c().message, "Run Point No [ 11 ]");
    for (int r = 0; r < MotionPage::kRows; ++r)
        EXPECT_EQ(c().rows[r].editable, r != 3) << r;
    EXPECT_FALSE(page.marked(3, MotionPage::Accel));
    EXPECT_TRUE(page.marked(2, MotionPage::Accel));

    // The motor reports standstill all along: the replies to the first two
    // polls are from before the move and do not end it.
    transcript.clear();
    // Three ticks leave the run standing and the fourth sends the stop. The same count of four
    // shows up again below for a row that sent nothing.
    run(3);
    EXPECT_EQ(coordination.runRow, 3);
    EXPECT_TRUE(moves().empty());
    run(1);
    EXPECT_EQ(moves(), Lines{"].1\r\n"});
    EXPECT_EQ(coordination.runRow, 0);
    EXPECT_EQ(c().message, "Run Stop");
    EXPECT_TRUE(c().rows[3].editable);
}

TEST_F(Runs, RunningMoveIsNotEndedUntilItStops)
{
    page.onRunButton(1);
    // Zero is the status word of a moving motor and 8 that of a stopped one, as the status table
    // further down spells out. While it stays 0, ten ticks do not end the run.
    status = 0; // running
    transcript.clear();
    run(10);
    EXPECT_EQ(coordination.runRow, 1);
    status = 0x008;
    // runUntil gives the number of ticks it took until the line went out, so a result above 0
    // elsewhere means the line came within the limit. Here the stop follows on the second tick
    // after the status turned to 8.
    EXPECT_EQ(runUntil("].1\r\n", 3), 2);
}

TEST_F(Runs, PointZeroRunWritesAndStartsPointZero)
{
    page.onRunButton(0);
    EXPECT_EQ(moves(), (Lines{tql::writePoint(0, valuesOf(0, true)), "wait 25", "^0.1\r\n"}));
    EXPECT_EQ(c().message, "Run Point No [ 0 ]");
    EXPECT_TRUE(page.pointZeroRunning());
    // A run of point 0 cannot be told by runRow, where 0 means that no row runs. It has its own
    // state, pointZeroRunning, and code that asks whether anything runs has to look at both.
    EXPECT_EQ(coordination.runRow, 0);
    EXPECT_GT(runUntil("].1\r\n", 5), 0);
    EXPECT_FALSE(page.pointZeroRunning());
}

struct RefusedRunCase {
    std::string name;
    int runningRow; // run first, -1 none
    int row;        // then press this run button
    std::string message;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in a
// failure instead of the raw bytes of the struct. The other case types below have one for the same
// reason.
void PrintTo(const RefusedRunCase& c, std::ostream* os) { *os << c.name; }

class RefusedRun : public Runs, public ::testing::WithParamInterface<RefusedRunCase> {};

TEST_P(RefusedRun, ShowsItsMessageAndSendsNothing)
{
    // Row 5 is left out, which makes it the row without a point in the last case of the table.
    enableOnly({1, 2, 3});
    if (GetParam().runningRow >= 0)
        page.onRunButton(GetParam().runningRow);
    // Cleared after the first run has sent its lines, so whatever is found later can only come
    // from the refused press.
    transcript.clear();
    ui.messages.clear();
    // The value differs by case: 1 while row 1 runs, but 0 both while point 0 runs and when
    // nothing runs. Comparing with the value from before the press covers all three.
    const int runRowBefore = coordination.runRow;
    page.onRunButton(GetParam().row);
    EXPECT_EQ(ui.messages, Lines{GetParam().message});
    EXPECT_TRUE(transcript.writes().empty());
    EXPECT_EQ(coordination.runRow, runRowBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRun,
                         ::testing::Values(RefusedRunCase{"RowWhileARowRuns", 1, 2, " No Stop Run Command Error!!!"},
                                           RefusedRunCase{"RowWhilePointZeroRuns", 0, 2,
                                                          " No Stop Run Command Error!!!"},
                                           RefusedRunCase{"RowWithoutAPoint", -1, 5, "No Point Enable "}),
                         rowName);

TEST_F(Runs, RowThatDoesNotParseSendsNothingButEndsAtTheNextStandstill)
{
    page.onValueEdited(2, MotionPage::Decel, "x");
    transcript.clear();
    page.onRunButton(2);
    EXPECT_EQ(ui.messages, Lines{"Data Error 1 !!!!"});
    EXPECT_TRUE(transcript.writes().empty());
    // The run is watched although no line went out, so it ends the way a real one does: at the
    // standstill seen on the fourth tick, with a stop line and the controls given back.
    EXPECT_TRUE(page.runWatched());
    EXPECT_EQ(runUntil("].1\r\n", 10), 4);
}

TEST_F(Runs, PlayRunsTheEnabledRowsInTurnForEachRepeat)
{
    enableOnly({2, 5, 7});
    page.onRepeatEdited("2");
    page.onRepeatEdited("0"); // no number of at least 1: the count stays
    page.onPlay();
    EXPECT_EQ(c().message, "All Run Point No [ 2 ]");
    EXPECT_TRUE(page.allRunActive());
    run(80);
    // Three enabled rows and a repeat count of 2 give six starts, each pass in row order. Had the
    // "0" typed above been taken, the count would not be 2 any more.
    EXPECT_EQ(starts(), (std::vector<int>{2, 5, 7, 2, 5, 7}));
    EXPECT_FALSE(page.allRunActive());
    EXPECT_EQ(coordination.runRow, 0);
    // After two full passes the counter reads 1, not 2: the pass that ends PLAY is not added to
    // it.
    EXPECT_EQ(page.repeatDone(), 1);
    EXPECT_EQ(c().message, "Run Stop");
    const auto writes = transcript.writes();
    // Exactly one stop, at the very end. A row that has come to a standstill is followed directly
    // by the next row's write and start.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "].1\r\n"), 1); // none between the rows
}

TEST_F(Runs, PlayBlinksTheRunningRowsButton)
{
    enableOnly({2, 5});
    // A motor that never reports a standstill keeps PLAY on row 2, so the ticks below measure the
    // blinking alone and not a change of row.
    status = 0; // keeps running
    page.onPlay();
    run(7);
    EXPECT_TRUE(c().rows[2].runShown);
    // The running row's button stays shown for seven ticks, is hidden at the eighth and is back at
    // the sixteenth. Row 5 is enabled too but does not run, so its button must not blink.
    run(1);
    EXPECT_FALSE(c().rows[2].runShown);
    EXPECT_TRUE(c().rows[5].runShown);
    run(8);
    EXPECT_TRUE(c().rows[2].runShown);
    page.stopRun();
    for (const auto& row : c().rows)
        EXPECT_TRUE(row.runShown);
}

TEST_F(Runs, PlayWithoutEnabledRowsOrWhileRunningIsRefused)
{
    enableOnly({});
    page.onPlay();
    EXPECT_EQ(ui.messages, Lines{"No Point Enable "});
    // The second half needs an enabled row, or PLAY would be refused for having no points before
    // the run under way is noticed. The two refusals carry different messages.
    enableOnly({3});
    page.onRunButton(3);
    ui.messages.clear();
    transcript.clear();
    page.onPlay();
    EXPECT_EQ(ui.messages, Lines{" No Stop Run Command Error!!!"});
    EXPECT_TRUE(transcript.writes().empty());
}

TEST_F(Runs, PlayAllPagesReadsAndRunsEveryPageInItsRhythm)
{
    // Page p has one point, in row p + 1.
    enabled = {1, 10, 19, 28};
    page.onPlayAllPages();
    EXPECT_TRUE(page.sequenceActive());
    // The first page's point starts at tick 35 after the button. The later pages keep the same
    // length: the stopping tick counts as 1, the read is asked 3 ticks on and the start follows 31
    // after that, 1 + 3 + 31 = 35.
    EXPECT_EQ(runUntil("^1.1\r\n", 100), 35);
    for (const int point : {10, 19, 28}) {
        // A result above 0 only says that the stop came within ten ticks. It also lines up the
        // count for the next two checks, which are measured from this tick.
        EXPECT_GT(runUntil("].1\r\n", 10), 0) << point;
        // The stopping tick counts as the page's first: read at its third, asked on the next.
        EXPECT_EQ(runUntil("V0,P0,S0,A0,D0,M0,Q0\r\n", 10), 3) << point;
        EXPECT_EQ(runUntil("^" + std::to_string(point) + ".1\r\n", 100), 31) << point;
    }
    EXPECT_GT(runUntil("].1\r\n", 10), 0);
    EXPECT_FALSE(page.sequenceActive());
    EXPECT_EQ(page.currentPage(), 3);
    EXPECT_EQ(starts(), (std::vector<int>{1, 10, 19, 28}));
    // Sixty more ticks are longer than the 35 one page takes, so a sequence that wrapped round to
    // page 0 would have started point 1 again by now.
    run(60);
    EXPECT_EQ(starts(), (std::vector<int>{1, 10, 19, 28}));
}

TEST_F(Runs, PlayAllPagesWaitsForAPageReadThatIsStillRunning)
{
    enabled = {1};
    page.onPlayAllPages();
    run(3); // page 0 is being read: keep it from finishing for a while
    // From here the motor hears everything and answers nothing, which leaves the read of page 0
    // open. The start must wait for the read, since the rows are not known before it is done.
    device.onWrite = [](const std::string&) {};
    run(30); // past tick 35, fewer than the asks a read allows a row
    EXPECT_TRUE(starts().empty());
    EXPECT_TRUE(ui.messages.empty());
    device.onWrite = [this](const std::string& text) { answer(text); };
    // The start comes within 20 ticks, fewer than the 35 a newly pressed button needs: the waiting
    // sequence went on with the read it had and did not begin again.
    EXPECT_GT(runUntil("^1.1\r\n", 20), 0);
}

TEST_F(Runs, PlayAllPagesGivesUpWithAReadThatCannotComplete)
{
    enabled = {1};
    page.onPlayAllPages();
    run(3);
    // Unlike in the test before, the answers never come back. After the read has used up its asks
    // it gives up with one message naming the first point, and the sequence must end with it
    // instead of waiting on.
    device.onWrite = [](const std::string&) {};
    run(60);
    EXPECT_FALSE(page.sequenceActive());
    EXPECT_EQ(ui.messages, Lines{"Point 0: no answer from the motor"});
    EXPECT_TRUE(starts().empty());
    EXPECT_EQ(c().message, "Run Stop");
}

TEST_F(Runs, PlayAllPagesOnAnIoMotorIsPlay)
{
    connection.motorType = MotorType::Io;
    enterAndRead();
    // No tick is run after this call, yet point 1 has already started. That is the behaviour of
    // PLAY, which starts its first row at once, whereas the sequence over all pages would need 35
    // ticks.
    page.onPlayAllPages();
    EXPECT_FALSE(page.sequenceActive());
    EXPECT_TRUE(page.allRunActive());
    EXPECT_EQ(starts(), std::vector<int>{1});
}

// A bad row in PLAY: one box, and the run holds until the operator closed
// it; the passes after it skip the row without another box.
TEST_F(Runs, PlayHoldsForItsDataErrorBoxAndSaysItOnce)
{
    enableOnly({2, 5, 7});
    page.onValueEdited(5, MotionPage::Decel, "x");
    page.onRepeatEdited("4");
    page.onPlay();
    ASSERT_EQ(starts(), std::vector<int>{2});
    // How many ticks row 2 takes to end does not matter here, so the loop goes on until the box
    // for row 5 is up, for at most 20 ticks. The assertion after it catches a box that never came.
    for (int i = 0; i < 20 && ui.shownNow() == nullptr; ++i)
        run(1);
    ASSERT_NE(ui.shownNow(), nullptr);
    EXPECT_EQ(ui.messages, Lines{"Data Error 1 !!!!"});
    // starts() is read from the transcript, so clearing it drops the start of row 2 and the list
    // below holds only what runs after this point.
    transcript.clear();
    run(40); // the box stays up: nothing moves on
    EXPECT_TRUE(starts().empty());
    EXPECT_TRUE(page.allRunActive());
    EXPECT_TRUE(page.heldByBox());
    ASSERT_TRUE(ui.answerNext());
    run(200);
    // Four passes over rows 2, 5 and 7 with row 5 skipped: the first pass still owes its 7, the
    // other three give 2 and 7 each, which makes seven starts. The count of one message shows that
    // the later passes skip row 5 silently.
    EXPECT_EQ(starts(), (std::vector<int>{7, 2, 7, 2, 7, 2, 7}));
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(page.allRunActive());
    EXPECT_EQ(c().message, "Run Stop");
}

struct SequenceAnswerCase {
    std::string name;
    DataChangeChoice answer;
    bool runs; // the pages go on
};

void PrintTo(const SequenceAnswerCase& c, std::ostream* os) { *os << c.name; }

class PlayAllQuestion : public Runs, public ::testing::WithParamInterface<SequenceAnswerCase> {};

// PLAY over all pages with unsaved edits asks before it reads the page; it
// waits for the answer, and "Return " keeps the edits and ends the pages.
TEST_P(PlayAllQuestion, WaitsForTheAnswerAndStopsWhenTheEditsStay)
{
    enabled = {1, 10};
    // One unsaved edit is enough to raise the question. It sits in row 3, which has no enabled
    // point, so it has no part in which points are started.
    page.onValueEdited(3, MotionPage::Accel, "77");
    ui.dataChangeAnswers = {GetParam().answer};
    page.onPlayAllPages();
    // The sequence reads the page at its third tick, so after four ticks the question must have
    // been asked, and asked once.
    run(4);
    ASSERT_EQ(ui.dataChangeMessages.size(), 1u);
    transcript.clear();
    run(50); // the question is up
    EXPECT_TRUE(starts().empty());
    EXPECT_TRUE(page.sequenceActive());
    ASSERT_TRUE(ui.answerNext());
    run(60);
    // After 60 ticks the pages may still be going on or may have come to their end, depending on
    // the answer's own work. Either an active sequence or a start in the transcript proves that
    // they went on.
    EXPECT_EQ(page.sequenceActive() || !starts().empty(), GetParam().runs);
    if (GetParam().runs) {
        EXPECT_EQ(starts().front(), 1);
    } else {
        EXPECT_TRUE(starts().empty());
        // "Return " must cost the operator nothing: the typed text is still in the cell and still
        // marked as unsaved.
        EXPECT_EQ(page.row(3).values[MotionPage::Accel - 1], "77");
        EXPECT_TRUE(page.marked(3, MotionPage::Accel));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, PlayAllQuestion,
                         ::testing::Values(SequenceAnswerCase{"Return", DataChangeChoice::Return, false},
                                           SequenceAnswerCase{"DataSave", DataChangeChoice::DataSave, true},
                                           SequenceAnswerCase{"Cancel", DataChangeChoice::Cancel, true}),
                         rowName);

// Whatever takes the operator's hand off the page ends PLAY and PLAY over all
// pages where they stand, with "].1" only where a point may be moving; coming
// back starts nothing.
enum class Moment { BetweenRows, BetweenPages, DuringPageRead };
enum class HandOff { TabChange, Dialog, Exit, PortLost };

struct HandOffCase {
    std::string name;
    Moment moment;
    HandOff event;
    int stops; // "].1" sent by the event
};

void PrintTo(const HandOffCase& c, std::ostream* os) { *os << c.name; }

class SequenceHandOff : public Runs, public ::testing::WithParamInterface<HandOffCase> {
protected:
    WindowOverPages window{ctx, page};
};

TEST_P(SequenceHandOff, EndsTheRunWhereItStands)
{
    const auto& p = GetParam();
    // The window learns of a box only through this hook, which runs just before a dialog shows.
    // Without it the Dialog cases would never reach the page.
    ui.setBeforeDialog([this] { window.onDialogShowing(); });
    if (p.moment == Moment::BetweenRows) {
        enableOnly({2, 5, 7});
        // With the status at 0 row 2 cannot reach its standstill, so the event meets a run that is
        // really under way and not one that was about to end.
        status = 0; // the point moves
        page.onPlay();
        run(2);
        ASSERT_NE(coordination.runRow, 0);
    } else {
        enabled = {1, 10};
        page.onPlayAllPages();
        // The sequence is brought to the gap between pages: point 1 has started and its stop has
        // gone out. Three further ticks open the read of the next page, which is the third moment.
        ASSERT_GT(runUntil("^1.1\r\n", 100), 0);
        ASSERT_GT(runUntil("].1\r\n", 10), 0); // page 0 done
        if (p.moment == Moment::DuringPageRead) {
            run(3);
            ASSERT_NE(page.readingPage(), 0);
        }
        ASSERT_TRUE(page.sequenceActive());
        ASSERT_EQ(coordination.runRow, 0);
    }
    // The stop that ended page 0 is in the transcript by now and would be counted as one sent by
    // the event.
    transcript.clear();
    switch (p.event) {
    case HandOff::TabChange: window.onTabChange(Tab::Command); break;
    case HandOff::Dialog:
        ui.showMessage("another page's box");
        ui.step();
        break;
    case HandOff::Exit: window.onExitRequested(); break;
    case HandOff::PortLost:
        // Hanging up alone changes nothing on the page: drain lets the port take in the loss, and
        // the tick after it lets the page act on it.
        device.hangUp();
        drain();
        run(1);
        break;
    }
    const Lines writes = transcript.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "].1\r\n"), p.stops);
    EXPECT_FALSE(page.sequenceActive());
    EXPECT_FALSE(page.allRunActive());
    EXPECT_EQ(coordination.runRow, 0);

    // Back on the page (the box closed): nothing starts by itself.
    ui.answerAll();
    // The exit and the tab are put back by hand, so that the page is free to run again. If it had
    // only been held, and not ended, it would go on in the ticks below.
    coordination.exitRequested = false;
    if (coordination.activePage != MotionPage::kPage) {
        coordination.activePage = MotionPage::kPage;
        page.afterTabSwitch({Tab::Information, MotionPage::kPage});
    }
    transcript.clear();
    // 120 ticks are more than three times the 35 a page needs from its first tick to its start, so
    // a sequence that had merely been paused would show a start here.
    run(120);
    EXPECT_TRUE(starts().empty());
    EXPECT_FALSE(page.sequenceActive());
}

// A stop is due only if a point moves and the port can still carry the line. PLAY between rows
// therefore expects 1, but 0 with the port lost, and the moments without a moving point expect 0
// for each event.
INSTANTIATE_TEST_SUITE_P(
    Table, SequenceHandOff,
    ::testing::Values(HandOffCase{"PlayTabChange", Moment::BetweenRows, HandOff::TabChange, 1},
                      HandOffCase{"PlayDialog", Moment::BetweenRows, HandOff::Dialog, 1},
                      HandOffCase{"PlayExit", Moment::BetweenRows, HandOff::Exit, 1},
                      HandOffCase{"PlayPortLost", Moment::BetweenRows, HandOff::PortLost, 0},
                      HandOffCase{"BetweenPagesTabChange", Moment::BetweenPages, HandOff::TabChange, 0},
                      HandOffCase{"BetweenPagesDialog", Moment::BetweenPages, HandOff::Dialog, 0},
                      HandOffCase{"BetweenPagesExit", Moment::BetweenPages, HandOff::Exit, 0},
                      HandOffCase{"BetweenPagesPortLost", Moment::BetweenPages, HandOff::PortLost, 0},
                      HandOffCase{"PageReadTabChange", Moment::DuringPageRead, HandOff::TabChange, 0},
                      HandOffCase{"PageReadDialog", Moment::DuringPageRead, HandOff::Dialog, 0},
                      HandOffCase{"PageReadExit", Moment::DuringPageRead, HandOff::Exit, 0}),
    rowName);

TEST_F(Runs, StopEndsAnyRunAndAHomeRun)
{
    page.onHome();
    page.onRunButton(0);
    transcript.clear();
    page.stopRun();
    // One stop line is enough for both: the origin return and the run of point 0 are ended
    // together, and the checks below make sure that neither leaves its state or picture behind.
    EXPECT_EQ(transcript.writes(), Lines{"].1\r\n"});
    EXPECT_FALSE(page.pointZeroRunning());
    EXPECT_FALSE(page.runWatched());
    EXPECT_FALSE(homing.active());
    EXPECT_EQ(c().homeImage, MotionPage::HomeImage::Normal);
}

// ---------------------------------------------------------------------------
// HOME and ZERO

TEST_F(Runs, HomeEndsAtAStandstillReportedTwentyTicksAfterItsStart)
{
    page.onHome();
    EXPECT_EQ(transcript.writes(), Lines{"|.1\r\n"});
    EXPECT_EQ(c().message, "Home Run");
    EXPECT_EQ(c().homeImage, MotionPage::HomeImage::Homing);
    transcript.clear();
    // Each tick here is to ask for the status once. More than one request in a tick would let old
    // replies pile up, and the end of the return is judged by those replies.
    run(1);
    const auto writes = transcript.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "?99.1\r\n"), 1);
    run(9);
    EXPECT_EQ(c().message, ""); // blinks every 5 ticks
    run(5);
    EXPECT_EQ(c().message, "Home Run");
    run(5);
    // 1 + 9 + 5 + 5 makes 20 ticks. The motor has reported standstill from the start, so only the
    // quiet time keeps the return alive up to here; the 21st tick accepts the same report and ends
    // it.
    EXPECT_TRUE(homing.active()); // standstill all along, but too early
    run(1);
    EXPECT_FALSE(homing.active());
    EXPECT_EQ(c().message, "Run Stop");
    EXPECT_EQ(c().homeImage, MotionPage::HomeImage::Normal);
}

// One origin return for the tool: started on the Command tab, the Motion Data
// tab follows it to its end, and the Command tab's picture follows when shown.
TEST_F(Runs, AHomeRunStartedOnTheCommandTabIsFollowedHere)
{
    CommandPage terminal(ctx);
    terminal.onHome();
    EXPECT_EQ(transcript.writes(), Lines{"|.1\r\n"});
    EXPECT_EQ(terminal.controls().homePicture, CommandPage::HomePicture::Orange);
    run(1);
    EXPECT_EQ(c().homeImage, MotionPage::HomeImage::Homing);
    // With the tick above this is again one more than the quiet time, counted from the start on
    // the other page. Taking over the return must not start the count anew.
    run(Homing::kQuietTicks);
    EXPECT_FALSE(homing.active()); // the standstill, once it counts
    EXPECT_EQ(c().message, "Run Stop");
    // The Command tab's picture is orange from its own start and is brought up to date by its own
    // tick, once the tab is the active one.
    coordination.activePage = Tab::Command;
    terminal.tick();
    EXPECT_EQ(terminal.controls().homePicture, CommandPage::HomePicture::Black);
}

TEST_F(Runs, HomePressedTwiceStopsTheHomeRun)
{
    page.onHome();
    run(3);
    transcript.clear();
    // The button works as a toggle: pressed while a return is active it sends the stop and no
    // second start. Three ticks are well inside the quiet time, so the return cannot have ended by
    // itself.
    page.onHome();
    EXPECT_EQ(transcript.writes(), Lines{"].1\r\n"});
    EXPECT_FALSE(homing.active());
    EXPECT_EQ(c().message, "Run Stop");
}

TEST_F(Runs, HomeWhileARowRunsIsRefusedAndZeroOnlySendsItsCommand)
{
    page.onRunButton(1);
    transcript.clear();
    page.onHome();
    EXPECT_EQ(ui.messages, Lines{"No STOP Error"});
    EXPECT_FALSE(homing.active());
    page.onZero();
    // The transcript was not cleared after HOME, so this single line also proves that the refused
    // HOME sent nothing. ZERO has no such check and leaves the run of row 1 as it was.
    EXPECT_EQ(transcript.writes(), Lines{"|2.1\r\n"});
    EXPECT_EQ(coordination.runRow, 1);
}

// ---------------------------------------------------------------------------
// The status monitor

struct StatusCase {
    std::string name;
    std::string line;
    std::string box;
    std::string text;
    Rgb colour;
    // The values in the table: 0 for a stopped motor, 1 for a running one, 2 for a free one, 3 for
    // torque off and 4 for the other errors.
    int statusClass;
    bool servo;
    bool alarm;
    Rgb busy;
    Rgb warning;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusWord : public Runs, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusWord, ShowsItsTextColourSwitchesAndLamps)
{
    // Keeps the fake motor from answering the page's own polls, whose status would overwrite the
    // line given here before it is checked.
    answerStatus = false;
    reply("Ux.1=1\r"); // something else first, so every display changes
    run(1);
    reply(GetParam().line);
    run(1);
    const auto& p = GetParam();
    EXPECT_EQ(c().statusWord, p.box);
    EXPECT_EQ(c().statusText, p.text);
    EXPECT_EQ(c().statusColour, p.colour);
    EXPECT_EQ(page.statusClass(), p.statusClass);
    EXPECT_EQ(c().servoShownOn, p.servo);
    EXPECT_EQ(page.servoOn(), p.servo);
    EXPECT_EQ(c().alarmShownOn, p.alarm);
    EXPECT_EQ(c().busyLamp, p.busy);
    EXPECT_EQ(c().warningLamp, p.warning);
}

constexpr Rgb kFree{0, 200, 200};
constexpr Rgb kError{255, 2, 2};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey = MotionPage::kLampGrey;

// The line carries the word in decimal and the box shows it in hex, so 2056 is 0x0808, or 2048 +
// 8. Bit 8 is the standstill: the busy lamp is green exactly in the rows without it, such as 48 =
// 32 + 16. Bit 2048 lights the warning lamp. The alarm switch is the opposite of the servo switch
// in each row, and torque off, though shown in the error colour, leaves the servo on.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusWord,
    ::testing::Values(
        StatusCase{"FreeAtStandstill", "Ux.1=24\r", "0x0018", "Motor Free", kFree, 2, false, true, kGrey, kGrey},
        StatusCase{"Running", "Ux.1=0\r", "0x0000", "Runing", kBlue, 1, true, false, MotionPage::kLampGreen, kGrey},
        StatusCase{"Stopped", "Ux.1=8\r", "0x0008", "Stop", kBlack, 0, true, false, kGrey, kGrey},
        StatusCase{"PushingAndFree", "Ux.1=48\r", "0x0030", "Pressing operation", kFree, 2, false, true,
                   MotionPage::kLampGreen, kGrey},
        StatusCase{"FirstErrorWins", "Ux.1=66\r", "0x0042", "Overvoltage error", kError, 4, false, true,
                   MotionPage::kLampGreen, kGrey},
        StatusCase{"SafeTorqueOffIsNoServoError", "Ux.1=1032\r", "0x0408", "Safty Torque off", kError, 3, true, false,
                   kGrey, kGrey},
        StatusCase{"Warning", "Ux.1=2056\r", "0x0808", "Stop", kBlack, 0, true, false, kGrey, MotionPage::kLampYellow},
        StatusCase{"FiveDigits", "Ux.1=65535\r", "0xFFFF", "overflow error", kError, 4, false, true, kGrey,
                   MotionPage::kLampYellow}),
    rowName);

TEST_F(Runs, FirstStatusWordIsShownEvenWhenItIsZero)
{
    answerStatus = false;
    // Zero is also what an untouched status would hold, so a display refreshed only when the word
    // changes could miss this first one and show nothing.
    reply("Ux.1=0\r");
    run(1);
    EXPECT_EQ(c().statusText, "Runing");
    EXPECT_EQ(c().busyLamp, MotionPage::kLampGreen);
}

// The parameter is the bare line, with no name field to use. GoogleTest accepts only letters,
// digits and underscores in a test name, so the text has to go through caseName first.
std::string lineName(const ::testing::TestParamInfo<std::string>& line) { return caseName(line.param); }

class BadStatusLine : public Runs, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadStatusLine, IsIgnored)
{
    answerStatus = false;
    // A good word comes first, so there is something on display that a badly read line would
    // visibly replace.
    reply("Ux.1=8\r");
    run(1);
    reply(GetParam());
    run(1);
    EXPECT_EQ(c().statusWord, "0x0008");
    EXPECT_EQ(c().statusText, "Stop");
}

// Each line breaks the number in its own way: a minus sign, six digits where 65535 has the most a
// good word needs, no digits, a trailing letter, and no number part at all. Reading "12a" as 12
// would be as wrong as taking it for 0.
INSTANTIATE_TEST_SUITE_P(Table, BadStatusLine,
                         ::testing::Values("Ux.1=-5\r", "Ux.1=123456\r", "Ux.1=\r", "Ux.1=12a\r", "Ux\r"), lineName);

TEST_F(Runs, MonitorLinesFillTheirBoxes)
{
    answerStatus = false;
    // Three replies arrive in one piece and must be split at each "\r", whatever the number of
    // lines a single read brings.
    reply("Px.1=-1200\rSx.1=350\rIx.1=12\r");
    run(1);
    EXPECT_EQ(c().positionText, "-1200");
    EXPECT_EQ(c().speedText, "350");
    EXPECT_EQ(c().torqueText, "12");
}

// ---------------------------------------------------------------------------
// Speed units and the test speed

TEST_F(Runs, EntryAsksTestSpeedAndUnitsUntilAnswered)
{
    answerStatus = false;
    page.afterTabSwitch({Tab::Information, MotionPage::kPage});
    transcript.clear();
    run(40);
    const auto writes = transcript.writes();
    EXPECT_GE(std::count(writes.begin(), writes.end(), "K6.1\r\n"), 2);
    EXPECT_GE(std::count(writes.begin(), writes.end(), "K1.1,K2.1\r\n"), 1);
    // Only K1 of the two units is answered. The speed is settled and no longer asked, but both
    // units are asked again as a pair, twice in ten ticks.
    reply("K6.1=100\rK1.1=2\r");
    run(2);
    transcript.clear();
    run(10); // K2 still missing: units asked again, K6 no more
    EXPECT_EQ(moves(), Lines{});
    const auto again = transcript.writes();
    EXPECT_EQ(std::count(again.begin(), again.end(), "K6.1\r\n"), 0);
    EXPECT_EQ(std::count(again.begin(), again.end(), "K1.1,K2.1\r\n"), 2);
    // One known unit is not enough to convert, so the slider keeps its range of 20000. With the
    // second one it changes to 1000, the jog limit in rpm.
    EXPECT_EQ(c().jogSliderMax, 20000);
    reply("K2.1=2\r");
    run(1);
    EXPECT_EQ(c().jogSliderMax, 1000);
    EXPECT_EQ(c().jogSliderPage, 100);
}

struct K6Case {
    std::string name;
    std::string chosen; // typed first, "" none
    std::string reply;
    int slider;
    Lines sent;
};

void PrintTo(const K6Case& c, std::ostream* os) { *os << c.name; }

class K6Reply : public Runs, public ::testing::WithParamInterface<K6Case> {};

TEST_P(K6Reply, MovesTheSliderAndIsSentBackOnlyWhenItDiffers)
{
    answerStatus = false;
    if (!GetParam().chosen.empty())
        page.onTestSpeedEdited(GetParam().chosen);
    page.afterTabSwitch({Tab::Information, MotionPage::kPage});
    runUntilRead();
    transcript.clear();
    // Without typed text the wanted speed is 100. A reply of 100 therefore needs no answer, while
    // 40 moves the slider and is sent back once. With "40" typed before, the same reply agrees and
    // nothing goes out.
    reply(GetParam().reply);
    run(1);
    EXPECT_EQ(c().testSpeedSlider, GetParam().slider);
    EXPECT_EQ(moves(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Table, K6Reply,
                         ::testing::Values(K6Case{"SameAsChosen", "", "K6.1=100\r", 100, {}},
                                           K6Case{"Differs", "", "K6.1=40\r", 40, {"K6.1=40\r\n"}},
                                           K6Case{"SameAsTyped", "40", "K6.1=40\r", 40, {}}),
                         rowName);

struct TestSpeedCase {
    std::string name;
    std::string text;
    int slider;
    Lines sent;
};

void PrintTo(const TestSpeedCase& c, std::ostream* os) { *os << c.name; }

class TestSpeedText : public Runs, public ::testing::WithParamInterface<TestSpeedCase> {};

TEST_P(TestSpeedText, IsLimitedAndSentAtOnce)
{
    // Gives every case the same known start. The texts that are no number must leave the slider at
    // this 50 and send nothing, and "50" itself counts as no change.
    page.onTestSpeedEdited("50");
    transcript.clear();
    page.onTestSpeedEdited(GetParam().text);
    EXPECT_EQ(transcript.writes(), GetParam().sent);
    EXPECT_EQ(c().testSpeedSlider, GetParam().slider);
    EXPECT_EQ(c().testSpeedText, GetParam().text); // not rewritten
    transcript.clear();
    run(12); // nothing left unsent
    EXPECT_EQ(moves(), Lines{});
}

// The speed is held between 1 and 100: 0 is sent as 1 and 250 as 100. The eleven digits of the
// last case do not fit a 32-bit integer and must still be taken as too big, not as no number.
INSTANTIATE_TEST_SUITE_P(Table, TestSpeedText,
                         ::testing::Values(TestSpeedCase{"Zero", "0", 1, {"K6.1=1\r\n"}},
                                           TestSpeedCase{"AboveHundred", "250", 100, {"K6.1=100\r\n"}},
                                           TestSpeedCase{"Plain", "75", 75, {"K6.1=75\r\n"}},
                                           TestSpeedCase{"Unchanged", "50", 50, {}}, TestSpeedCase{"Empty", "", 50, {}},
                                           TestSpeedCase{"NoNumber", "abc", 50, {}},
                                           TestSpeedCase{"OnlyMinus", "-", 50, {}},
                                           TestSpeedCase{"FarTooBig", "99999999999", 100, {"K6.1=100\r\n"}}),
                         rowName);

TEST_F(Runs, TestSpeedSliderSetsTheTextAndSends)
{
    page.onTestSpeedSlider(30);
    EXPECT_EQ(c().testSpeedText, "30");
    // The slider sets the text, the wanted value and the motor in one go. If the wanted value
    // stayed behind, a later reply of 30 would look like a difference and be sent back.
    EXPECT_EQ(page.testSpeedWanted(), 30);
    EXPECT_EQ(transcript.writes(), Lines{"K6.1=30\r\n"});
}

class Units : public Runs {
protected:
    void SetUp() override
    {
        Runs::SetUp();
        answerStatus = false;
        // Both units are needed before anything is converted, and the tick after the reply takes
        // them in. K1 = 2 and K2 = 2 stand for the R 1000 and M 1 that the tests below calculate
        // with.
        reply("K1.1=2\rK2.1=2\r");
        run(1);
        transcript.clear();
    }
};

TEST_F(Units, ConvertBetweenTableSpeedAndRpm)
{
    // rpm is speed * 60 * M / R: 5000 * 60 / 1000 = 300, and back 600 * 1000 / 60 = 10000.
    EXPECT_EQ(page.rpmOfSpeed(5000), 300);
    EXPECT_EQ(page.speedOfRpm(600), 10000);
    page.onJogSpeedSlider(600);
    EXPECT_EQ(page.row(0).values[MotionPage::Speed - 1], "10000");
    // A speed set by the slider is not marked as an edit of the table. The other way round, typing
    // a speed moves the slider, so the two stay in step.
    EXPECT_FALSE(page.marked(0, MotionPage::Speed));
    page.onValueEdited(0, MotionPage::Speed, "5000");
    EXPECT_EQ(c().jogSlider, 300);
}

// R 1000, M 1: only multiplying first keeps the small values. Dividing first
// gives 0 rpm for 50 and 112 or 0 for 7 rpm.
TEST_F(Units, MultiplyBeforeDividing)
{
    EXPECT_EQ(page.rpmOfSpeed(50), 3);
    // 7 * 1000 / 60 is 116.67 and is cut to 116, not rounded. Dividing 1000 by 60 first leaves 16,
    // which gives the 112 named above.
    EXPECT_EQ(page.speedOfRpm(7), 116);
    page.onJogSpeedSlider(7);
    EXPECT_EQ(page.row(0).values[MotionPage::Speed - 1], "116");
    page.onValueEdited(0, MotionPage::Speed, "50");
    EXPECT_EQ(c().jogSlider, 3);
}

TEST_F(Runs, UnitsOutsideTheTablesLeaveSliderAndConversionsAlone)
{
    answerStatus = false;
    reply("K1.1=12\rK2.1=2\r");
    run(1);
    // K1 = 12 is outside the table and is dropped, so the index keeps the value it had, and with
    // it the slider range and the conversion. In those default units 1234 * 60 * 10 / 600 gives
    // 1234 again.
    EXPECT_EQ(page.resolutionIndex(), 1);
    EXPECT_EQ(c().jogSliderMax, 20000);
    EXPECT_EQ(page.rpmOfSpeed(1234), 1234); // R 600, M 10: the identity
    EXPECT_EQ(page.speedOfRpm(1234), 1234);
}

// ---------------------------------------------------------------------------
// Jog and inching

struct JogCase {
    std::string name;
    bool knownUnits; // K1 = 2, K2 = 2
    std::string speed;
    bool plus;
    int sent;
    std::string shown;
};

void PrintTo(const JogCase& c, std::ostream* os) { *os << c.name; }

class Jog : public Runs, public ::testing::WithParamInterface<JogCase> {};

TEST_P(Jog, SendsOneMoveWhileHeldAndStopsOnRelease)
{
    const auto& p = GetParam();
    answerStatus = false;
    if (p.knownUnits) {
        reply("K1.1=2\rK2.1=2\r");
        run(1);
    }
    page.onValueEdited(0, MotionPage::Speed, p.speed);
    transcript.clear();
    page.onJogButton(p.plus, true);
    run(5);
    // Mode 0 with a position of 1000000000 is a target the jog is not meant to reach: it is the
    // same for both buttons, the direction lies in the sign of the speed alone, and the move ends
    // with the stop on release. Five held ticks send it once.
    const tql::PointValues move{0, 1000000000, p.sent, 200, 300, 50, 20};
    EXPECT_EQ(moves(), (Lines{tql::writePoint(0, move), "^.1\r\n"}));
    // Row 0 doubles as the jog's own record: speed, position and mode are written back into it as
    // they were sent, limit and sign included.
    EXPECT_EQ(page.row(0).values[MotionPage::Speed - 1], p.shown);
    EXPECT_EQ(page.row(0).values[MotionPage::Position - 1], "1000000000");
    EXPECT_EQ(page.row(0).mode, 0);
    transcript.clear();
    page.onJogButton(p.plus, false);
    run(5);
    EXPECT_EQ(moves(), Lines{"].1\r\n"});
}

// The button decides the sign and the typed sign is ignored, so -700 with plus is sent as 700. The
// size is limited to 1000 rpm, which is 1000 in the default units but 1000 * 1000 / 60 = 16666 in
// units of R 1000 and M 1.
INSTANTIATE_TEST_SUITE_P(Table, Jog,
                         ::testing::Values(JogCase{"PlusKeepsSpeed", false, "700", true, 700, "700"},
                                           JogCase{"PlusMakesPositive", false, "-700", true, 700, "700"},
                                           JogCase{"MinusMakesNegative", true, "2000", false, -2000, "-2000"},
                                           JogCase{"LimitedToThousandRpm", false, "1500", true, 1000, "1000"},
                                           JogCase{"NegativeIsLimitedToo", false, "-1500", true, 1000, "1000"},
                                           JogCase{"LimitInKnownUnits", true, "50000", false, -16666, "-16666"}),
                         rowName);

TEST_F(Runs, JogLimitMovesTheSlider)
{
    page.onValueEdited(0, MotionPage::Speed, "1500");
    page.onJogButton(true, true);
    run(1);
    EXPECT_EQ(c().jogSlider, 1000);
}

TEST_F(Runs, JogWithARowThatDoesNotParseWarnsOncePerPress)
{
    answerStatus = false;
    // The jog sets the speed, position and mode itself but takes the other values from row 0, so a
    // bad Accel is enough to refuse it. The press is then used up: the five held ticks bring one
    // box, not five.
    page.onValueEdited(0, MotionPage::Accel, "fast");
    transcript.clear();
    page.onJogButton(false, true);
    run(5);
    EXPECT_EQ(ui.messages, Lines{"Data Error 1 !!!!"});
    EXPECT_TRUE(moves().empty());
}

TEST_F(Runs, NoJogWhileAPointRuns)
{
    // Without status replies the run of row 1 cannot come to its end, so it is still under way in
    // all three ticks in which the jog button is held.
    answerStatus = false;
    page.onRunButton(1);
    transcript.clear();
    page.onJogButton(true, true);
    run(3);
    EXPECT_TRUE(moves().empty());
}

TEST_F(Runs, JogIsStoppedOnReleaseEvenAfterSwitchingToInching)
{
    answerStatus = false;
    page.onJogButton(true, true);
    run(1);
    // The jog already sent has no end of its own, so its release must be handled by what is moving
    // and not by the mode now chosen. Inching, which ends by itself, needs no stop.
    page.onJogMode(MotionPage::Inching);
    run(3);
    transcript.clear();
    page.onJogButton(true, false);
    run(1);
    EXPECT_EQ(moves(), Lines{"].1\r\n"});
}

struct InchCase {
    std::string name;
    std::string step;
    bool plus;
    int sent;
};

void PrintTo(const InchCase& c, std::ostream* os) { *os << c.name; }

class Inching : public Runs, public ::testing::WithParamInterface<InchCase> {};

TEST_P(Inching, SendsOneStepPerPress)
{
    answerStatus = false;
    page.onJogMode(MotionPage::Inching);
    // Only the case with an empty step uses this position. Its first press writes 250 back into
    // the same cell, so the second press finds 250 again and sends the same move.
    page.onValueEdited(0, MotionPage::Position, "250");
    page.onInchingStepEdited(GetParam().step);
    transcript.clear();
    // Each press is held for six ticks and must still give one step. The release in between is
    // what allows the second one.
    for (int press = 0; press < 2; ++press) {
        page.onJogButton(GetParam().plus, true);
        run(6);
        page.onJogButton(GetParam().plus, false);
        run(2);
    }
    // Mode 1 carries the signed step in the position, while the speed stays at row 0's 100. That
    // is the reverse of the jog, which puts the direction into the speed.
    const tql::PointValues move{1, GetParam().sent, 100, 200, 300, 50, 20};
    const Lines one{tql::writePoint(0, move), "^.1\r\n"};
    EXPECT_EQ(moves(), (Lines{one[0], one[1], one[0], one[1]}));
    EXPECT_EQ(page.row(0).values[MotionPage::Position - 1], std::to_string(GetParam().sent));
    EXPECT_EQ(page.row(0).mode, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Inching,
                         ::testing::Values(InchCase{"Plus", "100", true, 100}, InchCase{"Minus", "100", false, -100},
                                           InchCase{"EmptyStepUsesRowZeroPosition", "", true, 250}),
                         rowName);

TEST_F(Runs, InchingWithAStepThatIsNoNumberSendsNothing)
{
    answerStatus = false;
    page.onJogMode(MotionPage::Inching);
    // A text that is no number is not treated like an empty one: it does not fall back on row 0's
    // position but refuses the step.
    page.onInchingStepEdited("ten");
    transcript.clear();
    page.onJogButton(true, true);
    run(3);
    EXPECT_EQ(ui.messages, Lines{"Data Error 1 !!!!"});
    EXPECT_TRUE(moves().empty());
}

// ---------------------------------------------------------------------------
// Servo, capture, Gain and Graph

TEST_F(Runs, ServoSwitchAsksForTheOtherStateAndShowsWhatIsReported)
{
    answerStatus = false;
    page.onServoSwitch();
    page.onServoSwitch();
    // The second press asks for on although no report came in between: it goes by what was asked
    // last. The switch itself still shows on, because only the motor's report changes it.
    EXPECT_EQ(transcript.writes(), (Lines{").1\r\n", "(1.1,(.1\r\n"}));
    EXPECT_TRUE(c().servoShownOn);
    reply("Ux.1=24\r");
    run(1);
    EXPECT_FALSE(c().servoShownOn);
    transcript.clear();
    // The reported 24 has the motor free, so the switch shows off and the next press asks for on,
    // following the report.
    page.onServoSwitch();
    EXPECT_EQ(transcript.writes(), Lines{"(1.1,(.1\r\n"});
}

TEST_F(Runs, CaptureCopiesThePositionIntoTheChosenPoint)
{
    showPage(1);
    run(2); // the monitor reports position 4321
    EXPECT_EQ(c().capturePoints.front(), "Point: 9");
    EXPECT_EQ(c().capturePoints.size(), 8U);
    // The choice is an index into the list that starts at point 9, so 2 means point 11, which is
    // row 3 of page 1.
    page.onCapturePointChosen(2);
    transcript.clear();
    page.onCapturePosition();
    EXPECT_EQ(transcript.writes(), Lines{"P11.1=4321\r\n"});
    EXPECT_EQ(page.row(3).values[MotionPage::Position - 1], "4321");
    // The captured value has gone to the motor already, so the cell is not left marked as an
    // unsaved edit.
    EXPECT_FALSE(page.marked(3, MotionPage::Position));
}

TEST_F(Runs, CaptureWithoutAReportedPositionWritesNothing)
{
    // No tick has run, so no position was reported yet. The capture must refuse here, because
    // writing an empty or zero position would change a point the operator can run.
    page.onCapturePosition();
    EXPECT_EQ(ui.messages, Lines{"No position to capture"});
    EXPECT_TRUE(transcript.writes().empty());
}

TEST_F(Runs, CapturePointsOfThePageWithoutRowEight)
{
    // Page 3 begins at 3 * 8 + 1 = 25 and the last point is 31, so the list has seven entries
    // instead of eight.
    showPage(3);
    EXPECT_EQ(c().capturePoints,
              (Lines{"Point:25", "Point:26", "Point:27", "Point:28", "Point:29", "Point:30", "Point:31"}));
}

// ---------------------------------------------------------------------------
// Whatever takes the operator's hand off a held jog button stops the jog

enum class LetGo { TabToCommand, TabToParameters, Exit, MessageBox, FileChooser, FocusLost, GainWindow, TabLeft };

struct LetGoCase {
    std::string name;
    LetGo how;
};

void PrintTo(const LetGoCase& c, std::ostream* os) { *os << c.name; }

class JogLetGo : public Runs, public ::testing::WithParamInterface<LetGoCase> {
protected:
    // Takes the operator's hand off while "+" is held and the jog runs.
    void leave(LetGo how)
    {
        switch (how) {
        case LetGo::TabToCommand: window.onTabChange(Tab::Command); break;
        case LetGo::TabToParameters: window.onTabChange(Tab::Parameter); break;
        case LetGo::Exit: window.onExitRequested(); break;
        // Shown after the tick has returned: the hand goes off then.
        case LetGo::MessageBox:
            ui.showMessage("box");
            ui.step();
            break;
        case LetGo::FileChooser:
            ui.askSaveFile("(*.txt)", "txt", [](std::optional<std::string>) {});
            ui.step();
            break;
        case LetGo::FocusLost: window.onFocusLost(); break;
        // Opened as the program opens it: the pages are told first.
        case LetGo::GainWindow:
            // The order is what the test checks: opening the gain window sends an unlock line of
            // its own, and the stop has to be out before it.
            window.onToolWindowOpening();
            gain.openGainWindow();
            page.tick();
            break;
        case LetGo::TabLeft:
            // No window call is made here. The page has to notice on its own tick that another tab
            // is active and stop the jog itself.
            coordination.activePage = Tab::Information;
            page.tick();
            break;
        }
    }

    WindowOverPages window{ctx, page};
    GainTuning gain{ctx};
};

TEST_P(JogLetGo, StopsTheJogAtOnceAndStartsNoOtherWhileTheButtonStaysDown)
{
    answerStatus = false;
    ui.setBeforeDialog([this] { window.onDialogShowing(); });
    page.onJogButton(true, true);
    run(1);
    ASSERT_TRUE(page.jogRunning());
    transcript.clear();

    leave(GetParam().how);
    const Lines writes = transcript.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "].1\r\n"); // before anything else goes out
    // Several paths may report the same loss of the button, as when the gain window opens and the
    // page then ticks. The jog must be stopped once and not again by each of them.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "].1\r\n"), 1);
    EXPECT_FALSE(page.jogRunning());

    // Back on the page with the button still seen down: nothing starts.
    coordination.activePage = MotionPage::kPage;
    coordination.exitRequested = false;
    coordination.gainWindowOpen = false;
    transcript.clear();
    // The same pressed state comes in again without a release before it. After the hand was taken
    // off it does not count as a press; the page must first see the button up, or a closing box
    // would set the motor moving.
    page.onJogButton(true, true);
    run(3);
    EXPECT_TRUE(moves().empty());
    // Let go and press again: a new jog.
    page.onJogButton(true, false);
    run(1);
    page.onJogButton(true, true);
    run(1);
    // The jog's start line names no point number and is listed as point 0, so one entry of 0 is
    // exactly one new jog.
    EXPECT_EQ(starts(), std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Paths, JogLetGo,
                         ::testing::Values(LetGoCase{"TabChangeToCommand", LetGo::TabToCommand},
                                           LetGoCase{"TabChangeToParameters", LetGo::TabToParameters},
                                           LetGoCase{"Exit", LetGo::Exit}, LetGoCase{"MessageBox", LetGo::MessageBox},
                                           LetGoCase{"FileChooser", LetGo::FileChooser},
                                           LetGoCase{"FocusLeftTheWindow", LetGo::FocusLost},
                                           LetGoCase{"GainWindowOpened", LetGo::GainWindow},
                                           LetGoCase{"TabLeftWithoutTheMainWindow", LetGo::TabLeft}),
                         rowName);

TEST_F(Runs, InchingButtonHeldThroughADialogStepsOnlyAfterANewPress)
{
    answerStatus = false;
    page.onJogMode(MotionPage::Inching);
    page.onJogButton(false, true);
    run(1);
    ASSERT_EQ(starts(), std::vector<int>{0});
    transcript.clear();
    // A step has no jog to stop, but letting go must still use up the press. Otherwise the button,
    // seen down again after the dialog, would send a second step nobody asked for.
    page.letGoOfJog();
    page.onJogButton(false, true);
    run(3);
    EXPECT_TRUE(starts().empty());
    page.onJogButton(false, false);
    run(1);
    page.onJogButton(false, true);
    run(1);
    EXPECT_EQ(starts(), std::vector<int>{0});
}

TEST_F(Runs, LostPortDuringAJogSaysTheMotorMayStillMove)
{
    answerStatus = false;
    page.onJogButton(true, true);
    run(1);
    ASSERT_TRUE(page.jogRunning());
    device.hangUp();
    drain();
    ASSERT_FALSE(port.isOpen());
    // No stop can be sent any more, so all the page can do is end its own state and warn the
    // operator.
    run(1);
    EXPECT_FALSE(page.jogRunning());
    EXPECT_EQ(ui.messages, Lines{std::string(ManualOperation::kPortLostWhileJogging[0])});
    // The release would normally send the stop. With the jog already ended it must neither try
    // that nor bring the warning a second time.
    page.onJogButton(true, false);
    run(2);
    EXPECT_EQ(ui.messages.size(), 1u); // said once
}

TEST_F(Runs, GainOpensTheGainWindowWithTwoUnlocksAndGraphOpensTheGraph)
{
    GainTuning gain(ctx);
    int shown = 0;
    int graph = 0;
    gain.setOpenHook([&] { ++shown; });
    // The page knows the windows only through these openers. A real GainTuning is put behind the
    // first one, so the transcript shows both unlocks in the order they go out; the graph needs no
    // more than a counter.
    page.setGainWindowOpener([&] { gain.openGainWindow(); });
    page.setGraphWindowOpener([&] { ++graph; });
    page.onGain();
    page.onGraph();
    // The page's own unlock, then the gain window's.
    const std::string unlock = tql::writeAccess(ctx.codes.writeUnlockCode);
    EXPECT_EQ(transcript.writes(), (Lines{unlock, unlock}));
    EXPECT_TRUE(coordination.gainWindowOpen);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(graph, 1);
}

} // namespace
} // namespace servotrim::testing
