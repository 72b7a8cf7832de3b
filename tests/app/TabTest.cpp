// SPDX-License-Identifier: Apache-2.0
#include "app/Tab.h"

#include <gtest/gtest.h>

#include <optional>

namespace servotrim::testing {
namespace {

// Walks one table through both conversions: indexes 0 to 3 give a tab and return to the same
// index, while -1, 4 and 99 give none and so are not converted back.
TEST(TabIndex, ConvertsBothWaysAtTheTabBar)
{
    const struct {
        int index;
        std::optional<Tab> tab;
    } cases[] = {
        {0, Tab::Information}, {1, Tab::Parameter}, {2, Tab::Motion},   {3, Tab::Command},
        {-1, std::nullopt},    {4, std::nullopt},   {99, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(tabAt(c.index), c.tab);
        if (c.tab) {
            EXPECT_EQ(tabIndex(*c.tab), c.index);
        }
    }
    // Exiting is no tab of the bar.
    EXPECT_EQ(tabIndex(Tab::Exiting), -1);
}

} // namespace
} // namespace servotrim::testing
