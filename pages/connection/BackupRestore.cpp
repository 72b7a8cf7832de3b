#include "pages/connection/BackupRestore.h"

#include "link/FileWrite.h"
#include "link/Tql.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace servotrim {

namespace {

constexpr int kParameterListingLines = 99;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The restore file's lines, each without its own line end; nullopt when it
// cannot be read. Read once, so the progress bar knows the count up front.
std::optional<std::vector<std::string>> readLines(const std::string& path)
{
    if (std::filesystem::is_directory(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    if (in.bad())
        return std::nullopt;
    return lines;
}

} // namespace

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
    // The answer comes after the chooser closed; the page ticked meanwhile.
    ctx_.ui.askSaveFile(kBackupFilter, kBackupExt, [this](std::optional<std::string> path) {
        if (path && !path->empty() && !refuse())
            startBackup(*path);
    });
}

void BackupRestore::startBackup(const std::string& path)
{
    backupPath_ = path;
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
    switch (writeFileAtomically(backupPath_, backupText_).result) {
    case FileWriteResult::OpenFailed: ctx_.ui.showMessage(kBackupOpenError); break;
    case FileWriteResult::WriteFailed: setStatus_(kBackupWriteError); break;
    case FileWriteResult::Ok: setStatus_(""); break;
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
    if (noted == 1) {
        ctx_.port.flushInput();
    } else if (noted == 4) {
        ctx_.port.sendText(tql::kAskParameterListing);
    } else if (noted == 99) {
        ctx_.port.sendText(tql::kAskPointListing);
    }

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

std::string BackupRestore::stopOnPortLoss()
{
    if (ctx_.state.backupRunning == 1) {
        backupText_.clear();
        endBackup();
        return "; backup stopped, no file written";
    }
    if (ctx_.state.restoreRunning == 1) {
        const std::string sent = std::to_string(restoreLinesSent_) + " of " + std::to_string(restoreLines_.size());
        endRestore();
        return "; restore stopped after " + sent + " lines, nothing saved in the motor";
    }
    return {};
}

void BackupRestore::onRestoreButton()
{
    if (refuse())
        return;
    ctx_.ui.askOpenFile(kRestoreFilter, kRestoreExt, [this](std::optional<std::string> path) {
        if (path && !path->empty() && !refuse())
            startRestore(*path);
    });
}

void BackupRestore::startRestore(const std::string& path)
{
    auto lines = readLines(path);
    if (!lines) {
        ctx_.ui.showMessage(kRestoreOpenError);
        return;
    }
    restoreLines_ = std::move(*lines);
    restoreTicks_ = 0;
    restoreLinesSent_ = 0;
    restoreBusyToggle_ = false;
    ctx_.state.restoreRunning = 1;
    controls_.progressVisible = true;
    controls_.progressValue = 0;
    controls_.progressMax = std::max<int>(1, static_cast<int>(restoreLines_.size()));
}

void BackupRestore::endRestore()
{
    restoreLines_.clear();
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

    if (restoreLinesSent_ < restoreLines_.size()) {
        // The file's own line end was dropped; the motor gets CR LF.
        ctx_.port.sendText(tql::withLineEnd(restoreLines_[restoreLinesSent_]));
        ++restoreLinesSent_;
        controls_.progressValue = std::min(static_cast<int>(restoreLinesSent_), controls_.progressMax);
        return;
    }

    ctx_.port.sendText(tql::kSave);
    endRestore();
    setStatus_("");
}

} // namespace servotrim
