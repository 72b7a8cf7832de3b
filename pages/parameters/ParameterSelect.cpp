/*
 * Debounces entry into the page: the list opens once kEntryTicks consecutive ticks have seen the
 * page active, and not again until a tick sees another page or closeParameterList() forgets the
 * entry.
 */
#include "pages/parameters/ParameterSelect.h"

namespace servotrim {

void ParameterSelect::tick()
{
    auto& st = ctx_.state;
    if (st.activePage != kPage) {
        // A visit shorter than kEntryTicks leaves no partial count.
        entryTicks_ = 0;
        lastSeenPage_ = st.activePage;
        return;
    }
    if (lastSeenPage_ == kPage)
        return; // already opened for this entry
    if (++entryTicks_ >= kEntryTicks) {
        entryTicks_ = 0;
        lastSeenPage_ = kPage;
        openParameterList();
    }
}

void ParameterSelect::openParameterList()
{
    ctx_.port.flushInput();
    ctx_.port.flushInput();
    ctx_.state.parameterView = ParameterOther::kListView;
    ctx_.state.parameterListRebuild = -1;
    list_.show();
}

void ParameterSelect::closeParameterList()
{
    list_.hide();
    entryTicks_ = 0;
    lastSeenPage_ = -1;
}

} // namespace servotrim
