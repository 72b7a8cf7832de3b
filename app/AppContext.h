// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppState.h"
#include "app/EchoJournal.h"
#include "app/Rgb.h"
#include "link/AccessCodes.h"
#include "link/LineRouter.h"
#include "link/SampleHistory.h"
#include "link/SerialPort.h"
#include "link/base/Clock.h"
#include "link/base/DataFolder.h"
#include "link/base/Ui.h"

namespace servotrim {

// What every page's logic is handed: the parts of the state, the one port
// and the seams.
struct AppContext {
    ConnectionState& connection;
    SettingsValues& settings;
    PageCoordination& coordination;
    Homing& homing;
    SamplingStream& sampling;
    SerialPort& port;
    Clock& clock;
    Ui& ui;
    DataFolder data;
    AccessCodes codes;
    SampleHistory& samples;
    // Every page takes its reply lines through here, never from the ring.
    LineRouter& lines;
    // Where the operator's K66 is kept while the tool's echo-off bit is set;
    // null keeps nothing (tests that do not look at it).
    EchoJournal* echoJournal = nullptr;
};

} // namespace servotrim
