// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace servotrim::testing {

// A table row's name made from its text, so ctest lists the case itself
// ("ParseNumber/Minus25") rather than its index.
inline std::string caseName(std::string_view text)
{
    if (text.empty())
        return "Empty";
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            name.push_back(c);
        else if (c == '-')
            name += "Minus";
        else if (c == '+')
            name += "Plus";
        else if (c == '=')
            name += "Eq";
        else if (c == '#')
            name += "Hash";
        else if (c == '\r')
            name += "Cr";
        else if (c == '\n')
            name += "Lf";
        else
            name.push_back('_');
    }
    return name;
}

// Names a table row after its `name` field:
// INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::ValuesIn(kRows), rowName);
inline constexpr auto rowName = [](const auto& row) { return caseName(row.param.name); };

} // namespace servotrim::testing
