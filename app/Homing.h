// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/SerialPort.h"

#include <cstdint>

namespace servotrim {

// The motor's origin return ("|.1"), one for the whole tool: the Motion Data
// and Command tabs each start and stop it with their home button, and the
// tab that is shown follows it, asking for the status every tick until the
// motor stands still. Each tab shows it in its own way; this is the only
// writer of its state.
class Homing {
public:
    // Status replies this early may still report the standstill from before the start.
    static constexpr int kQuietTicks = 20;
    static constexpr std::int32_t kStandstillBit = 0x8;

    bool active() const { return active_; }
    bool blinkOn() const { return blinkOn_; }
    int ticks() const { return ticks_; }
    // The last status word that counts for the run (0 after a start or end).
    std::int32_t status() const { return status_; }

    // The home button: starts an origin return, or stops the one running.
    enum class Pressed { Started, Stopped };
    Pressed press(SerialPort& port);
    // Ends it without a word to the motor (its stop went out already).
    void end();
    // A status word the shown tab read; one too early for the run is not kept.
    void takeStatus(std::int32_t status);

    // One tick of the tab that shows it: the blink turns every blinkTicks;
    // at the motor's standstill or with the port lost it ends, else the
    // status is asked for.
    enum class Step { Running, Blinked, Ended };
    Step step(SerialPort& port, int blinkTicks);

private:
    bool active_ = false;
    int ticks_ = 0;
    int blinkTicks_ = 0;
    bool blinkOn_ = false;
    std::int32_t status_ = 0;
};

} // namespace servotrim
