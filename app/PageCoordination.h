#pragma once

#include "app/Tab.h"

#include <cstdint>
#include <string>

namespace servotrim {

// How the main window, the pages, the dialogs and the wizard coordinate.
// Window thread only; pages poll what they need.
struct PageCoordination {
    // Navigation and exit
    Tab activePage = Tab::Information;
    bool exitRequested = false;
    bool languageChanged = false;

    // Graph sampling
    bool graphSampling = false;
    bool graphStopRequest = false;
    bool graphPlotOnRequest = false;

    // Initial setting wizard
    std::int32_t wizardStep = 0;
    std::int32_t wizardStepStatus = 0;
    // Grows with every "Start Initial Setting": a wizard page's query-once
    // flag holds within one run, so a new run reads the motor afresh.
    std::int32_t wizardRun = 0;

    // Long operations
    bool backupRunning = false;
    bool restoreRunning = false;

    // Parameter page and gain window
    bool gainWindowOpen = false;
    std::int32_t gainReadState = -1;
    std::int32_t parameterView = -1;
    std::int32_t parameterListRebuild = -1;

    // Motion page
    bool homingActive = false;
    std::int32_t homingTicks = 0;
    std::int32_t homeBlinkTicks = 0;
    bool homeBlinkOn = false;
    std::int32_t runRow = 0;
    std::int32_t motionPageEntered = 0;

    // Data-change question
    std::string dataChangeMessage;
    std::int32_t dataChangeChoice = 0;
};

} // namespace servotrim
