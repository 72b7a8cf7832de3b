// SPDX-License-Identifier: Apache-2.0
#include "pages/motion/ManualOperation.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace servotrim {

namespace {

// Runs the motor by hand through point 0, sets the test speed, switches the servo and copies the
// reported position into a point. Button events only record what is held; jogPoll() turns that
// into start and stop lines. queries() asks for the test speed and the speed units,
// takeParamReply() notes the answers, and queries() adopts the units once both are in. The units
// drive the conversion between table speed and rpm, and so the jog limit. Whatever ends a jog
// other than a release sets waitForRelease_, which bars a new start until both buttons are up.
constexpr int kTestSpeedEvery = 6;
constexpr int kTestSpeedAskEvery = 3;
constexpr int kUnitsEvery = 5;

std::int32_t clampToInt(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Works in 64 bits because the smallest 32-bit value has no positive counterpart in 32.
std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

} // namespace

ManualOperation::ManualOperation(MotionModel& model, Links links) : model_(model), links_(std::move(links))
{
    fillCapturePoints();
}

void ManualOperation::onPageEntered()
{
    // State 1 makes queries() ask until an answer comes. The test speed then goes to 0; the units
    // go to 3 when answered and to 4 once both were judged.
    testSpeedRequest_ = 1;
    resolutionRequest_ = 1;
    speedMultiplierRequest_ = 1;
}

void ManualOperation::noticeLostPort()
{
    // Inching sets no jog latch, so a port lost during a step is not reported here.
    if (jogLatch_ != 1 || model_.ctx.port.isOpen())
        return;
    // Nothing can reach the motor now: say so, and start nothing more.
    jogLatch_ = 0;
    waitForRelease_ = true;
    model_.ctx.ui.showMessage(model_.say(kPortLostWhileJogging));
}

int ManualOperation::rpmOfSpeed(std::int64_t speed) const
{
    const std::int64_t r = kPulsesPerRevolution[static_cast<std::size_t>(resolutionIndex_)];
    const std::int64_t m = kSpeedMultiplier[static_cast<std::size_t>(speedMultiplierIndex_)];
    return clampToInt(speed * m * 60 / r);
}

// Both conversions drop the fraction, so a round trip can lose a little. If r were 10000 and m
// 100, 31 rpm would give speed 51, which converts back to 30 rpm.
int ManualOperation::speedOfRpm(std::int64_t rpm) const
{
    const std::int64_t r = kPulsesPerRevolution[static_cast<std::size_t>(resolutionIndex_)];
    const std::int64_t m = kSpeedMultiplier[static_cast<std::size_t>(speedMultiplierIndex_)];
    return clampToInt(rpm * r / (m * 60));
}

void ManualOperation::takeParamReply(std::string_view line)
{
    const auto reply = tql::readOneDigitParamReply(line);
    if (!reply)
        return;
    const int value = reply->value;
    switch (reply->number) {
    case 6:
        if (testSpeedRequest_ == 1) {
            testSpeedRequest_ = 0;
            // The answer takes the same path as typing: it is limited, moves the slider and is
            // sent if it differs from testSpeedWanted_.
            onTestSpeedEdited(std::to_string(value));
        }
        break;
    case 1:
        if (resolutionRequest_ == 1) {
            resolutionAnswer_ = value;
            // Only noted here; a repeated answer finds state 3 or 4 and changes nothing.
            resolutionRequest_ = 3;
        }
        break;
    case 2:
        if (speedMultiplierRequest_ == 1) {
            speedMultiplierAnswer_ = value;
            speedMultiplierRequest_ = 3;
        }
        break;
    default: break;
    }
}

void ManualOperation::queries()
{
    if (++testSpeedTicks_ >= kTestSpeedEvery) {
        testSpeedTicks_ = 0;
        if (testSpeedWanted_ != testSpeedSent_) {
            testSpeedSent_ = testSpeedWanted_;
            model_.ctx.port.sendText(tql::writeTestSpeed(testSpeedSent_));
        }
    }
    // The counter stands last in the condition, so it advances only while the question is open and
    // no read is running.
    if (testSpeedRequest_ == 1 && !links_.readInProgress() && ++testSpeedAskTicks_ >= kTestSpeedAskEvery) {
        testSpeedAskTicks_ = 0;
        model_.ctx.port.sendText(tql::kAskTestSpeed);
    }
    // Asked until both are in: a lost K2 line must not leave the units half known.
    if ((resolutionRequest_ == 1 || speedMultiplierRequest_ == 1) && !links_.readInProgress() &&
        ++unitsAskTicks_ >= kUnitsEvery) {
        unitsAskTicks_ = 0;
        model_.ctx.port.sendText(tql::kAskSpeedUnits);
    }
    // State 4 ends the asking even when the answers turn out unusable; the next page entry asks
    // again.
    if (resolutionRequest_ == 3 && speedMultiplierRequest_ == 3) {
        resolutionRequest_ = 4;
        speedMultiplierRequest_ = 4;
        // Units outside the tables cannot be converted: both stay as they were.
        const bool resolutionUsable =
            resolutionAnswer_ >= 0 && resolutionAnswer_ < static_cast<int>(kPulsesPerRevolution.size());
        const bool speedMultiplierUsable =
            speedMultiplierAnswer_ >= 0 && speedMultiplierAnswer_ < static_cast<int>(kSpeedMultiplier.size());
        if (resolutionUsable && speedMultiplierUsable) {
            resolutionIndex_ = resolutionAnswer_;
            speedMultiplierIndex_ = speedMultiplierAnswer_;
            model_.controls.jogSliderMax = kJogSliderMaxRpm;
            model_.controls.jogSliderPage = kJogSliderPageRpm;
            // The slider shows rpm, so new units move it although the table speed stayed the same.
            // Its maximum has to be set first, because the position is clamped to it.
            followJogSpeed();
        }
    }
}

void ManualOperation::onTestSpeedEdited(std::string text)
{
    model_.controls.testSpeedText = std::move(text);
    const std::string_view typed = model_.controls.testSpeedText;
    if (typed.empty())
        return;
    auto value = parseValue(typed);
    if (!value) {
        // Digits beyond 32 bits are still far above the limit; anything else is no number.
        const auto digit = typed.find_first_of("0123456789");
        if (digit == std::string_view::npos || typed.find_first_not_of(" \t+-") != digit)
            return;
        // Without a minus sign find() gives npos, which is greater than digit, so the maximum is
        // taken; "-99999999999" gives the minimum.
        value = typed.find('-') < digit ? kTestSpeedMin : kTestSpeedMax;
    }
    const int limited = std::clamp<std::int32_t>(*value, kTestSpeedMin, kTestSpeedMax);
    model_.controls.testSpeedSlider = limited;
    // Compared after limiting, so changing one number above the maximum into another sends
    // nothing. Setting testSpeedSent_ too keeps queries() from sending the value a second time.
    if (limited != testSpeedWanted_) {
        testSpeedWanted_ = limited;
        testSpeedSent_ = limited;
        model_.ctx.port.sendText(tql::writeTestSpeed(limited));
    }
}

void ManualOperation::onTestSpeedSlider(int position)
{
    onTestSpeedEdited(std::to_string(std::clamp(position, kTestSpeedMin, kTestSpeedMax)));
}

void ManualOperation::followJogSpeed()
{
    const auto speed = parseValue(model_.rows[0].values[Speed - 1]);
    if (speed)
        model_.controls.jogSlider = std::clamp(rpmOfSpeed(magnitude(*speed)), 0, model_.controls.jogSliderMax);
}

void ManualOperation::onJogSpeedSlider(int position)
{
    model_.controls.jogSlider = std::clamp(position, 0, model_.controls.jogSliderMax);
    // The slider knows no direction; jog() sets the sign from the button.
    model_.rows[0].values[Speed - 1] = std::to_string(speedOfRpm(model_.controls.jogSlider));
    links_.publish();
}

void ManualOperation::onJogMode(int mode)
{
    if (mode == Jog || mode == Inching)
        model_.controls.jogMode = mode;
}

void ManualOperation::onJogButton(bool plus, bool held)
{
    if (plus) {
        plusHeld_ = held;
    } else {
        minusHeld_ = held;
    }
}

std::int32_t ManualOperation::limitJogSpeed(std::int32_t speed)
{
    // On the magnitude: a negative speed in the table must not get round the limit.
    if (rpmOfSpeed(magnitude(speed)) <= kJogRpmLimit)
        return speed;
    // speedOfRpm() rounds down, so the replaced speed stays within the limit. The slider follows
    // it here, while writing the table row is left to the caller.
    const std::int32_t limited = speedOfRpm(kJogRpmLimit);
    model_.controls.jogSlider = std::clamp(rpmOfSpeed(limited), 0, model_.controls.jogSliderMax);
    return speed < 0 ? -limited : limited;
}

void ManualOperation::letGoOfJog()
{
    // Has to be read before the flags below are cleared, or a button still down would start a new
    // move at the next poll.
    if (plusHeld_ || minusHeld_ || jogLatch_ == 1)
        waitForRelease_ = true;
    plusHeld_ = false;
    minusHeld_ = false;
    inchLatch_ = 0;
    if (jogLatch_ != 1)
        return;
    // The latch falls even if the stop cannot be sent; the operator is told instead.
    jogLatch_ = 0;
    if (!model_.ctx.port.sendText(tql::kStop))
        model_.ctx.ui.showMessage(model_.say(kPortLostWhileJogging));
}

void ManualOperation::jogPoll()
{
    const bool held = plusHeld_ || minusHeld_;
    // After the operator's hand was taken off, a button still seen down
    // starts nothing until it has been let go.
    if (waitForRelease_) {
        // The call that sees both buttons up only ends the wait, so a new move starts at the
        // following call at the earliest.
        waitForRelease_ = held;
        return;
    }
    // A jog is stopped on release whatever the mode has become meanwhile.
    if (!held) {
        inchLatch_ = 0;
        // Only a jog is stopped on release; after an inching step no stop is sent.
        if (jogLatch_ == 1) {
            jogLatch_ = 0;
            model_.ctx.port.sendText(tql::kStop);
        }
        return;
    }
    // One start per press: changing from one button to the other without a poll in between that
    // sees neither keeps the first direction.
    if (jogLatch_ == 1)
        return;
    if (model_.controls.jogMode == Jog) {
        jog(plusHeld_);
        // Set even when jog() refused the row, so its message comes once per press and not at each
        // poll.
        jogLatch_ = 1;
    } else if (inchLatch_ == 0) {
        inch(plusHeld_);
        inchLatch_ = 1;
    }
}

void ManualOperation::jog(bool plus)
{
    // Parsed before the row is overwritten below, so the check applies to the entries as they
    // stood.
    const auto values = model_.parseRow(0);
    auto& row = model_.rows[0];
    const auto read = parseValue(row.values[Speed - 1]);
    std::int64_t speed = limitJogSpeed(read.value_or(0));
    if (plus) {
        speed = magnitude(speed);
    } else {
        speed = -magnitude(speed);
    }
    if (read)
        row.values[Speed - 1] = std::to_string(speed);
    // Both buttons use the same target; the direction lies in the sign of the speed.
    row.values[Position - 1] = std::to_string(kJogTarget);
    row.mode = 0; // PTP
    // Published before the check, so the table shows the changed row even when the move is
    // refused.
    links_.publish();
    if (!values) {
        model_.ctx.ui.showMessage(kRunDataError);
        return;
    }
    const tql::PointValues move{0, kJogTarget, static_cast<int>(speed), values->a, values->d, values->m, values->q};
    // The point must go out before the start, which carries no values of its own.
    model_.ctx.port.sendText(tql::writePoint(0, move));
    model_.ctx.port.sendText(tql::kStartPoint0);
}

void ManualOperation::inch(bool plus)
{
    auto values = model_.parseRow(0);
    auto& row = model_.rows[0];
    const std::string& stepText = model_.controls.inchingStepText;
    const auto step = parseValue(stepText.empty() ? row.values[Position - 1] : stepText);
    const std::int64_t target = step ? (plus ? std::int64_t{*step} : -std::int64_t{*step}) : 0;
    // Only the upper end needs a check: the minus button turns -2147483648 into 2147483648, which
    // does not fit, while no negated step falls below the 32-bit range.
    const bool targetFits = step && target <= std::numeric_limits<std::int32_t>::max();
    row.mode = 1; // INC
    if (targetFits)
        row.values[Position - 1] = std::to_string(target);
    std::int32_t speed = 0;
    if (const auto read = parseValue(row.values[Speed - 1])) {
        speed = limitJogSpeed(*read);
        // Rewritten only when the limit changed it, so other entries keep the text as typed.
        if (speed != *read)
            row.values[Speed - 1] = std::to_string(speed);
    }
    links_.publish();
    if (!values || !targetFits) {
        model_.ctx.ui.showMessage(kRunDataError);
        return;
    }
    const tql::PointValues move{1, static_cast<int>(target), speed, values->a, values->d, values->m, values->q};
    model_.ctx.port.sendText(tql::writePoint(0, move));
    model_.ctx.port.sendText(tql::kStartPoint0);
}

void ManualOperation::onServoSwitch()
{
    // The switch itself follows the next status word.
    if (servoOn_ == 1) {
        servoOn_ = 0;
        model_.ctx.port.sendText(tql::kServoOff);
    } else {
        servoOn_ = 1;
        model_.ctx.port.sendText(tql::kServoOn);
    }
}

void ManualOperation::fillCapturePoints()
{
    const int count = model_.rowShown(8) ? 8 : 7;
    model_.controls.capturePoints.clear();
    for (int i = 1; i <= count; ++i) {
        char buffer[32];
        // Point numbers run on over the pages, eight to a page: entry 3 on page 2 is point 19.
        std::snprintf(buffer, sizeof buffer, std::string(kCapturePointFormat).c_str(), 8 * model_.currentPage + i);
        model_.controls.capturePoints.emplace_back(buffer);
    }
    // Back to the first entry, since the old choice may not exist in a shorter list.
    model_.controls.captureIndex = 0;
}

void ManualOperation::onCapturePointChosen(int index)
{
    if (index >= 0 && index < static_cast<int>(model_.controls.capturePoints.size()))
        model_.controls.captureIndex = index;
}

void ManualOperation::onCapturePosition()
{
    const int i = model_.controls.captureIndex;
    const auto position = parseValue(model_.controls.positionText);
    // Without a reported position the point would be written as 0.
    if (!position) {
        model_.ctx.ui.showMessage(kNoCapturePosition);
        return;
    }
    // Row 0 is the manual point, so list index 3 means row 4; on page 2 that is point 8 * 2 + 3 +
    // 1 = 20.
    model_.rows[static_cast<std::size_t>(i) + 1].values[Position - 1] = model_.controls.positionText;
    model_.ctx.port.sendText(tql::writePointPosition(8 * model_.currentPage + i + 1, *position));
    links_.publish();
}

void ManualOperation::onGain()
{
    // Unlocked here and again by the opener, as the command page's button does.
    model_.ctx.port.sendText(tql::writeAccess(model_.ctx.codes.writeUnlockCode));
    if (openGainWindow_)
        openGainWindow_();
}

void ManualOperation::onGraph()
{
    // Until an opener has been set the button does nothing.
    if (openGraphWindow_)
        openGraphWindow_();
}

} // namespace servotrim
