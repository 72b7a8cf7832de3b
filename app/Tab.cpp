// SPDX-License-Identifier: Apache-2.0
#include "app/Tab.h"

namespace servotrim {

// Translates between tabs and tab bar positions 0..3, so that tabAt undoes tabIndex for the four
// visible tabs, while Exiting gives -1, which tabAt answers with nullopt.
int tabIndex(Tab tab)
{
    switch (tab) {
    case Tab::Information: return 0;
    case Tab::Parameter: return 1;
    case Tab::Motion: return 2;
    case Tab::Command: return 3;
    case Tab::Exiting: break;
    }
    return -1;
}

std::optional<Tab> tabAt(int index)
{
    switch (index) {
    case 0: return Tab::Information;
    case 1: return Tab::Parameter;
    case 2: return Tab::Motion;
    case 3: return Tab::Command;
    default: return std::nullopt;
    }
}

} // namespace servotrim
