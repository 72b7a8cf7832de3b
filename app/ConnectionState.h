// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/MotorType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace servotrim {

// What is known about the motor on the line: set by the connection page,
// read by every page that talks to the motor.
struct ConnectionState {
    std::optional<MotorType> motorType;
    bool noMotorFound = false;

    // K66 as found at connect, and whether its echo bit was already set then:
    // the exit sequence puts it back as it was.
    std::int32_t k66AtConnect = 0;
    bool k66EchoBitWasSet = false;
    // Set once K66 was really read from this motor: only then may the exit
    // sequence write it back.
    bool k66Read = false;
    // Serial number of the motor whose K66 was kept: a second detection of
    // the same motor reads our own echo-off bit and must not replace it.
    std::string k66Serial;
    // A restore or point load sent lines the motor did not take as asked:
    // its memory holds a part of them, which the exit must not save.
    bool unconfirmedWriteInMemory = false;

    // The motor's last status word, and the copies the warning and busy
    // checks look at.
    std::int32_t motorStatusWord = 0;
    std::int32_t statusWordForWarning = 0;
    std::int32_t statusWordForBusy = 0;
};

} // namespace servotrim
