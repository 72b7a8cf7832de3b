// SPDX-License-Identifier: Apache-2.0
#include "pages/motion/RunControl.h"

#include <cstdio>

namespace servotrim {

namespace {

// Starts point runs on the motor, follows them through the status word and moves on or stops once
// the motor stands still. runRowPoint writes a row's point, starts it and arms the watch; watchRun
// then answers a standstill with allRunNext during PLAY and with stopRun otherwise. PLAY over all
// pages sits on top: sequenceStep counts ticks to select a page and later calls onPlay for it. The
// row under way is shared through coordination.runRow, where 0 means none, so a point 0 run needs
// its own flag.
constexpr int kBlinkEvery = 8;
constexpr int kHomeBlinkTicks = 5;
constexpr int kWatchFirstPoll = 3;
// Both ticks count from the reset of sequenceTicks_, which leaves 32 ticks between selecting a
// page and playing it.
constexpr int kSequenceSelectTick = 3;
constexpr int kSequencePlayTick = 35;

std::string formatted(std::string_view format, int value)
{
    char buffer[64];
    // The copy supplies the terminating null that a string_view does not promise. Text beyond 63
    // characters is cut.
    std::snprintf(buffer, sizeof buffer, std::string(format).c_str(), value);
    return buffer;
}

} // namespace

RunControl::RunControl(MotionModel& model, Links links) : model_(model), links_(std::move(links)) {}

bool RunControl::runActive() const
{
    // A point 0 run leaves runRow at 0, so the row alone would not show it.
    return model_.ctx.coordination.runRow != 0 || allRunActive_ != 0 || pointZeroRun_ != 0;
}

void RunControl::onTabLeft()
{
    if (model_.ctx.coordination.runRow != 0) {
        stopRun();
        return;
    }
    endSequence();
}

void RunControl::endSequence()
{
    // Between the rows of PLAY a point is always under way.
    if (allRunActive_ != 0 || (sequenceActive_ != 0 && model_.ctx.coordination.runRow != 0)) {
        stopRun();
        return;
    }
    if (sequenceActive_ == 0)
        return;
    // Between pages, or reading the next one: the last page's "].1" went out.
    sequenceActive_ = 0;
    // The first pass counts as 1, so the counter goes back to 1 and not to 0.
    repeatDone_ = 1;
    reportedPoints_.clear();
    model_.controls.message = kRunStop;
    links_.publish();
}

void RunControl::onDialogShown()
{
    // The data change question does not end the pages either: sequenceStep waits for its answer,
    // and a refusal arrives through onPageSwitchRefused.
    if (ownBoxes_ > 0 || links_.questionOpen())
        return;
    endSequence();
}

void RunControl::noticeLostPort()
{
    if (model_.ctx.port.isOpen() || (!runActive() && sequenceActive_ == 0))
        return;
    // Nothing reaches the motor or comes back from it: nothing is watched.
    stopRun();
}

void RunControl::tell(std::string_view text)
{
    if (allRunActive_ == 0 && sequenceActive_ == 0) {
        model_.ctx.ui.showMessage(text);
        return;
    }
    // Counted before the box is asked for, so that onDialogShown already sees it as the run's own
    // and does not end the run.
    ++ownBoxes_;
    // The callback holds this, so the object must outlive the box. Until it runs, watchRun and
    // sequenceStep stand still.
    model_.ctx.ui.showMessage(text, [this] {
        --ownBoxes_;
        links_.publish();
    });
}

void RunControl::showAll(bool unlock)
{
    for (auto& r : model_.controls.rows) {
        r.runShown = true; // row 8's own visibility still hides it where it has no point
        if (unlock)
            r.editable = true;
    }
}

void RunControl::showRunPoint(std::string_view format, int point)
{
    model_.controls.message = formatted(format, point);
}

void RunControl::takeMonitorLine(std::string_view line)
{
    // Monitor values are tried first; a line that is neither one of them nor a status word is
    // dropped.
    if (const auto monitor = tql::readMonitorReply(line)) {
        switch (monitor->kind) {
        case tql::MonitorKind::Position: model_.controls.positionText = monitor->text; break;
        case tql::MonitorKind::Speed: model_.controls.speedText = monitor->text; break;
        case tql::MonitorKind::Torque: model_.controls.torqueText = monitor->text; break;
        }
        return;
    }
    if (const auto status = tql::readStatusWord(line))
        takeStatus(*status);
}

void RunControl::takeStatus(std::int32_t status)
{
    model_.controls.statusWord = formatted("0x%04X", status);
    model_.ctx.homing.takeStatus(status);

    // Ready means that no bit of the mask is set: 0x008 at standstill is ready, 0x018 with the
    // Motor Free bit is not.
    const bool ready = (status & kServoNotReadyMask) == 0;
    links_.servoReported(ready);
    model_.controls.servoShownOn = ready;

    model_.ctx.connection.motorStatusWord = status;
    if (status != shownAlarmStatus_) {
        shownAlarmStatus_ = status;
        model_.controls.alarmShownOn = !ready;
        StatusEntry entry = kRunningStatus;
        // Table order decides when several bits are set: 0x018 gives "Motor Free", because 0x010
        // stands before 0x008, and 0x009 gives the overflow error.
        for (const auto& e : kStatusTable) {
            if ((status & e.mask) != 0) {
                entry = e;
                break;
            }
        }
        model_.controls.statusText = entry.text;
        model_.controls.statusColour = entry.colour;
        statusClass_ = entry.statusClass;
    }
    model_.ctx.connection.statusWordForBusy = status;
    if (status != shownBusyStatus_) {
        shownBusyStatus_ = status;
        model_.controls.busyLamp = (status & kStandstillBit) != 0 ? kLampGrey : kLampGreen;
    }
    model_.ctx.connection.statusWordForWarning = status;
    if (status != shownWarningStatus_) {
        shownWarningStatus_ = status;
        model_.controls.warningLamp = (status & kWarningMask) != 0 ? kLampYellow : kLampGrey;
    }
}

// Acts on a standstill only while a run is watched. PLAY goes on to its next row; a single row or
// point 0 run ends in stopRun, which also sends STOP.
void RunControl::watchRun(std::string_view line)
{
    // Replies to polls sent before the start may still report the old
    // standstill; a box of the run's own holds it where it is.
    if (runWatch_ != 1 || ownBoxes_ > 0 || watchPolls_ < kWatchFirstPoll || line.size() < 2 || line[0] != 'U' ||
        line[1] != 'x')
        return;
    const auto status = tql::readStatusWord(line);
    if (!status)
        return;
    watchStatus_ = *status;
    if ((*status & kStandstillBit) == 0)
        return;
    if (allRunActive_ == 1) {
        allRunNext();
    } else {
        stopRun();
    }
}

void RunControl::statusPoll()
{
    // A watched run is polled even during a page read, since its end would otherwise go unseen. A
    // dump holds back the poll in either case.
    if ((runWatch_ == 1 || !links_.readInProgress()) && !links_.dumpActive()) {
        ++watchPolls_;
        model_.ctx.port.sendText(tql::kAskStatusAll);
    }
}

// kind is 0 for a single row, 1 for a row of PLAY and 2 for point 0. The caller sets runRow first,
// because the row is taken from there; for kind 2 it is still 0.
void RunControl::runRowPoint(int kind)
{
    const int r = model_.ctx.coordination.runRow;
    const auto values = model_.parseRow(r);
    if (!values) {
        const int point = kind == 2 ? 0 : 8 * model_.currentPage + r;
        // PLAY holds here until the operator has read it; later passes skip
        // the point without saying it again.
        if (kind != 1 || reportedPoints_.insert(point).second)
            tell(kRunDataError);
    } else {
        // Pages count from 0 and rows from 1: row 3 of page 1 is point 8 * 1 + 3 = 11.
        const int n = kind == 2 ? 0 : 8 * model_.currentPage + r;
        model_.ctx.port.sendText(tql::writePoint(n, *values));
        model_.ctx.clock.sleepMs(kStartWaitMs);
        model_.ctx.port.sendText(tql::startPoint(n));
        // Locks the row under way and unlocks the others, including the one PLAY has just left.
        for (int i = 0; i < kRows; ++i)
            model_.controls.rows[static_cast<std::size_t>(i)].editable = i != r;
        // The row's edits have just been sent, so they no longer count as pending.
        model_.marks[static_cast<std::size_t>(r)] = {};
    }
    // Armed after bad data too, although nothing was started: the next standstill reply then
    // carries PLAY past the row or ends a single run. The poll count restarts so that replies from
    // before this start are ignored.
    watchPolls_ = 0;
    watchStatus_ = 0;
    runWatch_ = 1;
}

int RunControl::firstEnabledRow(int from) const
{
    // Row 0 is not part of PLAY, so the search starts at 1 at the earliest and a result of 0 can
    // mean that no row was found.
    for (int r = from < 1 ? 1 : from; r < kRows; ++r) {
        if (model_.rowShown(r) && model_.rowEnabled(r))
            return r;
    }
    return 0;
}

int RunControl::lastEnabledRow() const
{
    for (int r = kRows - 1; r >= 1; --r) {
        if (model_.rowShown(r) && model_.rowEnabled(r))
            return r;
    }
    return 0;
}

void RunControl::onRunButton(int row)
{
    if (row < 0 || row >= kRows || !model_.rowShown(row))
        return;
    if (runActive()) {
        tell(kRunActive);
        return;
    }
    if (!model_.rowEnabled(row)) {
        tell(kNoPointEnable);
        return;
    }
    if (row == 0) {
        pointZeroRun_ = 1;
        runRowPoint(2);
        showRunPoint(kRunPointFormat, 0);
    } else {
        model_.ctx.coordination.runRow = row;
        // Set for a single run as well, because onPlay looks at this field to refuse a second
        // start.
        allRunRow_ = row;
        runRowPoint(0);
        showRunPoint(kRunPointFormat, 8 * model_.currentPage + row);
    }
    links_.publish();
}

void RunControl::onPlay()
{
    if (allRunRow_ != 0 || pointZeroRun_ != 0) {
        tell(kRunActive);
        return;
    }
    const int row = firstEnabledRow(1);
    if (row == 0) {
        tell(kNoPointEnable);
        return;
    }
    allRunRow_ = row;
    model_.ctx.coordination.runRow = row;
    // Must be set before runRowPoint, so that a box about bad data is counted as the run's own and
    // holds PLAY.
    allRunActive_ = 1;
    runRowPoint(1);
    blinkTicks_ = 0;
    blinkHidden_ = false;
    showRunPoint(kAllRunPointFormat, 8 * model_.currentPage + row);
    links_.publish();
}

void RunControl::allRunNext()
{
    // Looked up again on each step, so the page ends at the last row enabled now, not at the last
    // one when PLAY started.
    const int last = lastEnabledRow();
    if (sequenceActive_ == 1 && model_.ctx.coordination.runRow == last) {
        // This page is done; the all-pages step reads the next one.
        haltRuns();
        // With 4 pages, finishing page 3 gives 4, which is past the end: either a repeat is left
        // and page 0 follows, or the whole run stops.
        ++sequencePage_;
        if (sequencePage_ >= model_.pageCount()) {
            if (repeatDone_ < repeatCount_) {
                ++repeatDone_;
                sequencePage_ = 0;
            } else {
                stopRun();
                return;
            }
        }
        // Restarting the count makes sequenceStep select the new page and play it later.
        sequenceTicks_ = 0;
        return;
    }
    if (sequenceActive_ == 0 && model_.ctx.coordination.runRow == last) {
        // With a repeat count of 3 the counter is 1, 2 and 3 at the end of the passes, so the
        // third one stops.
        if (repeatDone_ >= repeatCount_) {
            stopRun();
            return;
        }
        ++repeatDone_;
    }
    // With rows 2 and 5 enabled, the search after row 5 finds nothing and wraps round to row 2. If
    // that fails too, no row is enabled any more and the run stops.
    int next = firstEnabledRow(allRunRow_ + 1);
    if (next == 0)
        next = firstEnabledRow(1);
    if (next == 0) {
        stopRun();
        return;
    }
    allRunRow_ = next;
    model_.ctx.coordination.runRow = next;
    runRowPoint(1);
    showRunPoint(kAllRunPointFormat, 8 * model_.currentPage + next);
}

void RunControl::onPlayAllPages()
{
    if (model_.ctx.connection.motorType == MotorType::Io) {
        onPlay();
        return;
    }
    if (runActive() || links_.dumpActive()) {
        tell(kRunActive);
        return;
    }
    // Nothing is sent here; the ticks do the rest, beginning with page 0 whichever page is shown.
    sequenceActive_ = 1;
    sequenceTicks_ = 0;
    sequencePage_ = 0;
}

void RunControl::sequenceStep()
{
    if (links_.questionOpen() || ownBoxes_ > 0)
        return; // the page switch or the run's box waits for the operator
    ++sequenceTicks_;
    if (sequenceTicks_ == kSequenceSelectTick) {
        links_.selectPage(sequencePage_);
    } else if (sequenceTicks_ == kSequencePlayTick) {
        // A slow motor may not have sent the whole page yet: its blank rows
        // would not run.
        if (links_.readInProgress()) {
            // Put back by one, so the next tick reaches the play tick again and repeats the test
            // until the read is over.
            sequenceTicks_ = kSequencePlayTick - 1;
        } else {
            onPlay();
        }
    }
}

void RunControl::blinkStep()
{
    if (++blinkTicks_ < kBlinkEvery)
        return;
    blinkTicks_ = 0;
    blinkHidden_ = !blinkHidden_;
    // Every row is shown first, otherwise a row hidden just before PLAY moved on would stay
    // hidden. The locks are left alone, as the run goes on.
    showAll(false);
    const int r = model_.ctx.coordination.runRow;
    if (blinkHidden_ && r > 0 && r < kRows)
        model_.controls.rows[static_cast<std::size_t>(r)].runShown = false;
}

// Leaves sequenceActive_, repeatDone_ and reportedPoints_ as they are, because allRunNext calls it
// between two pages of a run that continues. stopRun resets those too.
void RunControl::haltRuns()
{
    watchPolls_ = 0;
    watchStatus_ = 0;
    allRunRow_ = 0;
    model_.ctx.coordination.runRow = 0;
    runWatch_ = 0;
    allRunActive_ = 0;
    pointZeroRun_ = 0;
    model_.ctx.port.sendText(tql::kStop);
    model_.controls.message = kRunStop;
    showAll(true);
    if (model_.ctx.homing.active())
        model_.ctx.homing.end();
}

void RunControl::stopRun()
{
    repeatDone_ = 1;
    sequenceActive_ = 0;
    // Forgotten with the run, so the next PLAY reports the same bad point again.
    reportedPoints_.clear();
    blinkHidden_ = false;
    haltRuns();
    links_.publish();
}

void RunControl::onHome()
{
    // Refused only while a row is running. Otherwise the press may start the search or not, and
    // the message follows its result.
    if (model_.ctx.coordination.runRow != 0) {
        tell(kNoStop);
        return;
    }
    const auto pressed = model_.ctx.homing.press(model_.ctx.port);
    model_.controls.message = pressed == Homing::Pressed::Started ? kHomeRun : kRunStop;
    links_.publish();
}

void RunControl::homeStep()
{
    switch (model_.ctx.homing.step(model_.ctx.port, kHomeBlinkTicks)) {
    case Homing::Step::Running: break;
    case Homing::Step::Blinked:
        // The message blinks by alternating with an empty text; a step that is merely Running
        // leaves it untouched.
        model_.controls.message = model_.ctx.homing.blinkOn() ? std::string(kHomeRun) : std::string();
        break;
    case Homing::Step::Ended: model_.controls.message = kRunStop; break;
    }
}

void RunControl::onZero() { model_.ctx.port.sendText(tql::kZero); }

void RunControl::onRepeatEdited(std::string text)
{
    // Text that is no number, or one below 1, keeps the last good count: after 3, typing "0" shows
    // "0" but still repeats 3 times.
    const auto value = parseValue(text);
    if (value && *value >= 1)
        repeatCount_ = *value;
    model_.controls.repeatText = std::move(text);
}

} // namespace servotrim
