#include "pages/parameters/ParameterTab.h"

namespace servotrim {

void ParameterTab::tick()
{
    auto& st = ctx_.state;
    if (st.activePage != kPage) {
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

void ParameterTab::openParameterList()
{
    ctx_.port.flushInput();
    ctx_.port.flushInput();
    ctx_.state.parameterView = ParameterList::kListView;
    ctx_.state.parameterListRebuild = -1;
    list_.show();
}

void ParameterTab::closeParameterList()
{
    list_.hide();
    entryTicks_ = 0;
    lastSeenPage_ = -1;
}

} // namespace servotrim
