// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/ConnectionState.h"
#include "app/Homing.h"
#include "app/PageCoordination.h"
#include "app/SamplingStream.h"
#include "app/SettingsValues.h"
#include "link/SerialPort.h"

#include <cstdint>

namespace servotrim {

// Holds the parts of the program's state; pages are handed the parts they
// need through AppContext.
struct AppState {
    ConnectionState connection;
    SettingsValues settings;
    PageCoordination coordination;
    Homing homing;
    SamplingStream sampling;
};

// Keeps the port last opened in the settings, for the settings file. Returns
// true so a fixture can call it from a member initialiser.
inline bool keepOpenedPortIn(SerialPort& port, SettingsValues& settings)
{
    port.setOpenedListener([&settings](std::int32_t comNumber, std::int32_t baudIndex) {
        settings.comPortNumber = comNumber;
        settings.baudIndex = baudIndex;
    });
    return true;
}

} // namespace servotrim
