#pragma once

#include "link/SerialPort.h"

#include <cstdint>
#include <string>

namespace servotrim {

// Process-wide values through which the main window, the pages, the dialogs
// and the wizard coordinate. Window thread only; pages poll what they need.
struct AppState {
    // Navigation and exit
    std::int32_t activePage = 0;
    std::int32_t exitRequest = 0;

    // Connection and motor identity
    std::int32_t motorType = -1;
    std::int32_t baudIndex = 0;
    std::int32_t comPortNumber = 0;
    std::int32_t k66AtConnect = 0;
    std::int32_t k66EchoBitWasSet = 0;
    std::int32_t noMotorFound = 0;
    // 1 once K66 was really read from this motor: only then may the exit
    // sequence write it back.
    std::int32_t k66Read = 0;
    // Serial number of the motor whose K66 was kept: a second detection of
    // the same motor reads our own echo-off bit and must not replace it.
    std::string k66Serial;

    // Language and settings-file values
    std::int32_t language = 1;
    std::int32_t languageChanged = 0;
    std::int32_t firstCarriedValue = 0;
    std::int32_t secondCarriedValue = 0;
    std::int32_t graphTimeScale = 400;
    std::int32_t graphPositionScale = 2000;
    std::int32_t graphSpeedScale = 20;
    std::int32_t graphTorqueScale = 1;
    std::int32_t graphVoltageScale = 1;
    std::int32_t graphChannel0Quantity = 2;
    std::int32_t graphChannel1Quantity = 4;
    std::int32_t graphChannel2Quantity = 6;
    std::int32_t graphChannel3Quantity = 8;
    std::int32_t graphSamplingSetting = 25;

    // Graph sampling and motor status
    std::int32_t graphSampling = 0;
    std::int32_t graphStopRequest = 0;
    std::int32_t graphPlotOnRequest = 0;
    std::int32_t motorStatusWord = 0;
    std::int32_t statusWordForWarning = 0;
    std::int32_t statusWordForBusy = 0;

    // Initial setting wizard
    std::int32_t wizardStep = 0;
    std::int32_t wizardStepStatus = 0;
    // Grows with every "Start Initial Setting": a wizard page's query-once
    // flag holds within one run, so a new run reads the motor afresh.
    std::int32_t wizardRun = 0;

    // Long operations and page coordination
    std::int32_t backupRunning = 0;
    std::int32_t restoreRunning = 0;
    std::int32_t gainWindowOpen = 0;
    std::int32_t gainReadState = -1;
    std::int32_t parameterView = -1;
    std::int32_t parameterListRebuild = -1;
    std::int32_t homingActive = 0;
    std::int32_t homingTicks = 0;
    std::int32_t homeBlinkTicks = 0;
    std::int32_t homeBlinkOn = 0;
    std::int32_t runRow = 0;
    std::int32_t motionPageEntered = 0;
    std::string dataChangeMessage;
    std::int32_t dataChangeChoice = 0;
};

// Keeps the port last opened in the state, for the settings file. Returns
// true so a fixture can call it from a member initialiser.
inline bool keepOpenedPortIn(SerialPort& port, AppState& state)
{
    port.setOpenedListener([&state](std::int32_t comNumber, std::int32_t baudIndex) {
        state.comPortNumber = comNumber;
        state.baudIndex = baudIndex;
    });
    return true;
}

} // namespace servotrim
