// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "link/base/DataFolder.h"

namespace servotrim {

// The motor's write-access codes. They must match the motor, so they are
// settings (set/AccessCodes.set: one decimal value per line), not constants.
// Never log or show them.
struct AccessCodes {
    static constexpr int kDefaultWriteUnlockCode = 6049;
    static constexpr int kDefaultSecondAccessCode = 358;
    static constexpr const char* kFileName = "set/AccessCodes.set";

    int writeUnlockCode = kDefaultWriteUnlockCode;
    int secondAccessCode = kDefaultSecondAccessCode;

    // A missing file or a malformed line keeps that code's default.
    static AccessCodes load(const DataFolder& folder);
};

} // namespace servotrim
