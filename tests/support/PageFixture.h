#pragma once

#include "app/AppContext.h"
#include "tests/support/LinkFixture.h"

namespace servotrim::testing {

// LinkFixture plus the context every page is built with.
class PageFixture : public LinkFixture {
protected:
    SampleHistory samples;
    AppContext ctx{state, port, clock, ui, data, AccessCodes{}, samples};
};

} // namespace servotrim::testing
