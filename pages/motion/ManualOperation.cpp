#include "pages/motion/MotionPage.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace servotrim {

namespace {

constexpr int kTestSpeedEvery = 6;
constexpr int kTestSpeedAskEvery = 3;
constexpr int kUnitsEvery = 5;

std::int32_t clampToInt(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

} // namespace

int MotionPage::rpmOfSpeed(std::int64_t speed) const
{
    const std::int64_t r = kPulsesPerRevolution[static_cast<std::size_t>(resolutionIndex_)];
    const std::int64_t m = kSpeedMultiplier[static_cast<std::size_t>(speedMultiplierIndex_)];
    return clampToInt(speed * m * 60 / r);
}

int MotionPage::speedOfRpm(std::int64_t rpm) const
{
    const std::int64_t r = kPulsesPerRevolution[static_cast<std::size_t>(resolutionIndex_)];
    const std::int64_t m = kSpeedMultiplier[static_cast<std::size_t>(speedMultiplierIndex_)];
    return clampToInt(rpm * r / (m * 60));
}

void MotionPage::takeParamReply(std::string_view line)
{
    const auto reply = tql::readParamReply(line);
    if (!reply)
        return;
    const int value = reply->value;
    switch (reply->number) {
    case 6:
        if (testSpeedRequest_ == 1) {
            testSpeedRequest_ = 0;
            onTestSpeedEdited(std::to_string(value));
        }
        break;
    case 1:
        if (resolutionRequest_ == 1) {
            resolutionAnswer_ = value;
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

void MotionPage::queries()
{
    if (++testSpeedTicks_ >= kTestSpeedEvery) {
        testSpeedTicks_ = 0;
        if (testSpeedWanted_ != testSpeedSent_) {
            testSpeedSent_ = testSpeedWanted_;
            ctx_.port.sendText(tql::writeTestSpeed(testSpeedSent_));
        }
    }
    if (testSpeedRequest_ == 1 && readPage_ == 0 && ++testSpeedAskTicks_ >= kTestSpeedAskEvery) {
        testSpeedAskTicks_ = 0;
        ctx_.port.sendText(tql::kAskTestSpeed);
    }
    // Asked until both are in: a lost K2 line must not leave the units half known.
    if ((resolutionRequest_ == 1 || speedMultiplierRequest_ == 1) && readPage_ == 0 && ++unitsAskTicks_ >= kUnitsEvery) {
        unitsAskTicks_ = 0;
        ctx_.port.sendText(tql::kAskSpeedUnits);
    }
    if (resolutionRequest_ == 3 && speedMultiplierRequest_ == 3) {
        resolutionRequest_ = 4;
        speedMultiplierRequest_ = 4;
        // Units outside the tables cannot be converted: both stay as they were.
        const bool resolutionUsable = resolutionAnswer_ >= 0 && resolutionAnswer_ < static_cast<int>(kPulsesPerRevolution.size());
        const bool speedMultiplierUsable = speedMultiplierAnswer_ >= 0 && speedMultiplierAnswer_ < static_cast<int>(kSpeedMultiplier.size());
        if (resolutionUsable && speedMultiplierUsable) {
            resolutionIndex_ = resolutionAnswer_;
            speedMultiplierIndex_ = speedMultiplierAnswer_;
            controls_.jogSliderMax = kJogSliderMaxRpm;
            controls_.jogSliderPage = kJogSliderPageRpm;
            followJogSpeed();
        }
    }
}

void MotionPage::onTestSpeedEdited(std::string text)
{
    controls_.testSpeedText = std::move(text);
    const std::string_view typed = controls_.testSpeedText;
    if (typed.empty())
        return;
    auto value = parseValue(typed);
    if (!value) {
        // Digits beyond 32 bits are still far above the limit; anything else is no number.
        const auto digit = typed.find_first_of("0123456789");
        if (digit == std::string_view::npos || typed.find_first_not_of(" \t+-") != digit)
            return;
        value = typed.find('-') < digit ? kTestSpeedMin : kTestSpeedMax;
    }
    const int limited = std::clamp<std::int32_t>(*value, kTestSpeedMin, kTestSpeedMax);
    controls_.testSpeedSlider = limited;
    if (limited != testSpeedWanted_) {
        testSpeedWanted_ = limited;
        testSpeedSent_ = limited;
        ctx_.port.sendText(tql::writeTestSpeed(limited));
    }
}

void MotionPage::onTestSpeedSlider(int position)
{
    onTestSpeedEdited(std::to_string(std::clamp(position, kTestSpeedMin, kTestSpeedMax)));
}

void MotionPage::followJogSpeed()
{
    const auto speed = parseValue(rows_[0].values[Speed - 1]);
    if (speed)
        controls_.jogSlider = std::clamp(rpmOfSpeed(magnitude(*speed)), 0, controls_.jogSliderMax);
}

void MotionPage::onJogSpeedSlider(int position)
{
    controls_.jogSlider = std::clamp(position, 0, controls_.jogSliderMax);
    rows_[0].values[Speed - 1] = std::to_string(speedOfRpm(controls_.jogSlider));
    publish();
}

void MotionPage::onJogMode(int mode)
{
    if (mode == Jog || mode == Inching)
        controls_.jogMode = mode;
}

void MotionPage::onJogButton(bool plus, bool held)
{
    if (plus) {
        plusHeld_ = held;
    } else {
        minusHeld_ = held;
    }
}

std::int32_t MotionPage::limitJogSpeed(std::int32_t speed)
{
    // On the magnitude: a negative speed in the table must not get round the limit.
    if (rpmOfSpeed(magnitude(speed)) <= kJogRpmLimit)
        return speed;
    const std::int32_t limited = speedOfRpm(kJogRpmLimit);
    controls_.jogSlider = std::clamp(rpmOfSpeed(limited), 0, controls_.jogSliderMax);
    return speed < 0 ? -limited : limited;
}

void MotionPage::letGoOfJog()
{
    if (plusHeld_ || minusHeld_ || jogLatch_ == 1)
        waitForRelease_ = true;
    plusHeld_ = false;
    minusHeld_ = false;
    inchLatch_ = 0;
    if (jogLatch_ != 1)
        return;
    jogLatch_ = 0;
    if (!ctx_.port.sendText(tql::kStop))
        ctx_.ui.showMessage(say(kPortLostWhileJogging));
}

void MotionPage::jogPoll()
{
    const bool held = plusHeld_ || minusHeld_;
    // After the operator's hand was taken off, a button still seen down
    // starts nothing until it has been let go.
    if (waitForRelease_) {
        waitForRelease_ = held;
        return;
    }
    // A jog is stopped on release whatever the mode has become meanwhile.
    if (!held) {
        inchLatch_ = 0;
        if (jogLatch_ == 1) {
            jogLatch_ = 0;
            ctx_.port.sendText(tql::kStop);
        }
        return;
    }
    if (jogLatch_ == 1)
        return;
    if (controls_.jogMode == Jog) {
        jog(plusHeld_);
        jogLatch_ = 1;
    } else if (inchLatch_ == 0) {
        inch(plusHeld_);
        inchLatch_ = 1;
    }
}

void MotionPage::jog(bool plus)
{
    const auto values = parseRow(0);
    auto& row = rows_[0];
    const auto read = parseValue(row.values[Speed - 1]);
    std::int64_t speed = limitJogSpeed(read.value_or(0));
    if (plus) {
        speed = magnitude(speed);
    } else {
        speed = -magnitude(speed);
    }
    if (read)
        row.values[Speed - 1] = std::to_string(speed);
    row.values[Position - 1] = std::to_string(kJogTarget);
    row.mode = 0; // PTP
    publish();
    if (!values) {
        ctx_.ui.showMessage(kRunDataError);
        return;
    }
    const tql::PointValues move{0, kJogTarget, static_cast<int>(speed), values->a, values->d, values->m, values->q};
    ctx_.port.sendText(tql::writePoint(0, move));
    ctx_.port.sendText(tql::kStartPoint0);
}

void MotionPage::inch(bool plus)
{
    auto values = parseRow(0);
    auto& row = rows_[0];
    const std::string& stepText = controls_.inchingStepText;
    const auto step = parseValue(stepText.empty() ? row.values[Position - 1] : stepText);
    const std::int64_t target = step ? (plus ? std::int64_t{*step} : -std::int64_t{*step}) : 0;
    const bool targetFits = step && target <= std::numeric_limits<std::int32_t>::max();
    row.mode = 1; // INC
    if (targetFits)
        row.values[Position - 1] = std::to_string(target);
    std::int32_t speed = 0;
    if (const auto read = parseValue(row.values[Speed - 1])) {
        speed = limitJogSpeed(*read);
        if (speed != *read)
            row.values[Speed - 1] = std::to_string(speed);
    }
    publish();
    if (!values || !targetFits) {
        ctx_.ui.showMessage(kRunDataError);
        return;
    }
    const tql::PointValues move{1, static_cast<int>(target), speed, values->a, values->d, values->m, values->q};
    ctx_.port.sendText(tql::writePoint(0, move));
    ctx_.port.sendText(tql::kStartPoint0);
}

void MotionPage::onServoSwitch()
{
    // The switch itself follows the next status word.
    if (servoOn_ == 1) {
        servoOn_ = 0;
        ctx_.port.sendText(tql::kServoOff);
    } else {
        servoOn_ = 1;
        ctx_.port.sendText(tql::kServoOn);
    }
}

void MotionPage::fillCapturePoints()
{
    const int count = rowShown(8) ? 8 : 7;
    controls_.capturePoints.clear();
    for (int i = 1; i <= count; ++i) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, std::string(kCapturePointFormat).c_str(), 8 * currentPage_ + i);
        controls_.capturePoints.emplace_back(buffer);
    }
    controls_.captureIndex = 0;
}

void MotionPage::onCapturePointChosen(int index)
{
    if (index >= 0 && index < static_cast<int>(controls_.capturePoints.size()))
        controls_.captureIndex = index;
}

void MotionPage::onCapturePosition()
{
    const int i = controls_.captureIndex;
    const auto position = parseValue(controls_.positionText);
    // Without a reported position the point would be written as 0.
    if (!position) {
        ctx_.ui.showMessage(kNoCapturePosition);
        return;
    }
    rows_[static_cast<std::size_t>(i) + 1].values[Position - 1] = controls_.positionText;
    ctx_.port.sendText(tql::writePointPosition(8 * currentPage_ + i + 1, *position));
    publish();
}

void MotionPage::onGain()
{
    // Unlocked here and again by the opener, as the command page's button does.
    ctx_.port.sendText(tql::writeAccess(ctx_.codes.writeUnlockCode));
    if (openGainWindow_)
        openGainWindow_();
}

void MotionPage::onGraph()
{
    if (openGraphWindow_)
        openGraphWindow_();
}

} // namespace servotrim
