// SPDX-License-Identifier: Apache-2.0
#include "link/base/WideText.h"

#include <windows.h>

namespace servotrim {

// Converts text between UTF-8 and UTF-16 in two passes per direction: a first call without a
// buffer returns the length, and a second fills a string of that length.
std::wstring wideFromUtf8(std::string_view utf8)
{
    // The API reports a zero input length as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    const int inLength = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, wide.data(), length);
    return wide;
}

std::string utf8FromWide(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int inLength = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

} // namespace servotrim
