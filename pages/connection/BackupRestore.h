#pragma once

#include "app/AppContext.h"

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

    // Button picture: normal, or one of the two busy variants.
    enum class Image { Normal, Busy1, Busy2 };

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
    // Backup: each line of length 2 or more taken this tick, then the step.
    void collect(std::string_view line);
    void backupStep();
    void restoreStep();
    // The port was lost: a running backup or restore ends at once, nothing is
    // written. Returns what was stopped, for the status line ("" if nothing).
    std::string stopOnPortLoss();

    const Controls& controls() const { return controls_; }

    // Lines of a complete listing (parameters and points) for a motor type.
    static int expectedBackupLines(int motorType);

private:
    void startBackup(const std::string& path);
    void startRestore(const std::string& path);
    bool refuse();
    void finishBackup();
    void endBackup();
    void endRestore();

    AppContext& ctx_;
    StatusSetter setStatus_;
    Controls controls_;

    std::string backupPath_;
    std::string backupText_;
    int backupLines_ = 0;
    int backupTicks_ = 0;
    bool backupBusyToggle_ = false;

    std::vector<std::string> restoreLines_;
    int restoreTicks_ = 0;
    std::size_t restoreLinesSent_ = 0;
    bool restoreBusyToggle_ = false;
};

} // namespace servotrim
