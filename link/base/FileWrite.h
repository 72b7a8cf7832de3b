// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace servotrim {

// Replaces a file's content through a fresh temporary file beside it, synced
// and renamed over the old one, so a crash or a full disk never leaves half a
// file where a good one was.
enum class FileWriteResult { Ok, OpenFailed, WriteFailed };

struct FileWriteOutcome {
    FileWriteResult result = FileWriteResult::Ok;
    int error = 0; // errno of the failing step
    bool ok() const { return result == FileWriteResult::Ok; }
};

FileWriteOutcome writeFileAtomically(const std::filesystem::path& path, std::string_view content);

} // namespace servotrim
