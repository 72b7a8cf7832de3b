// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

namespace servotrim {

// The main window's tabs in the order the window shows them, and Exiting: set
// by the exit sequence so that no page acts any more.
enum class Tab { Information, Parameter, Motion, Command, Exiting };

// A tab's index in the window's tab bar; -1 for Exiting, which has none.
int tabIndex(Tab tab);

// The tab at an index of the tab bar; nullopt for an index no tab has.
std::optional<Tab> tabAt(int index);

} // namespace servotrim
