#include "pages/motion/PointRun.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace servotrim {

namespace {

constexpr int kTestSpeedEvery = 6;
constexpr int kK6Every = 3;
constexpr int kUnitsEvery = 5;

std::int32_t clampToInt(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int64_t magnitude(std::int64_t v) { return v < 0 ? -v : v; }

} // namespace

int PointRun::rpmOfSpeed(std::int64_t speed) const
{
    const std::int64_t r = kPulsesPerRevolution[static_cast<std::size_t>(k1Value_)];
    const std::int64_t m = kSpeedMultiplier[static_cast<std::size_t>(k2Value_)];
    return clampToInt(speed * m * 60 / r);
}

int PointRun::speedOfRpm(std::int64_t rpm) const
{
    const std::int64_t r = kPulsesPerRevolution[static_cast<std::size_t>(k1Value_)];
    const std::int64_t m = kSpeedMultiplier[static_cast<std::size_t>(k2Value_)];
    return clampToInt(rpm * r / (m * 60));
}

void PointRun::takeParamReply(std::string_view line)
{
    const auto reply = tql::readParamReply(line);
    if (!reply)
        return;
    const int value = reply->value;
    switch (reply->number) {
    case 6:
        if (k6Request_ == 1) {
            k6Request_ = 0;
            onTestSpeedEdited(std::to_string(value));
        }
        break;
    case 1:
        if (k1Request_ == 1) {
            k1Answer_ = value;
            k1Request_ = 3;
        }
        break;
    case 2:
        if (k2Request_ == 1) {
            k2Answer_ = value;
            k2Request_ = 3;
        }
        break;
    default: break;
    }
}

void PointRun::queries()
{
    if (++testSpeedTicks_ >= kTestSpeedEvery) {
        testSpeedTicks_ = 0;
        if (testSpeedWanted_ != testSpeedSent_) {
            testSpeedSent_ = testSpeedWanted_;
            ctx_.port.sendText(tql::writeTestSpeed(testSpeedSent_));
        }
    }
    if (k6Request_ == 1 && readPage_ == 0 && ++k6Ticks_ >= kK6Every) {
        k6Ticks_ = 0;
        ctx_.port.sendText(tql::kAskTestSpeed);
    }
    // Asked until both are in: a lost K2 line must not leave the units half known.
    if ((k1Request_ == 1 || k2Request_ == 1) && readPage_ == 0 && ++k1Ticks_ >= kUnitsEvery) {
        k1Ticks_ = 0;
        ctx_.port.sendText(tql::kAskSpeedUnits);
    }
    if (k1Request_ == 3 && k2Request_ == 3) {
        k1Request_ = 4;
        k2Request_ = 4;
        // Units outside the tables cannot be converted: both stay as they were.
        const bool k1Usable = k1Answer_ >= 0 && k1Answer_ < static_cast<int>(kPulsesPerRevolution.size());
        const bool k2Usable = k2Answer_ >= 0 && k2Answer_ < static_cast<int>(kSpeedMultiplier.size());
        if (k1Usable && k2Usable) {
            k1Value_ = k1Answer_;
            k2Value_ = k2Answer_;
            controls_.jogSliderMax = kJogSliderMaxRpm;
            controls_.jogSliderPage = kJogSliderPageRpm;
            followJogSpeed();
        }
    }
}

void PointRun::onTestSpeedEdited(std::string text)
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

void PointRun::onTestSpeedSlider(int position)
{
    onTestSpeedEdited(std::to_string(std::clamp(position, kTestSpeedMin, kTestSpeedMax)));
}

void PointRun::followJogSpeed()
{
    const auto speed = parseValue(rows_[0].values[Speed - 1]);
    if (speed)
        controls_.jogSlider = std::clamp(rpmOfSpeed(magnitude(*speed)), 0, controls_.jogSliderMax);
}

void PointRun::onJogSpeedSlider(int position)
{
    controls_.jogSlider = std::clamp(position, 0, controls_.jogSliderMax);
    rows_[0].values[Speed - 1] = std::to_string(speedOfRpm(controls_.jogSlider));
    publish();
}

void PointRun::onJogMode(int mode)
{
    if (mode == Jog || mode == Inching)
        controls_.jogMode = mode;
}

void PointRun::onJogButton(bool plus, bool held)
{
    if (plus) {
        plusHeld_ = held;
    } else {
        minusHeld_ = held;
    }
}

std::int32_t PointRun::limitJogSpeed(std::int32_t speed)
{
    // On the magnitude: a negative speed in the table must not get round the limit.
    if (rpmOfSpeed(magnitude(speed)) <= kJogRpmLimit)
        return speed;
    const std::int32_t limited = speedOfRpm(kJogRpmLimit);
    controls_.jogSlider = std::clamp(rpmOfSpeed(limited), 0, controls_.jogSliderMax);
    return speed < 0 ? -limited : limited;
}

void PointRun::letGoOfJog()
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

void PointRun::jogPoll()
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

void PointRun::jog(bool plus)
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
        ctx_.ui.showMessage(kDataError1);
        return;
    }
    const tql::PointValues move{0, kJogTarget, static_cast<int>(speed), values->a, values->d, values->m, values->q};
    ctx_.port.sendText(tql::writePoint(0, move));
    ctx_.port.sendText(tql::kStartPoint0);
}

void PointRun::inch(bool plus)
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
        ctx_.ui.showMessage(kDataError1);
        return;
    }
    const tql::PointValues move{1, static_cast<int>(target), speed, values->a, values->d, values->m, values->q};
    ctx_.port.sendText(tql::writePoint(0, move));
    ctx_.port.sendText(tql::kStartPoint0);
}

void PointRun::onServoSwitch()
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

void PointRun::fillCapturePoints()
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

void PointRun::onCapturePointChosen(int index)
{
    if (index >= 0 && index < static_cast<int>(controls_.capturePoints.size()))
        controls_.captureIndex = index;
}

void PointRun::onCapturePosition()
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

void PointRun::onGain()
{
    // Unlocked here and again by the opener, as the command page's button does.
    ctx_.port.sendText(tql::writeAccess(ctx_.codes.writeUnlockCode));
    if (openGainWindow_)
        openGainWindow_();
}

void PointRun::onGraph()
{
    if (openGraphWindow_)
        openGraphWindow_();
}

} // namespace servotrim
