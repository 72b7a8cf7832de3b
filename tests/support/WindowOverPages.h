// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/MainWindowLogic.h"
#include "pages/motion/MotionPage.h"
#include "pages/parameters/ParameterTab.h"

namespace servotrim::testing {

// The main window's hooks into the motion page and the parameter tab, for a
// station that ticks the pages itself.
inline MainWindowLogic::Hooks windowHooks(MotionPage& points)
{
    MainWindowLogic::Hooks h;
    h.stopPoints = [&points] { points.runs().onTabLeft(); };
    h.letGoOfJog = [&points] { points.letGoOfJog(); };
    h.exiting = [&points] { points.runs().onExit(); };
    return h;
}

inline MainWindowLogic::Hooks windowHooks(MotionPage& points, ParameterTab& parameters)
{
    MainWindowLogic::Hooks h = windowHooks(points);
    h.closeList = [&parameters] { parameters.closeParameterList(); };
    return h;
}

} // namespace servotrim::testing
