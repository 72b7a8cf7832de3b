// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "pages/connection/BackupRestore.h"
#include "pages/connection/Comparison.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace servotrim {

// The Information page's Compare group: reads the motor as a backup does and
// shows what differs from a backup file or from the default parameter file
// of the motor's type in the Compare window. Nothing is written to the motor
// unless the operator then restores the file from that window.
class MotorComparison {
public:
    static constexpr std::string_view kCaption = "Compare";
    static constexpr std::string_view kCaptionJapanese = "比較";
    static constexpr std::string_view kWithFile = "with File...";
    static constexpr std::string_view kWithDefaults = "with Defaults";
    static constexpr std::string_view kCancel = "Cancel";
    static constexpr std::string_view kFileFilter = "Text File (*.txt)";
    static constexpr std::string_view kFileExt = ".txt";
    static constexpr std::string_view kOpenError = "Compare File Open Error";
    static constexpr std::string_view kFileError = "Compare File Error";
    static constexpr std::string_view kNoDefaults =
        "There is no default parameter file for this control type, so there is nothing to compare with.";
    static constexpr std::string_view kReadFailed = "The motor's listing could not be read, so nothing was compared.";
    static constexpr std::string_view kReading = "Compare: reading the motor....";
    static constexpr std::string_view kCancelled = "Compare cancelled: nothing was compared.";
    static constexpr std::string_view kRestoreQuestion =
        "Restore this file into the motor?\r\n%s\r\nIts lines are sent, read back and saved only when the motor "
        "holds them all.";
    static constexpr std::string_view kNotInDefaults = "Parameters the defaults do not name are not compared.";
    static constexpr std::string_view kNothingToSave = "The motor holds no line that differs: nothing to save.";
    static constexpr std::string_view kRestoring = "Restore Run";
    static constexpr std::string_view kRestoreSaved = "Restored and saved: the motor holds the file.";
    static constexpr std::string_view kRestoreDiffers =
        "The motor does not take these lines after three tries: nothing was saved.";
    static constexpr std::string_view kRestoreUnchecked =
        "The restore was sent but could not be read back: nothing was saved.";
    static constexpr std::string_view kRestoreStopped = "The restore stopped: nothing was saved.";
    static constexpr std::string_view kRestoreNotStarted = "Nothing was restored.";

    using StatusSetter = std::function<void(std::string_view)>;

    MotorComparison(AppContext& ctx, BackupRestore& transfer, StatusSetter setStatus);
    ~MotorComparison();
    MotorComparison(const MotorComparison&) = delete;
    MotorComparison& operator=(const MotorComparison&) = delete;

    void onWithFile();
    void onWithDefaults();
    // Ends the motor's read; nothing is compared.
    void onCancel();
    // After the transfer's own step: a read that ended opens the window.
    void tick();
    // The motor's read for a comparison runs.
    bool reading() const { return step_ == Step::Reading; }
    // The Compare window is up (a restore may run from it).
    bool windowUp() const { return step_ == Step::Shown; }
    // The language of this run (0 English, else Japanese): a language
    // chosen in the menu counts from the next start, as every caption does.
    void setLanguage(int language) { language_ = language; }
    // The group's caption in that language.
    std::string_view caption() const;

private:
    class Session;
    enum class Step { Idle, Reading, Shown };
    enum class Other { File, Defaults };

    bool refuse();
    void start(Other other, const std::string& path);
    void finishRead();
    // The Parameter tab's titles in the operator's language.
    comparison::Titles titles() const;
    void show(comparison::Result result);
    void saveAsText();
    void restore();
    void restoreEnded(BackupRestore::RestoreOutcome outcome);
    void closed();

    AppContext& ctx_;
    BackupRestore& transfer_;
    StatusSetter setStatus_;
    Step step_ = Step::Idle;
    Other other_ = Other::File;
    std::string otherPath_;
    comparison::Side otherSide_;
    comparison::Side motorSide_;
    comparison::Result result_;
    bool cancelled_ = false;
    int language_ = 0;
    std::shared_ptr<Session> session_;
};

} // namespace servotrim
