// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// Backup of all motor data (parameter and point listings) into one text file,
// and the restore of such a file, as two small state machines driven by the
// connection page's 25 ms tick.
class BackupRestore {
public:
    // Texts of the page's status line and messages.
    static constexpr std::string_view kTypeError = " TQ8 Type Error!!!";
    static constexpr std::string_view kRunningError = " Runging... Error!!!";
    static constexpr std::string_view kBackupFilter = "Text File (*.txt)";
    static constexpr std::string_view kBackupExt = ".txt";
    static constexpr std::string_view kRestoreFilter = "(*.txt)";
    static constexpr std::string_view kRestoreExt = "txt";
    static constexpr std::string_view kBackupRun = "Backup Run....";
    static constexpr std::string_view kBackupTimeOut = "Backup Error Time Out.";
    static constexpr std::string_view kBackupOpenError = "SaveFile.txt Open Error ";
    static constexpr std::string_view kBackupWriteError = "Backup File Write Error";
    static constexpr std::string_view kRestoreOpenError = "Restore File Open Error";
    static constexpr std::string_view kRestoreRun = "Restore Run";
    static constexpr std::string_view kRestoreError = "Restore File Error";
    // Ours: after a restore the motor's listing is read back and compared.
    static constexpr std::string_view kRestoreDiffers = "The motor differs from the restored file:";
    static constexpr std::string_view kRestoreUnchecked =
        "The restore was sent, but the motor did not send its listing back: it could not be checked.";
    static constexpr std::string_view kOtherControlType =
        "The file is for another control type (file K91=%d, motor K91=%d).\r\n"
        "Restoring it changes the motor's control type. Restore it all the same?";

    // Button picture: normal, or one of the two busy variants.
    enum class Image { Normal, BusyLit, BusyDim };

    struct Controls {
        Image backupImage = Image::Normal;
        Image restoreImage = Image::Normal;
        bool progressVisible = false;
        int progressValue = 0;
        int progressMax = 100;
    };

    // The status line belongs to the connection page; it hands us a setter.
    using StatusSetter = std::function<void(std::string_view)>;

    BackupRestore(AppContext& ctx, StatusSetter setStatus);

    void onBackupButton();
    void onRestoreButton();
    // A backup into memory instead of a file (readBackText() once it ended
    // without a status error): what a restore is compared with.
    bool startReadBack();
    const std::string& readBackText() const { return readBackText_; }
    // After a restore, read the listing back and say what differs from the
    // file (on by default; the command line compares on its own).
    void setCheckAfterRestore(bool on) { checkAfterRestore_ = on; }
    // The check of the last restore is running.
    bool checkingRestore() const { return checking_; }
    // Ends a running backup or restore at a line boundary, nothing saved;
    // says how far it got ("" if nothing ran).
    std::string interrupt();
    // Lines sent and lines to send of the running or last restore.
    std::size_t restoreLinesSent() const { return restoreLinesSent_; }
    // Backup: each line of length 2 or more taken this tick, then the step.
    void collect(std::string_view line);
    void backupStep();
    void restoreStep();
    // The port was lost: a running backup or restore ends at once, nothing is
    // written. Returns what was stopped, for the status line ("" if nothing).
    std::string stopOnPortLoss();

    const Controls& controls() const { return controls_; }

    // Lines of a complete listing (parameters and points) for a motor type.
    static int expectedBackupLines(std::optional<MotorType> motorType);

private:
    void beginRestore(std::vector<std::string> lines);
    void startRestore(const std::string& path);
    bool refuse();
    // Ends a running backup or restore; for a restore, how far it got ("42 of 163").
    struct Stopped {
        enum class What { Nothing, Backup, Restore, Check } what = What::Nothing;
        std::string sent;
    };
    Stopped stopRunning();
    void startBackup();
    // The parameter line kept for K66: the value the motor held before the
    // tool turned its echo off, so no other motor inherits our setting.
    std::string keptLine(std::string_view line) const;
    bool backupComplete() const { return keptCount_ == static_cast<int>(kept_.size()); }
    void askAgainForMissing();
    std::string restoreLineToSend(const std::string& line);
    void finishBackup();
    void finishCheck();
    void endBackup();
    void endRestore();

    AppContext& ctx_;
    StatusSetter setStatus_;
    Controls controls_;

    std::string backupPath_;
    std::string backupText_;
    std::string readBackText_;
    bool readBack_ = false;
    // One slot per expected line: K1..K99, then PN0, ZL0, PN1, ZL1, ...
    std::vector<std::string> kept_;
    int keptCount_ = 0;
    int lastNewLineTick_ = 0;
    bool pointsAsked_ = false;
    int backupLines_ = 0;
    int backupTicks_ = 0;
    bool backupBusyToggle_ = false;

    std::vector<std::string> restoreLines_;
    int restoreTicks_ = 0;
    std::size_t restoreLinesSent_ = 0;
    bool restoreBusyToggle_ = false;

    bool checkAfterRestore_ = true;
    bool checking_ = false;
    std::vector<std::string> restoredLines_; // what the check compares with
};

} // namespace servotrim
