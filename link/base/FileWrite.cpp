// SPDX-License-Identifier: Apache-2.0
#include "link/base/FileWrite.h"

#include "link/base/FollowLinks.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace servotrim {

namespace {

// Creates a fresh temporary file beside target; -1 when the folder refuses.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For target a.set and process 1234 the first name is a.set.1234.0.tmp; a name already
        // taken moves on to a.set.1234.1.tmp.
        temporary = target;
        temporary += "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only EEXIST is worth another number; with other errors the -1 goes back with errno
        // intact for the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // A write may take fewer bytes than asked, so the rest is offered again until nothing is
        // left.
        const auto n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero return sets no errno, so one is supplied for the callers that read it.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder)
{
    // Best effort: makes the rename itself survive a power loss.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileWriteOutcome writeThrough(const std::filesystem::path& path, std::string_view content)
{
    // Without O_CREAT the path must still exist, and O_NOCTTY keeps an opened terminal from
    // becoming the controlling one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {FileWriteResult::OpenFailed, errno};
    bool ok = writeAll(fd, content);
    int error = ok ? 0 : errno;
    // A failed close counts only when the writing succeeded, so the first error is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok ? FileWriteOutcome{} : FileWriteOutcome{FileWriteResult::WriteFailed, error};
}

} // namespace

FileWriteOutcome writeFileAtomically(const std::filesystem::path& given, std::string_view content)
{
    // Links are resolved first because rename would replace the link itself, not its target.
    const std::filesystem::path path = followLinks(given);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return {FileWriteResult::OpenFailed, EISDIR};
    if (exists && !S_ISREG(st.st_mode))
        return writeThrough(path, content);
    std::filesystem::path temporary;
    // The same folder means the same file system, which rename needs.
    const int fd = createTemporary(path, temporary);
    if (fd < 0)
        return {FileWriteResult::OpenFailed, errno};
    if (exists)
        ::fchmod(fd, st.st_mode & 07777); // the file keeps who may read it

    int error = 0;
    // Keeps the errno of the first failing step; later failures don't overwrite it.
    auto step = [&error](bool done) {
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return done;
    };
    bool ok = step(writeAll(fd, content));
    // Standing left of &&, fsync and close run even after a failed write, so the descriptor is
    // released on each path; rename runs only when all before it succeeded.
    ok = step(::fsync(fd) == 0) && ok;
    ok = step(::close(fd) == 0) && ok;
    ok = ok && step(::rename(temporary.c_str(), path.c_str()) == 0);
    if (!ok) {
        ::unlink(temporary.c_str());
        return {FileWriteResult::WriteFailed, error};
    }
    syncFolder(path.parent_path());
    return {};
}

std::optional<std::filesystem::path> createPrivateFile(std::string_view prefix)
{
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    // mkstemp overwrites the six X in place, so pattern holds the real name afterwards.
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data()); // O_EXCL, mode 0600
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return std::filesystem::path(pattern);
}

} // namespace servotrim
