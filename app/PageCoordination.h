// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Tab.h"
#include "app/WizardProgress.h"

#include <cstdint>
#include <string>

namespace servotrim {

// What the Parameter tab shows: nothing yet this run, its list closed, or the list.
enum class ParameterView { NotYetShown, Closed, List };

// The facts the main window, the pages, the dialogs and the wizard share.
// Window thread only. Each field has one writer, named beside it; the others
// only read it. Requests between pages are calls: the wizard's progress,
// the origin return (Homing) and the sample stream (SamplingStream) change
// only through theirs.
struct PageCoordination {
    // Navigation and exit
    Tab activePage = Tab::Information; // MainWindowLogic
    bool exitRequested = false;        // MainWindowLogic
    bool languageChanged = false;      // LanguageSelect

    // Initial setting wizard: changed only through its named calls
    WizardProgress wizard;

    // Long operations
    bool backupRunning = false;  // BackupRestore
    bool restoreRunning = false; // BackupRestore

    // Parameter page and gain window
    bool gainWindowOpen = false;                              // GainTuning
    ParameterView parameterView = ParameterView::NotYetShown; // ParameterList

    // Motion page
    std::int32_t runRow = 0; // RunControl
};

} // namespace servotrim
