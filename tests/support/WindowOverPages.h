// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/MainWindowLogic.h"

namespace servotrim::testing {

// The main window's logic over the pages a station ticks itself, told of
// every event in the order given (the program's: the motion page first).
class WindowOverPages : public MainWindowLogic {
public:
    template <class... Pages>
    explicit WindowOverPages(AppContext& ctx, Pages&... pages) : MainWindowLogic(ctx, {})
    {
        (addPage(pages), ...);
    }
};

} // namespace servotrim::testing
