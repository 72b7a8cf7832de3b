// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>

namespace servotrim {

// Where a write to path lands: the end of its chain of symbolic links
// (relative links read from the link's own folder), as far as it resolves.
// A loop stops after a bound; opening the result then fails on it.
inline std::filesystem::path followLinks(std::filesystem::path path)
{
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec))
            return path;
        const auto next = std::filesystem::read_symlink(path, ec);
        if (ec)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

} // namespace servotrim
