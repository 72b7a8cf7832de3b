#pragma once

#include "app/AppState.h"
#include "app/Rgb.h"
#include "link/AccessCodes.h"
#include "link/Clock.h"
#include "link/DataFolder.h"
#include "link/SerialPort.h"
#include "link/Ui.h"
#include "pages/graph/SampleHistory.h"

namespace servotrim {

// What every page's logic is handed: the one state, the one port and the seams.
struct AppContext {
    AppState& state;
    SerialPort& port;
    Clock& clock;
    Ui& ui;
    DataFolder data;
    AccessCodes codes;
    SampleHistory& samples;
};

} // namespace servotrim
