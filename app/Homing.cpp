// SPDX-License-Identifier: Apache-2.0
#include "app/Homing.h"

#include "link/Tql.h"

namespace servotrim {

Homing::Pressed Homing::press(SerialPort& port)
{
    if (active_) {
        port.sendText(tql::kStop);
        end();
        return Pressed::Stopped;
    }
    port.sendText(tql::kHome);
    end(); // an old standstill must not end the new run
    active_ = true;
    return Pressed::Started;
}

void Homing::end()
{
    active_ = false;
    ticks_ = 0;
    blinkTicks_ = 0;
    blinkOn_ = false;
    status_ = 0;
}

void Homing::takeStatus(std::int32_t status)
{
    if (!active_ || ticks_ >= kQuietTicks)
        status_ = status;
}

Homing::Step Homing::step(SerialPort& port, int blinkTicks)
{
    if (!active_)
        return Step::Ended;
    // Nothing reaches the motor or comes back: the run cannot be followed.
    if (!port.isOpen()) {
        end();
        return Step::Ended;
    }
    ++ticks_;
    bool blinked = false;
    if (++blinkTicks_ >= blinkTicks) {
        blinkTicks_ = 0;
        blinkOn_ = !blinkOn_;
        blinked = true;
    }
    if ((status_ & kStandstillBit) != 0) {
        end();
        return Step::Ended;
    }
    port.sendText(tql::kAskStatus);
    return blinked ? Step::Blinked : Step::Running;
}

} // namespace servotrim
