#include "pages/motion/MotionPage.h"

#include <cstdio>

namespace servotrim {

namespace {

constexpr int kBlinkEvery = 8;
constexpr int kHomeBlinkTicks = 5;
constexpr int kHomeQuietTicks = 20; // status replies this early cannot end a home run
constexpr int kWatchFirstPoll = 3;
constexpr int kSequenceSelectTick = 3;
constexpr int kSequencePlayTick = 35;

std::string formatted(std::string_view format, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, std::string(format).c_str(), value);
    return buffer;
}

} // namespace

void MotionPage::showRunPoint(std::string_view format, int point) { controls_.message = formatted(format, point); }

void MotionPage::takeMonitorLine(std::string_view line)
{
    if (const auto monitor = tql::readMonitorReply(line)) {
        switch (monitor->kind) {
        case tql::MonitorKind::Position: controls_.positionText = monitor->text; break;
        case tql::MonitorKind::Speed: controls_.speedText = monitor->text; break;
        case tql::MonitorKind::Torque: controls_.torqueText = monitor->text; break;
        }
        return;
    }
    if (const auto status = tql::readStatusWord(line))
        takeStatus(*status);
}

void MotionPage::takeStatus(std::int32_t status)
{
    controls_.statusWord = formatted("0x%04X", status);
    if (!ctx_.coordination.homingActive || ctx_.coordination.homingTicks >= kHomeQuietTicks)
        homeStatus_ = status;

    const bool ready = (status & kServoNotReadyMask) == 0;
    servoOn_ = ready ? 1 : 0;
    controls_.servoShownOn = ready;

    ctx_.connection.motorStatusWord = status;
    if (status != shownAlarmStatus_) {
        shownAlarmStatus_ = status;
        controls_.alarmShownOn = !ready;
        StatusEntry entry = kRunningStatus;
        for (const auto& e : kStatusTable) {
            if ((status & e.mask) != 0) {
                entry = e;
                break;
            }
        }
        controls_.statusText = entry.text;
        controls_.statusColour = entry.colour;
        statusClass_ = entry.statusClass;
    }
    ctx_.connection.statusWordForBusy = status;
    if (status != shownBusyStatus_) {
        shownBusyStatus_ = status;
        controls_.busyLamp = (status & kStandstillBit) != 0 ? kLampGrey : kLampGreen;
    }
    ctx_.connection.statusWordForWarning = status;
    if (status != shownWarningStatus_) {
        shownWarningStatus_ = status;
        controls_.warningLamp = (status & kWarningMask) != 0 ? kLampYellow : kLampGrey;
    }
}

