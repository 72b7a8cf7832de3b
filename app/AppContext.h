#pragma once

#include "app/AppState.h"
#include "link/AccessCodes.h"
#include "link/Clock.h"
#include "link/DataFolder.h"
#include "link/RS232.h"
#include "link/Ui.h"
#include "pages/graph/SampleHistory.h"

namespace servotrim {

// What every page's logic is handed: the one state, the one port and the seams.
struct AppContext {
    AppState& state;
    RS232& port;
    Clock& clock;
    Ui& ui;
    DataFolder data;
    AccessCodes codes;
    SampleHistory& samples;
};

// Colours of the page texts, as 0xRRGGBB.
inline constexpr int kBlue = 0x0000FF;
inline constexpr int kRed = 0xFF0000;
inline constexpr int kGreen = 0x009600;

} // namespace servotrim
