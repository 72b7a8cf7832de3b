// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>

namespace servotrim::sim {

// Status word bits the motion model itself sets; the error and warning bits
// come only from fault injection.
inline constexpr std::uint32_t kStatusStandstill = 0x008;
inline constexpr std::uint32_t kStatusFree = 0x010;
inline constexpr std::uint32_t kStatusPushing = 0x020;

// Pulses per revolution by K1 and the speed unit multiplier by K2.
inline constexpr std::array<int, 10> kPulsesPerRevolution = {300,  600,  1000, 1200,  2000,
                                                             3000, 5000, 6000, 10000, 12000};
inline constexpr std::array<int, 8> kSpeedMultiplier = {100, 10, 1, 1, 1, 1, 1, 1};

// One stored move of the point table, in the motor's own units.
struct PointData {
    std::int32_t mode = 4;        // 0 PTP, 1 INC, 2 PTP+push, 3 INC+push, 4 none
    std::int32_t position = 0;    // pulses (a distance for INC)
    std::int32_t speed = 0;       // table unit; x the K2 multiplier = pulses per second
    std::int32_t accel = 100;     // kpps per second
    std::int32_t decel = 100;     // percent of accel
    std::int32_t maxTorque = 100; // percent
    std::int32_t pushTorque = 30; // percent

    bool operator==(const PointData&) const = default;
};

// A simple trapezoidal axis, stepped in whole milliseconds. Good enough to
// look like a motor on the status monitor and the graph, nothing more.
class MotionModel {
public:
    // K1 and K2 indexes; values outside the tables fall back to 600 pulses and x10.
    void setUnits(int resolutionIndex, int speedUnitIndex);
    int speedMultiplier() const { return multiplier_; }

    // Starts a point; false when it does not move (speed 0, mode 4 or above,
    // motor free). A negative speed reverses the move: PTP heads for -position.
    bool start(const PointData& point);
    // Decelerates to a stop with the running move's deceleration.
    void stop();
    // Origin return: runs to 0 and ends there at standstill, never sooner
    // than kMinHomingMs after the start.
    void home();
    // The present position becomes 0.
    void setZero();
    // Servo off: the motor coasts to a halt at once and stays free.
    void freeMotor();
    void servoOn();
    // Power-on state: position 0, servo on, at rest.
    void reset();

    void step1ms();

    std::int64_t commandPosition() const;
    std::int64_t currentPosition() const;
    // Pulses per second, signed.
    std::int64_t commandSpeedPps() const;
    std::int64_t currentSpeedPps() const;
    // Speed in the point table's unit (pps divided by the K2 multiplier).
    std::int64_t speedInTableUnit() const;
    int commandCurrent() const;
    int torquePercent() const;
    std::uint32_t status() const;
    bool busy() const { return phase_ != Phase::Idle && phase_ != Phase::Pushing; }
    bool isFree() const { return free_; }

    static constexpr int kMinHomingMs = 600;

private:
    enum class Phase { Idle, Moving, Stopping, Homing, Pushing };

    void beginMove(double target, double speedPps, double accel, double decel);
    void arrive();

    Phase phase_ = Phase::Idle;
    double position_ = 0.0;
    double velocity_ = 0.0; // signed pps
    double target_ = 0.0;
    double maxSpeed_ = 0.0;
    double accel_ = 100000.0;
    double decel_ = 100000.0;
    double lastAccel_ = 0.0; // signed, for torque and lag
    bool pushAtEnd_ = false;
    int maxTorque_ = 100;
    int pushTorque_ = 30;
    int homingMs_ = 0;
    bool free_ = false;
    int pulsesPerRev_ = 600;
    int multiplier_ = 10;
};

} // namespace servotrim::sim
