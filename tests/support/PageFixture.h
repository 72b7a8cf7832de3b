// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "tests/support/LinkFixture.h"

#include <string>

namespace servotrim::testing {

// LinkFixture plus the context every page is built with.
class PageFixture : public LinkFixture {
protected:
    // Ticks as a page's timer does; between ticks the event loop shows what
    // a tick asked for.
    template <class Page>
    void ticks(Page& page, int n)
    {
        for (int i = 0; i < n; ++i) {
            page.tick();
            ui.step();
        }
    }

    // Ticks until the page has written `text`; the tick count, 0 when it never did within limit.
    template <class Page>
    int ticksUntilWrite(Page& page, const std::string& text, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            const auto mark = transcript.size();
            page.tick();
            ui.step();
            for (const auto& e : transcript.since(mark))
                if (e == text)
                    return i;
        }
        return 0;
    }

    SampleHistory& samples = runtime.samples();
    AppContext& ctx = runtime.context();
    ConnectionState& connection = state.connection;
    SettingsValues& settings = state.settings;
    PageCoordination& coordination = state.coordination;
    Homing& homing = state.homing;
    SamplingStream& sampling = state.sampling;
};

} // namespace servotrim::testing
