// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/ParameterTab.h"

namespace servotrim {

bool ParameterTab::wantsTicks() const
{
    // Off the page, one more tick is needed to drop a partial count or record the new page.
    if (ctx_.coordination.activePage != kPage)
        return entryTicks_ != 0 || lastSeenPage_ != ctx_.coordination.activePage;
    return lastSeenPage_ != kPage; // counting to the list's opening
}

void ParameterTab::tick()
{
    if (ctx_.coordination.activePage != kPage) {
        entryTicks_ = 0;
        lastSeenPage_ = ctx_.coordination.activePage;
        return;
    }
    if (lastSeenPage_ == kPage)
        return; // already opened for this entry
    // With kEntryTicks at 4, the fourth tick on the page opens the list; leaving after three
    // starts over at zero.
    if (++entryTicks_ >= kEntryTicks) {
        entryTicks_ = 0;
        lastSeenPage_ = kPage;
        openParameterList();
    }
}

void ParameterTab::openParameterList()
{
    ctx_.port.flushInput();
    ctx_.port.flushInput();
    list_.show();
}

void ParameterTab::beforeTabSwitch(TabSwitch change)
{
    if (change.to != kPage && ctx_.coordination.parameterView == ParameterView::List)
        closeParameterList();
}

void ParameterTab::closeParameterList()
{
    list_.hide();
    entryTicks_ = 0;
    // An empty optional equals no tab, so tick() counts again even if kPage is still active.
    lastSeenPage_ = std::nullopt;
}

} // namespace servotrim
