// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Tab.h"

namespace servotrim {

// A tab change the main window has accepted.
struct TabSwitch {
    Tab from = Tab::Information;
    Tab to = Tab::Information;
};

// What moves the operator's hand away from a page, as the main window tells
// every page and window logic, in the order they were added. Each page
// decides for itself what the event means for what it started (a jog, a
// run, PLAY, a read, sampling): whoever starts a motion stops it.
class PageLifecycle {
public:
    PageLifecycle() = default;
    virtual ~PageLifecycle() = default;
    PageLifecycle(const PageLifecycle&) = delete;
    PageLifecycle& operator=(const PageLifecycle&) = delete;

    // A tab change, told twice: before the motor's write access is switched
    // (what must stop ahead of that line stops here), and after the line,
    // its wait and its flush, with the new tab shown.
    virtual void beforeTabSwitch(TabSwitch /*change*/) {}
    virtual void afterTabSwitch(TabSwitch /*change*/) {}
    // A box, chooser or window is about to show.
    virtual void onDialogShowing() {}
    // The keyboard focus left the main window (another window, another program).
    virtual void onFocusLost() {}
    // The port was lost; told once per loss.
    virtual void onPortLost() {}
    // The exit was asked for; told once.
    virtual void onExitStarted() {}
};

} // namespace servotrim
