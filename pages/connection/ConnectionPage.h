// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "link/SerialPort.h"
#include "pages/connection/BackupRestore.h"
#include "pages/connection/MotorComparison.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The " Informatiom " page: lists the ports and rates, opens the port, finds
// and identifies the motor, drives the initial setting wizard and hosts the
// backup and restore. Everything runs from tick() every 25 ms.
class ConnectionPage {
public:
    static constexpr std::string_view kNoPort = "COM Port Not Find!\r\nSoft EXIT.";
    static constexpr std::string_view kOpenFailed = "Error1 Open RS232";
    static constexpr std::string_view kReopenFailed = "Error2 Open RS232";
    static constexpr std::string_view kGetInfo = "Get Info.....";
    static constexpr std::string_view kNoMotor = "No TQ8 found";
    static constexpr std::string_view kOpenComPlease = "Open COM Please!!!!";
    // Shown while the page waits out its opening, before the ports are listed.
    static constexpr std::string_view kLookingForMotor = "Looking for the motor...";
    static constexpr std::string_view kLookingForMotorJapanese = "モーターを探しています...";
    // The page waits this long after it opened before it lists the ports.
    static constexpr int kOpeningWaitMs = 500;
    static constexpr int kCaptionCount = 11;

    enum class OpenResult { Ok, NoPort };

    struct Controls {
        std::vector<std::string> baudItems;
        int baudSelected = 0;
        std::vector<std::string> portItems;
        int portSelected = -1;
        bool listsVisible = true; // port list, baud list and the motor fields
        std::string status;
        Rgb statusColor = kBlue;
        std::string idText;
        std::string serialText;
        std::string typeText;
        std::string firmwareText;
        int logoVariant = 0;
        std::vector<std::string> captions; // from the caption file, in its line order
    };

    // Shows the wizard page of a step modally; false when there is no such page.
    using WizardPageRunner = std::function<bool(WizardStep step)>;
    // Loads the page's captions (called on the first tick).
    using CaptionLoader = std::function<std::vector<std::string>()>;

    ConnectionPage(AppContext& ctx, PortLister lister);

    void setWizardPageRunner(WizardPageRunner runner) { wizardPage_ = std::move(runner); }
    void setCaptionLoader(CaptionLoader loader) { loadCaptions_ = std::move(loader); }
    // Called once the operator closed the box that says there is no port at
    // all, after an opening begun with beginOpening(): the program ends.
    void setNoPortExit(std::function<void()> exit) { noPortExit_ = std::move(exit); }

    // Once, when the main window creates the page: waits, lists the ports and
    // connects, all before it returns.
    OpenResult onPageOpened();
    // The same without blocking, so the window can show first: hides the
    // lists now; the first tick kOpeningWaitMs later on the clock lists the
    // ports and connects. Nothing goes out before then.
    void beginOpening();
    bool opening() const { return openingSince_.has_value(); }
    void onOpenCom();
    void onBaudSelected(int row);
    void onPortSelected(int row);
    void onStartInitialSetting();
    void onBackup() { backup_.onBackupButton(); }
    void onRestore() { backup_.onRestoreButton(); }
    void onCompareWithFile() { comparison_.onWithFile(); }
    void onCompareWithDefaults() { comparison_.onWithDefaults(); }
    void onCompareCancel() { comparison_.onCancel(); }
    void tick();
    // False while a tick would change nothing, so the heartbeat may sleep.
    bool wantsTicks() const;

    const Controls& controls() const { return controls_; }
    const BackupRestore::Controls& backupControls() const { return backup_.controls(); }
    BackupRestore& backupRestore() { return backup_; }
    const MotorComparison& comparison() const { return comparison_; }

    // Row text of a port: its device name and, when known, what it is.
    static std::string portItemText(const PortEntry& entry);
    static std::string typeName(MotorType motorType);

    // Finding the motor after the port opened: its identity asked for, then
    // (unlocked) its K66 and control type, then one tick to settle.
    enum class DetectState { Idle, WaitingForIdentity, ReadingType, Identified, Connected };
    // A detection asked for (OPEN COM, the wizard) and then under way.
    enum class DetectRequest { None, Requested, Running };

    // Detection state, for the tests and the view.
    DetectRequest detectRequest() const { return detectRequest_; }
    DetectState detectState() const { return detectState_; }
    // The write unlock went out: what the tool changed must be undone at exit.
    bool unlockSent() const { return detectState_ >= DetectState::ReadingType; }

private:
    OpenResult finishOpening();
    void setStatus(std::string_view text, bool alert = false);
    void stepWizard();
    void runWizardPage(WizardStep step);
    void endWizard();
    void detect();
    void scanIdentity();
    void identify();
    void checkPortLoss();

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    PortLister lister_;
    WizardPageRunner wizardPage_;
    CaptionLoader loadCaptions_;
    std::function<void()> noPortExit_;
    Controls controls_;
    BackupRestore backup_;
    MotorComparison comparison_;

    std::optional<std::int64_t> openingSince_; // the clock when beginOpening() ran
    int comIndex_ = 0;
    int baudListIndex_ = 4;
    DetectRequest detectRequest_ = DetectRequest::None;
    DetectState detectState_ = DetectState::Idle;
    unsigned detectTicks_ = 0;
    int detectTimeout_ = 0;
    int blinkTicks_ = 0;
    int blinkImage_ = 0;
    int blinkText_ = 0;
    bool captionsLoaded_ = false;
    bool k66Taken_ = false;
    // The line has no checksum: the identity, K66 and K91 count once two
    // readings in a row agree; these hold the first of them.
    std::string identityReading_;
    std::optional<std::int32_t> k66Reading_;
    std::string typeReading_;
    std::uint64_t lossSeen_ = 0;
};

} // namespace servotrim
