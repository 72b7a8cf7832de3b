// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "pages/connection/ListingFile.h"
#include "pages/connection/ListingReader.h"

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
    // Ours: before the save the motor's listing is read back and compared;
    // "$.1" goes only when the motor holds the file.
    static constexpr std::string_view kRestoreDiffers =
        "The motor differs from the restored file after three tries, so nothing was saved:";
    static constexpr std::string_view kRestoreUnchecked =
        "The restore was sent, but the motor did not send its listing back: nothing was saved.";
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
    // The check of the last restore is running.
    bool checkingRestore() const { return checking_; }
    // A backup, a restore or the check between them runs.
    bool busy() const;

    // A restore sends the file, reads the listing back and sends the lines
    // the motor does not hold again, up to kResendRounds times; only then
    // comes the save.
    static constexpr int kResendRounds = 3;
    enum class RestoreOutcome { None, Saved, Differs, Unchecked, Stopped };
    // The ordinary restore of a file the operator chose elsewhere, with every
    // check and question of the button's. ended gets the outcome once it is
    // known (None: it never started) and then tells the operator itself: the
    // boxes of the outcome are not shown.
    using RestoreEnded = std::function<void(RestoreOutcome)>;
    void restoreFile(const std::string& path, RestoreEnded ended);
    RestoreOutcome restoreOutcome() const { return restoreOutcome_; }
    // What the motor still held differently when a restore gave up (Differs).
    const std::vector<listing::Difference>& restoreDifferences() const { return restoreDifferences_; }
    // Items of the last listing read whose readings never agreed: why it timed out.
    const std::vector<std::string>& unsettledItems() const { return unsettled_; }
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
        enum class What { Nothing, Backup, Read, Restore, Check } what = What::Nothing;
        std::string sent;
    };
    Stopped stopRunning();
    void startBackup();
    // The parameter line kept for K66: the value the motor held before the
    // tool turned its echo off, so no other motor inherits our setting.
    std::string keptLine(const listing::Line& line) const;
    // Asks again for the listings that still have an item to read (first
    // pass) or to confirm.
    void askAgainForMissing();
    std::string restoreLineToSend(const std::string& line);
    void finishBackup();
    void finishCheck();
    void failCheck();
    // The restore ends without its save; the motor's memory may hold a part of it.
    void endUnsaved(RestoreOutcome outcome);
    // Hands the outcome to whoever started the restore with restoreFile.
    void reportEnd(RestoreOutcome outcome);
    // The outcome's box, unless restoreFile's caller tells it.
    void showOutcome(std::string_view text);
    void endBackup();
    void endRestore();

    AppContext& ctx_;
    StatusSetter setStatus_;
    Controls controls_;

    std::string backupPath_;
    std::string backupText_;
    std::string readBackText_;
    bool readBack_ = false;
    // Every line of the listings, each read until two readings agree.
    listing::ListingReader reader_;
    bool confirming_ = false; // every line was read once: the second pass runs
    std::vector<std::string> unsettled_;
    int lastNewLineTick_ = 0;
    bool pointsAsked_ = false;
    int backupLines_ = 0;
    int backupTicks_ = 0;
    bool backupBusyToggle_ = false;

    std::vector<std::string> restoreLines_;
    int restoreTicks_ = 0;
    std::size_t restoreLinesSent_ = 0;
    bool restoreBusyToggle_ = false;

    bool checking_ = false;
    int resendRound_ = 0;
    std::vector<std::string> restoredLines_; // what the check compares with
    RestoreOutcome restoreOutcome_ = RestoreOutcome::None;
    RestoreEnded restoreEnded_;
    std::vector<listing::Difference> restoreDifferences_;
};

} // namespace servotrim