void MotionPage::watchRun(std::string_view line)
{
    // Replies to polls sent before the start may still report the old standstill.
    if (runWatch_ != 1 || watchPolls_ < kWatchFirstPoll || line.size() < 2 || line[0] != 'U' || line[1] != 'x')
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

void MotionPage::statusPoll()
{
    if ((runWatch_ == 1 || readPage_ == 0) && dumpActive_ == 0) {
        ++watchPolls_;
        ctx_.port.sendText(tql::kAskStatusAll);
    }
}

void MotionPage::runRowPoint(int kind)
{
    const int r = ctx_.coordination.runRow;
    const auto values = parseRow(r);
    if (!values) {
        ctx_.ui.showMessage(kRunDataError);
    } else {
        const int n = kind == 2 ? 0 : 8 * currentPage_ + r;
        ctx_.port.sendText(tql::writePoint(n, *values));
        ctx_.clock.sleepMs(kStartWaitMs);
        ctx_.port.sendText(tql::startPoint(n));
        for (int i = 0; i < kRows; ++i)
            controls_.rows[static_cast<std::size_t>(i)].editable = i != r;
        marks_[static_cast<std::size_t>(r)] = {};
    }
    watchPolls_ = 0;
    watchStatus_ = 0;
    runWatch_ = 1;
}

int MotionPage::firstEnabledRow(int from) const
{
    for (int r = from < 1 ? 1 : from; r < kRows; ++r) {
        if (rowShown(r) && rowEnabled(r))
            return r;
    }
    return 0;
}

int MotionPage::lastEnabledRow() const
{
    for (int r = kRows - 1; r >= 1; --r) {
        if (rowShown(r) && rowEnabled(r))
            return r;
    }
    return 0;
}

void MotionPage::onRunButton(int row)
{
    if (row < 0 || row >= kRows || !rowShown(row))
        return;
    if (runActive()) {
        ctx_.ui.showMessage(kRunActive);
        return;
    }
    if (!rowEnabled(row)) {
        ctx_.ui.showMessage(kNoPointEnable);
        return;
    }
    if (row == 0) {
        pointZeroRun_ = 1;
        runRowPoint(2);
        showRunPoint(kRunPointFormat, 0);
    } else {
        ctx_.coordination.runRow = row;
        allRunRow_ = row;
        runRowPoint(0);
        showRunPoint(kRunPointFormat, 8 * currentPage_ + row);
    }
    publish();
}

void MotionPage::onPlay()
{
    if (allRunRow_ != 0 || pointZeroRun_ != 0) {
        ctx_.ui.showMessage(kRunActive);
        return;
    }
    const int row = firstEnabledRow(1);
    if (row == 0) {
        ctx_.ui.showMessage(kNoPointEnable);
        return;
    }
    allRunRow_ = row;
    ctx_.coordination.runRow = row;
    runRowPoint(1);
    allRunActive_ = 1;
    blinkTicks_ = 0;
    blinkHidden_ = false;
    showRunPoint(kAllRunPointFormat, 8 * currentPage_ + row);
    publish();
}

void MotionPage::allRunNext()
{
    const int last = lastEnabledRow();
    if (sequenceActive_ == 1 && ctx_.coordination.runRow == last) {
        // This page is done; the all-pages step reads the next one.
        haltRuns();
        ++sequencePage_;
        if (sequencePage_ >= pageCount()) {
            if (repeatDone_ < repeatCount_) {
                ++repeatDone_;
                sequencePage_ = 0;
            } else {
                stopRun();
                return;
            }
        }
        sequenceTicks_ = 0;
        return;
    }
    if (sequenceActive_ == 0 && ctx_.coordination.runRow == last) {
        if (repeatDone_ >= repeatCount_) {
            stopRun();
            return;
        }
        ++repeatDone_;
    }
    int next = firstEnabledRow(allRunRow_ + 1);
    if (next == 0)
        next = firstEnabledRow(1);
    if (next == 0) {
        stopRun();
        return;
    }
    allRunRow_ = next;
    ctx_.coordination.runRow = next;
    runRowPoint(1);
    showRunPoint(kAllRunPointFormat, 8 * currentPage_ + next);
}

void MotionPage::onPlayAllPages()
{
    if (ctx_.connection.motorType == MotorType::Io) {
        onPlay();
        return;
    }
    if (runActive() || dumpActive_ != 0) {
        ctx_.ui.showMessage(kRunActive);
        return;
    }
    sequenceActive_ = 1;
    sequenceTicks_ = 0;
    sequencePage_ = 0;
}

void MotionPage::sequenceStep()
{
    if (questionOpen_)
        return; // the page switch waits for the operator's answer
    ++sequenceTicks_;
    if (sequenceTicks_ == kSequenceSelectTick) {
        selectPage(sequencePage_);
    } else if (sequenceTicks_ == kSequencePlayTick) {
        // A slow motor may not have sent the whole page yet: its blank rows
        // would not run.
        if (readPage_ != 0) {
            sequenceTicks_ = kSequencePlayTick - 1;
        } else {
            onPlay();
        }
    }
}

void MotionPage::blinkStep()
{
    if (++blinkTicks_ < kBlinkEvery)
        return;
    blinkTicks_ = 0;
    blinkHidden_ = !blinkHidden_;
    showAll(false);
    const int r = ctx_.coordination.runRow;
    if (blinkHidden_ && r > 0 && r < kRows)
        controls_.rows[static_cast<std::size_t>(r)].runShown = false;
}

void MotionPage::haltRuns()
{
    watchPolls_ = 0;
    watchStatus_ = 0;
    allRunRow_ = 0;
    ctx_.coordination.runRow = 0;
    runWatch_ = 0;
    allRunActive_ = 0;
    pointZeroRun_ = 0;
    ctx_.port.sendText(tql::kStop);
    controls_.message = kRunStop;
    showAll(true);
    if (ctx_.coordination.homingActive)
        endHome();
}

void MotionPage::stopRun()
{
    repeatDone_ = 1;
    sequenceActive_ = 0;
    blinkHidden_ = false;
    haltRuns();
    publish();
}

void MotionPage::endHome()
{
    ctx_.coordination.homingActive = false;
    ctx_.coordination.homingTicks = 0;
    ctx_.coordination.homeBlinkOn = false;
    ctx_.coordination.homeBlinkTicks = 0;
    homeStatus_ = 0;
}

void MotionPage::onHome()
{
    if (ctx_.coordination.runRow != 0) {
        ctx_.ui.showMessage(kNoStop);
        return;
    }
    if (ctx_.coordination.homingActive) {
        ctx_.port.sendText(tql::kStop);
        endHome();
        controls_.message = kRunStop;
    } else {
        ctx_.port.sendText(tql::kHome);
        endHome();
        ctx_.coordination.homingActive = true;
        controls_.message = kHomeRun;
    }
    publish();
}

void MotionPage::homeStep()
{
    ++ctx_.coordination.homeBlinkTicks;
    ++ctx_.coordination.homingTicks;
    if (ctx_.coordination.homeBlinkTicks >= kHomeBlinkTicks) {
        ctx_.coordination.homeBlinkTicks = 0;
        ctx_.coordination.homeBlinkOn = !ctx_.coordination.homeBlinkOn;
        controls_.message = ctx_.coordination.homeBlinkOn ? std::string(kHomeRun) : std::string();
    }
    if ((homeStatus_ & kStandstillBit) != 0) {
        endHome();
        controls_.message = kRunStop;
        return;
    }
    ctx_.port.sendText(tql::kAskStatus);
}

void MotionPage::onZero() { ctx_.port.sendText(tql::kZero); }

void MotionPage::onRepeatEdited(std::string text)
{
    const auto value = parseValue(text);
    if (value && *value >= 1)
        repeatCount_ = *value;
    controls_.repeatText = std::move(text);
}

} // namespace servotrim
