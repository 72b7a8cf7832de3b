// SPDX-License-Identifier: Apache-2.0
#include "link/base/FileWrite.h"

#include "link/base/FollowLinks.h"

#include "link/base/ProcessEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <windows.h>

namespace servotrim {

namespace {

// The outcome keeps errno values on every system.
int errnoFor(DWORD error)
{
    // Folds related Windows codes into one errno value; a code without a case of its own becomes
    // EIO.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EIO;
    }
}

// Creates a fresh temporary file beside target; INVALID_HANDLE_VALUE when the folder refuses.
HANDLE createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target;
        temporary += "." + std::to_string(processId()) + "." + std::to_string(attempt) + ".tmp";
        // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken, which is the one error
        // that leads to the next number.
        const HANDLE file =
            ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, std::string_view data)
{
    while (!data.empty()) {
        // WriteFile counts in a 32-bit DWORD, so large data goes out in pieces of at most 1 GiB:
        // 2.5 GiB takes pieces of 1, 1 and 0.5 when each is written whole.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data.data(), chunk, &written, nullptr))
            return false;
        // A success that moved nothing would repeat forever; it becomes an error, with a code set
        // for the callers that read GetLastError.
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data.remove_prefix(written);
    }
    return true;
}

FileWriteOutcome writeThrough(const std::filesystem::path& path, std::string_view content)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {FileWriteResult::OpenFailed, errnoFor(::GetLastError())};
    const bool ok = writeAll(file, content);
    // Read before CloseHandle, which may change the thread's last error.
    const DWORD error = ok ? 0 : ::GetLastError();
    ::CloseHandle(file);
    return ok ? FileWriteOutcome{} : FileWriteOutcome{FileWriteResult::WriteFailed, errnoFor(error)};
}

} // namespace

FileWriteOutcome writeFileAtomically(const std::filesystem::path& given, std::string_view content)
{
    const std::filesystem::path path = followLinks(given);
    std::error_code ec;
    // With ec given, a missing file raises no exception: its status is neither a folder nor
    // existing, so it goes on to the temporary file and is created by the move.
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status))
        return {FileWriteResult::OpenFailed, EISDIR};
    // A device (NUL, CON, a COM port) is written to, never replaced.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return writeThrough(path, content);
    std::filesystem::path temporary;
    // Beside the target the file is on the same volume, which the move needs, since its flags
    // don't allow a copy to another one.
    const HANDLE file = createTemporary(path, temporary);
    if (file == INVALID_HANDLE_VALUE)
        return {FileWriteResult::OpenFailed, errnoFor(::GetLastError())};

    DWORD error = 0;
    // Holds the code of the first failing step, so a later failure can't hide the cause.
    auto step = [&error](bool done) {
        if (!done && error == 0)
            error = ::GetLastError() != 0 ? ::GetLastError() : ERROR_WRITE_FAULT;
        return done;
    };
    bool ok = step(writeAll(file, content));
    // Flushing needs the handle still open, while the move needs it closed, because the file was
    // opened without sharing. Both steps stand left of && so that they run even after a failed
    // write.
    ok = step(::FlushFileBuffers(file) != 0) && ok;
    ok = step(::CloseHandle(file) != 0) && ok;
    // Replaces the old file in one step; write-through so the move is on disk
    // before the call returns.
    ok = ok &&
         step(::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0);
    // The old file is still untouched here; only the temporary one is removed.
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        return {FileWriteResult::WriteFailed, errnoFor(error)};
    }
    return {};
}

std::optional<std::filesystem::path> createPrivateFile(std::string_view prefix)
{
    wchar_t folder[MAX_PATH + 1];
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0)
        return std::nullopt;
    // Widens byte by byte, which keeps ASCII prefixes intact; GetTempFileNameW uses at most the
    // first three characters.
    const std::wstring wide(prefix.begin(), prefix.end());
    wchar_t name[MAX_PATH + 1];
    // Creates the file, with a name of its own.
    if (::GetTempFileNameW(folder, wide.c_str(), 0, name) == 0)
        return std::nullopt;
    return std::filesystem::path(name);
}

} // namespace servotrim
