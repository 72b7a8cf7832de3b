// SPDX-License-Identifier: Apache-2.0
#include "sim/MotionModel.h"

#include <algorithm>
#include <cmath>

namespace servotrim::sim {

namespace {

// Moves one axis along a trapezoidal speed curve, one millisecond per call of step1ms(). start()
// and home() set a target, limits and a phase; step1ms() then integrates speed and position until
// arrive() snaps to the target and picks what follows. The getters derive lag, torque and status
// from that state and change nothing. setUnits() has to run before start() for table speeds to
// scale as meant, and again after reset().
constexpr double kStepSeconds = 0.001;
// Floor for accel and decel so a silly point still ends in reasonable time.
constexpr double kMinRamp = 1000.0;
// The current values trail the command by this much (a stiff servo).
constexpr double kLagSeconds = 0.002;

} // namespace

void MotionModel::setUnits(int resolutionIndex, int speedUnitIndex)
{
    pulsesPerRev_ = resolutionIndex >= 0 && resolutionIndex < static_cast<int>(kPulsesPerRevolution.size())
                        ? kPulsesPerRevolution[static_cast<std::size_t>(resolutionIndex)]
                        : 600;
    multiplier_ = speedUnitIndex >= 0 && speedUnitIndex < static_cast<int>(kSpeedMultiplier.size())
                      ? kSpeedMultiplier[static_cast<std::size_t>(speedUnitIndex)]
                      : 10;
}

bool MotionModel::start(const PointData& point)
{
    if (free_ || point.speed == 0 || point.mode < 0 || point.mode > 3)
        return false;
    const double sign = point.speed < 0 ? -1.0 : 1.0;
    // Table units become pulses per second here: speed 500 at x10 is 5000 pps, accel 100 is 100000
    // pps per second, and decel 50 is half of that, 50000.
    const double speed = std::abs(static_cast<double>(point.speed)) * multiplier_;
    const double accel = std::max(kMinRamp, static_cast<double>(point.accel) * 1000.0);
    const double decel = std::max(kMinRamp, accel * static_cast<double>(point.decel) / 100.0);
    const bool incremental = point.mode == 1 || point.mode == 3;
    // With position 2000 and a negative speed, PTP heads for -2000 and INC for 2000 pulses below
    // the present position.
    const double target = incremental ? position_ + sign * point.position : sign * point.position;
    pushAtEnd_ = point.mode >= 2;
    maxTorque_ = point.maxTorque;
    pushTorque_ = point.pushTorque;
    beginMove(target, speed, accel, decel);
    return true;
}

void MotionModel::beginMove(double target, double speedPps, double accel, double decel)
{
    target_ = target;
    maxSpeed_ = speedPps;
    accel_ = accel;
    decel_ = decel;
    if (phase_ != Phase::Homing)
        phase_ = Phase::Moving;
    // Already there and at rest: the move ends, or pushing begins, without waiting for a step.
    if (std::abs(target_ - position_) < 0.5 && velocity_ == 0.0)
        arrive();
}

void MotionModel::stop()
{
    // Pushing happens at rest, so there is no speed to ramp down.
    if (phase_ == Phase::Pushing) {
        phase_ = Phase::Idle;
        return;
    }
    if (phase_ == Phase::Moving || phase_ == Phase::Homing)
        phase_ = velocity_ == 0.0 ? Phase::Idle : Phase::Stopping;
}

void MotionModel::home()
{
    if (free_)
        return;
    phase_ = Phase::Homing;
    homingMs_ = 0;
    pushAtEnd_ = false;
    maxTorque_ = 100;
    target_ = 0.0;
    maxSpeed_ = pulsesPerRev_; // one revolution per second
    accel_ = 100000.0;
    decel_ = 100000.0;
}

void MotionModel::setZero()
{
    // The target shifts with the origin, so a running move keeps its remaining distance: position
    // 500 and target 2000 become 0 and 1500.
    target_ -= position_;
    position_ = 0.0;
}

void MotionModel::freeMotor()
{
    free_ = true;
    phase_ = Phase::Idle;
    velocity_ = 0.0;
    lastAccel_ = 0.0;
}

void MotionModel::servoOn() { free_ = false; }

// Replaces the whole object, units included, so the caller must call setUnits() again.
void MotionModel::reset() { *this = MotionModel{}; }

void MotionModel::arrive()
{
    position_ = target_;
    velocity_ = 0.0;
    lastAccel_ = 0.0;
    if (phase_ == Phase::Homing)
        return; // waits in place for the rest of the search time
    phase_ = pushAtEnd_ ? Phase::Pushing : Phase::Idle;
}

void MotionModel::step1ms()
{
    if (phase_ == Phase::Homing) {
        ++homingMs_;
        // At the origin but perhaps too early: the phase stays Homing, and so busy, until the
        // minimum time has passed.
        if (std::abs(target_ - position_) < 0.5 && velocity_ == 0.0) {
            if (homingMs_ >= kMinHomingMs) {
                position_ = 0.0;
                phase_ = Phase::Idle;
            }
            return;
        }
    }
    if (phase_ == Phase::Stopping) {
        const double v = std::abs(velocity_);
        const double next = std::max(0.0, v - decel_ * kStepSeconds);
        const double dir = velocity_ < 0 ? -1.0 : 1.0;
        // Distance is the mean of old and new speed times the step: from 500 to 400 pps covers
        // 0.45 pulses.
        position_ += dir * (v + next) / 2.0 * kStepSeconds;
        velocity_ = dir * next;
        lastAccel_ = -dir * decel_;
        if (next == 0.0) {
            lastAccel_ = 0.0;
            phase_ = Phase::Idle;
        }
        return;
    }
    if (phase_ != Phase::Moving && phase_ != Phase::Homing)
        return;

    const double dir = target_ >= position_ ? 1.0 : -1.0;
    const double remaining = (target_ - position_) * dir;
    double v = std::abs(velocity_);
    if (velocity_ * dir < 0) {
        // Heading away (a new target behind us): brake first.
        const double next = std::max(0.0, v - decel_ * kStepSeconds);
        position_ -= dir * (v + next) / 2.0 * kStepSeconds;
        velocity_ = -dir * next;
        lastAccel_ = dir * decel_;
        return;
    }
    const double before = v;
    // As fast as the ramp, the speed limit and a stop on the target allow.
    // canStop solves v^2 / 2d + (before + v) / 2 * dt = remaining: after this
    // step the ramp down must still fit in what is left.
    const double half = decel_ * kStepSeconds / 2.0;
    // From rest with 100 pulses left and decel 100000, half is 50 and canStop about 4422 pps.
    const double canStop =
        -half + std::sqrt(half * half + 2.0 * decel_ * std::max(0.0, remaining - before * kStepSeconds / 2.0));
    v = std::min({v + accel_ * kStepSeconds, maxSpeed_, canStop});
    // Speed falls by no more than one decel step, and never below one such step (100 pps at decel
    // 100000), so the axis keeps creeping until it arrives.
    v = std::max({v, before - decel_ * kStepSeconds, decel_ * kStepSeconds});
    const double travel = (before + v) / 2.0 * kStepSeconds;
    // Snapping to the target here keeps a step from overshooting it.
    if (travel >= remaining || remaining < 0.5) {
        arrive();
        return;
    }
    position_ += dir * travel;
    velocity_ = dir * v;
    lastAccel_ = dir * (v - before) / kStepSeconds;
}

std::int64_t MotionModel::commandPosition() const { return std::llround(position_); }

// At 5000 pps the current position trails the command by 10 pulses.
std::int64_t MotionModel::currentPosition() const { return std::llround(position_ - velocity_ * kLagSeconds); }

std::int64_t MotionModel::commandSpeedPps() const { return std::llround(velocity_); }

std::int64_t MotionModel::currentSpeedPps() const { return std::llround(velocity_ - lastAccel_ * kLagSeconds); }

std::int64_t MotionModel::speedInTableUnit() const { return std::llround(velocity_ / multiplier_); }

int MotionModel::torquePercent() const
{
    if (free_)
        return 0;
    if (phase_ == Phase::Pushing)
        return pushTorque_;
    if (velocity_ == 0.0)
        return 2; // holding
    // Constant speed needs little torque, a ramp more; the point's limit caps both.
    const int moving = lastAccel_ == 0.0 ? 15 : 60;
    return std::min(moving, maxTorque_);
}

int MotionModel::commandCurrent() const { return torquePercent() * 30; }

std::uint32_t MotionModel::status() const
{
    std::uint32_t s = 0;
    // Homing does not count as standstill, even while it waits at the origin.
    const bool still = velocity_ == 0.0 && (phase_ == Phase::Idle || phase_ == Phase::Pushing);
    if (still)
        s |= kStatusStandstill;
    if (free_)
        s |= kStatusFree;
    if (phase_ == Phase::Pushing)
        s |= kStatusPushing;
    return s;
}

} // namespace servotrim::sim
