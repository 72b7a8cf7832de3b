#include "pages/connection/BackupRestore.h"

#include "link/Tql.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace servotrim {

namespace {

constexpr int kParameterListingLines = 99;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int countLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    int lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

} // namespace

SafeWriteResult writeFileSafely(const std::string& path, std::string_view content)
{
    const std::string temp = path + ".tmp-servotrim";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr)
        return SafeWriteResult::OpenFailed;
    const std::size_t written = std::fwrite(content.data(), 1, content.size(), f);
    bool ok = written == content.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        return SafeWriteResult::WriteFailed;
    }
    return SafeWriteResult::Ok;
}

BackupRestore::BackupRestore(AppContext& ctx, StatusSetter setStatus) : ctx_(ctx), setStatus_(std::move(setStatus)) {}

int BackupRestore::expectedBackupLines(int motorType)
{
    const int points = motorType >= 2 ? 32 : 8;
    return kParameterListingLines + 2 * points;
}

bool BackupRestore::refuse()
{
    if (ctx_.state.motorType < 0) {
        ctx_.ui.showMessage(kTypeError);
        return true;
    }
    if (ctx_.state.backupRunning == 1 || ctx_.state.restoreRunning == 1) {
        ctx_.ui.showMessage(kRunningError);
        return true;
    }
    return false;
}

void BackupRestore::onBackupButton()
{
    if (refuse())
        return;
    const auto path = ctx_.ui.askSaveFile(kBackupFilter, kBackupExt);
    if (!path || path->empty())
        return;
    backupPath_ = *path;
    if (ctx_.state.graphSampling == 1)
        ctx_.state.graphStopRequest = 1;
    backupText_.clear();
    ctx_.port.flushInput();
    backupLines_ = 0;
    backupTicks_ = 0;
    backupBusyToggle_ = false;
    ctx_.state.backupRunning = 1;
    controls_.progressVisible = true;
    controls_.progressValue = 0;
    controls_.progressMax = expectedBackupLines(ctx_.state.motorType);
}

void BackupRestore::collect(std::string_view line)
{
    if (ctx_.state.backupRunning != 1)
        return;
    ++backupLines_;
    backupText_.append(line);
    backupText_.push_back('\n');
    controls_.progressValue = std::min(backupLines_, controls_.progressMax);

    const int type = ctx_.state.motorType;
    const bool endLine =
        backupLines_ >= 20 && ((startsWith(line, "ZL31") && type >= 2) || (startsWith(line, "ZL7") && type <= 1));
    if (endLine)
        finishBackup();
}

void BackupRestore::finishBackup()
{
    switch (writeFileSafely(backupPath_, backupText_)) {
    case SafeWriteResult::OpenFailed: ctx_.ui.showMessage(kBackupOpenError); break;
    case SafeWriteResult::WriteFailed: setStatus_(kBackupWriteError); break;
    case SafeWriteResult::Ok: setStatus_(""); break;
    }
    endBackup();
}

void BackupRestore::endBackup()
{
    controls_.backupImage = Image::Normal;
    controls_.progressVisible = false;
    backupLines_ = 0;
    backupTicks_ = 0;
    ctx_.state.backupRunning = 0;
}

void BackupRestore::backupStep()
{
    if (ctx_.state.backupRunning != 1)
        return;
    const int noted = backupTicks_++;
    if (noted == 1)
        ctx_.port.flushInput();
    else if (noted == 4)
        ctx_.port.sendText(tql::kAskParameterListing);
    else if (noted == 99)
        ctx_.port.sendText(tql::kAskPointListing);

    if (backupTicks_ % 5 == 0) {
        backupBusyToggle_ = !backupBusyToggle_;
        controls_.backupImage = backupBusyToggle_ ? Image::Busy1 : Image::Busy2;
        setStatus_(backupBusyToggle_ ? "" : kBackupRun);
    }

    const int limit = ctx_.state.motorType == 4 ? 500 : 300;
    if (backupTicks_ >= limit) {
        setStatus_(kBackupTimeOut);
        endBackup();
    }
}

void BackupRestore::onRestoreButton()
{
    if (refuse())
        return;
    const auto path = ctx_.ui.askOpenFile(kRestoreFilter, kRestoreExt);
    if (!path || path->empty())
        return;
    restoreFile_ = std::ifstream(*path, std::ios::binary);
    if (!restoreFile_ || std::filesystem::is_directory(*path)) {
        restoreFile_ = std::ifstream();
        ctx_.ui.showMessage(kRestoreOpenError);
        return;
    }
    restoreTicks_ = 0;
    restoreLinesSent_ = 0;
    restoreBusyToggle_ = false;
    ctx_.state.restoreRunning = 1;
    controls_.progressVisible = true;
    controls_.progressValue = 0;
    controls_.progressMax = std::max(1, countLines(*path));
}

void BackupRestore::endRestore()
{
    restoreFile_.close();
    restoreTicks_ = 0;
    ctx_.state.restoreRunning = 0;
    controls_.restoreImage = Image::Normal;
    controls_.progressVisible = false;
}

void BackupRestore::restoreStep()
{
    if (ctx_.state.restoreRunning != 1)
        return;
    ++restoreTicks_;
    if (restoreTicks_ % 5 == 0) {
        restoreBusyToggle_ = !restoreBusyToggle_;
        controls_.restoreImage = restoreBusyToggle_ ? Image::Busy2 : Image::Busy1;
        setStatus_(restoreBusyToggle_ ? kRestoreRun : "");
    }

    const int limit = ctx_.state.motorType == 4 ? 400 : 200;
    if (restoreTicks_ >= limit) {
        endRestore();
        setStatus_(kRestoreError);
        return;
    }

    std::string line;
    if (std::getline(restoreFile_, line)) {
        // The file's own line end is replaced by the motor's CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ctx_.port.sendText(tql::withLineEnd(line));
        ++restoreLinesSent_;
        controls_.progressValue = std::min(restoreLinesSent_, controls_.progressMax);
        return;
    }

    ctx_.port.sendText(tql::kSave);
    endRestore();
    setStatus_("");
}

} // namespace servotrim
