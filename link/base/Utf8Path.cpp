// SPDX-License-Identifier: Apache-2.0
#include "link/base/Utf8Path.h"

#include <type_traits>

namespace servotrim {

namespace fs = std::filesystem;

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    try {
        return fs::path(std::u8string(utf8.begin(), utf8.end()));
    } catch (const std::exception&) {
        // Not UTF-8 after all (only Windows converts): the bytes as they are.
        return fs::path(std::string(utf8));
    }
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        // A Windows name with a lone surrogate: everything else survives.
        std::string text;
        for (const auto c : path.native())
            text.push_back(static_cast<unsigned>(c) < 0x80 ? static_cast<char>(c) : '?');
        return text;
    }
}

} // namespace servotrim
