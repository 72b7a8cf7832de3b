// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace servotrim {

// The values carried from one run to the next in the settings file; its
// reader and writer go over these fields line by line.
struct SettingsValues {
    // Carried through the file unchanged.
    std::int32_t firstCarriedValue = 0;
    std::int32_t secondCarriedValue = 0;

    // The port last opened.
    std::int32_t comPortNumber = 0;
    std::int32_t baudIndex = 0;

    // Graph window.
    std::int32_t graphTimeScale = 400;
    std::int32_t graphPositionScale = 2000;
    std::int32_t graphSpeedScale = 20;
    std::int32_t graphTorqueScale = 1;
    std::int32_t graphVoltageScale = 1;
    std::int32_t graphSamplingSetting = 25;
    std::int32_t graphChannel0Quantity = 2;
    std::int32_t graphChannel1Quantity = 4;
    std::int32_t graphChannel2Quantity = 6;
    std::int32_t graphChannel3Quantity = 8;

    std::int32_t language = 1;
};

} // namespace servotrim
