// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace servotrim {

// UTF-8 to and from the UTF-16 of the Windows API (Windows builds only).
// Invalid input becomes U+FFFD rather than an error.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

} // namespace servotrim
