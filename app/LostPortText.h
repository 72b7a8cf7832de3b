// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string_view>

namespace servotrim {

// What a page says when a write finds the port closed or lost: English, Japanese.
inline constexpr std::array<std::string_view, 2> kLostPortNothingSent{
    "COM Port lost: nothing was sent",
    "COM\u30dd\u30fc\u30c8\u304c\u4f7f\u3048\u307e\u305b\u3093: \u4f55\u3082\u9001\u4fe1\u3057\u3066\u3044\u307e\u305b"
    "\u3093"};

} // namespace servotrim
