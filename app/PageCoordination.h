// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Tab.h"

#include <cstdint>
#include <string>

namespace servotrim {

// The initial setting wizard's steps in the order it walks them. OpenCom
// reconnects on the connection page itself; the others show a page.
enum class WizardStep { Off, ControlType, OpenCom, Resolution, InputPulseType, OriginSearch, Finished };

// Where the current step stands: its page not shown yet, shown, or done.
enum class WizardStepStatus { Pending, Shown, Done };

// What the Parameter tab shows: nothing yet this run, its list closed, or the list.
enum class ParameterView { NotYetShown, Closed, List };

// The gain window's read of the motor's gains: asked for, under way, done, or
// ended by the operator choosing a tuning method.
enum class GainReadState { Requested, Reading, Read, PpiChosen, TuninglessChosen };

// How the main window, the pages, the dialogs and the wizard coordinate.
// Window thread only; pages poll what they need. Each field says who writes
// it; those with more than one writer are requests still to become calls.
// The origin return lives in Homing, its only writer.
struct PageCoordination {
    // Navigation and exit
    Tab activePage = Tab::Information; // MainWindowLogic
    bool exitRequested = false;        // MainWindowLogic
    bool languageChanged = false;      // LanguageSelect

    // Initial setting wizard: ConnectionPage and the wizard pages
    WizardStep wizardStep = WizardStep::Off;
    WizardStepStatus wizardStepStatus = WizardStepStatus::Pending;
    // Grows with every "Start Initial Setting": a wizard page's query-once
    // flag holds within one run, so a new run reads the motor afresh.
    std::int32_t wizardRun = 0; // ConnectionPage

    // Long operations
    bool backupRunning = false;  // BackupRestore
    bool restoreRunning = false; // BackupRestore

    // Parameter page and gain window
    bool gainWindowOpen = false;                              // GainTuning
    GainReadState gainReadState = GainReadState::Requested;   // GainTuning
    ParameterView parameterView = ParameterView::NotYetShown; // ParameterList

    // Motion page
    std::int32_t runRow = 0; // RunControl
};

} // namespace servotrim
