// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace servotrim {

// Replaces a file's content through a fresh temporary file beside it, synced
// and renamed over the old one, so a crash or a full disk never leaves half a
// file where a good one was. A symbolic link is followed and its target
// replaced so, in the target's own folder; what is no regular file (a pipe,
// a terminal, a device) is written through directly, never replaced; a
// folder is refused (OpenFailed, EISDIR).
enum class FileWriteResult { Ok, OpenFailed, WriteFailed };

struct FileWriteOutcome {
    FileWriteResult result = FileWriteResult::Ok;
    int error = 0; // errno of the failing step
    bool ok() const { return result == FileWriteResult::Ok; }
};

FileWriteOutcome writeFileAtomically(const std::filesystem::path& path, std::string_view content);

// A new, empty file only this user may read, with a name nobody can guess,
// in the temporary folder; created exclusively (no link is followed).
// nullopt when none can be made.
std::optional<std::filesystem::path> createPrivateFile(std::string_view prefix);

} // namespace servotrim
