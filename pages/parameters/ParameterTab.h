// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/PageLifecycle.h"
#include "pages/parameters/ParameterList.h"

namespace servotrim {

// The page of the "  Parameter " tab. It shows nothing itself: it opens the
// full parameter list afresh 100 ms after each entry into the tab, with an
// empty LineRing and a request to rebuild the list's tree, and closes it
// when another tab is chosen.
class ParameterTab : public PageLifecycle {
public:
    static constexpr Tab kPage = ParameterList::kPage;
    static constexpr int kEntryTicks = 4;

    explicit ParameterTab(AppContext& ctx) : ctx_(ctx), list_(ctx) {}

    // Every 25 ms, for the life of the program: the entry debounce.
    void tick();
    // False while a tick would change nothing, so the heartbeat may sleep.
    bool wantsTicks() const;
    // Flushes twice, marks the list open, asks for its rebuild and shows it.
    void openParameterList();
    // Hides the list and ends the entry, so a return to the tab opens it
    // again even when no tick saw the other tab.
    void closeParameterList();
    // Another tab is chosen: an open list closes before the motor is locked.
    void beforeTabSwitch(TabSwitch change) override;

    ParameterList& list() { return list_; }
    const ParameterList& list() const { return list_; }

    int entryTicks() const { return entryTicks_; }
    std::optional<Tab> lastSeenPage() const { return lastSeenPage_; }

private:
    AppContext& ctx_;
    ParameterList list_;
    int entryTicks_ = 0;
    std::optional<Tab> lastSeenPage_ = Tab::Information;
};

} // namespace servotrim
