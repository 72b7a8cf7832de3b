// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/SettingsValues.h"
#include "link/base/DataFolder.h"
#include "link/base/Ui.h"

namespace servotrim {

// Values carried from one run to the next: 15 decimal lines in set/SetFile.set.
inline constexpr const char* kSettingsFileName = "set/SetFile.set";

// Reads the file into settings once at start. A missing file or line leaves the
// fields it would have set untouched and tells the operator; a line that is
// not a decimal integer gives its field the default.
void readSettings(SettingsValues& settings, const DataFolder& folder, Ui& ui);

// Clamps the graph scales into the ranges the graph window can draw; run right
// after readSettings.
void limitGraphSettings(SettingsValues& settings);

// Replaces the file with the current values. Written to a temporary file that
// is renamed over the old one, so a crash or a full disk never leaves a
// truncated file. Returns false (after telling the operator) when it failed.
bool writeSettings(const SettingsValues& settings, const DataFolder& folder, Ui& ui);

} // namespace servotrim
