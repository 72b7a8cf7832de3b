// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/Rgb.h"
#include "pages/wizard/WizardQuery.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace servotrim {

// The "Initial Setting Wizard" control type page, the wizard's step 1. NEXT
// runs the type change: a safety check of the motor's inputs, the K91 write,
// the default parameter file of the chosen type, save and restart, all
// from tick() every 50 ms. The page object lives for the whole program and is
// opened modally by the connection page's wizard stepping.
class ControlTypePage : public WizardTexts {
public:
    static constexpr std::string_view kDirectCaption = "Direct type";
    static constexpr std::string_view kIoCaption = "I/O type";
    static constexpr std::string_view kPulseCaption = "Pulse type";
    static constexpr std::string_view kExitCaption = "EXIT";

    static constexpr std::string_view kTypeSaveWait = "Type Save! , Waits ...";
    static constexpr std::string_view kRunning = "TypeChange Runing.";
    static constexpr std::string_view kDisassemble =
        "Please disassemble the motor from a machine and\r\ndisconnect the I/O cable before changing the "
        "control\r\ntype to avoid unexpected motion.";
    static constexpr std::string_view kParameterSend = "Runing At Parameter Send.";
    static constexpr std::string_view kResetting = "Runing At TQ8 Reset.";
    static constexpr std::string_view kEnd = "Runing End.";
    static constexpr std::string_view kFileOpenError = "DefaultParaFile Open Error";

    static constexpr Rgb kTypeGroupColour = kBlue;

    // K91 values, which are also the radio values.
    static constexpr int kPulse = 0;
    static constexpr int kIo = 1;
    static constexpr int kDirect = 2;

    // The input state of a motor with nothing wired to its inputs.
    static constexpr int kSafeInputState = 30;
    // A file line goes out in pieces of this many characters (line feed counted).
    static constexpr std::size_t kPieceChars = 119;
    static constexpr int kLinesPerTick = 4;

    // Default parameter files by control type 0..3; a TQ8Plus has none.
    static constexpr std::array<std::string_view, 4> kParameterFiles{
        "Parameter/PulseTypePara.txt", "Parameter/IoTypePara.txt", "Parameter/DirectTypePara.txt",
        "Parameter/PluseTypePara.txt"};
    static std::optional<std::filesystem::path> parameterFile(const DataFolder& data, int motorType);

    // The caption file's lines, in order.
    enum Caption {
        TypeGroupTitle,
        DirectDescription,
        IoDescription,
        PulseDescription,
        StatusGroupTitle,
        FirstNoteLine1,
        FirstNoteLine2,
        FirstNoteLine3,
        SecondNote,
        kCaptionCount
    };

    // Revisions grow when the logic changes a part, so the view copies only
    // what changed; a radio click always counts (the view's radios are not
    // exclusive, so the logic decides which one is on).
    struct Controls {
        std::string typeGroupTitle;
        std::array<std::string, 3> descriptions; // from the top: Direct, I/O, Pulse
        std::string statusGroupTitle;
        std::string firstNote;
        std::string secondNote;
        std::uint32_t captionsRevision = 0;
        int checkedType = -1; // kPulse, kIo, kDirect; anything else checks no radio
        std::uint32_t typeRevision = 0;
        std::string status;
        Rgb statusColour = kBlue;
        std::uint32_t statusRevision = 0;
        bool warningVisible = false;
        bool warningEnabled = true;
        bool warningRed = false;
        bool nextEnabled = true;
    };

    explicit ControlTypePage(AppContext& ctx) : ctx_(ctx) {}

    // Every opening: labels, the identified type preselected, a fresh status.
    void onOpened();
    void onTypeClicked(int type);
    void onNext();
    // Cancel skips the type change: the wizard goes on with the resolution page.
    void onCancel();
    // EXIT and Esc leave the wizard altogether.
    void onExit();
    void onEscape();
    void tick();

    const Controls& controls() const { return controls_; }
    bool isOpen() const { return open_; }

    // Where a type change stands: the wiring check (until the inputs read
    // safe), the type written, the default file sent, saved, reset, done.
    enum class ChangeStep { Idle, CheckingWiring, WritingType, SendingDefaults, Saving, Resetting, Finishing };

    // Procedure state, for the tests.
    ChangeStep changeStep() const { return changeStep_; }
    int selectedType() const { return selectedType_; }

private:
    // One of the three radios is on.
    bool typeChosen() const;
    void stepChange();
    void safetyCheck();
    void sendParameterLines();
    // The default file of a type, for the connected motor.
    std::optional<std::filesystem::path> defaultFile(int type) const;
    bool openParameterFile();
    std::optional<std::string> nextPiece();
    void finish();
    void leaveWizard();
    void resetProcedure();
    void setStatus(std::string_view text);
    // The status text is red while the safety check fails.
    void setAlert(bool alert);
    void close() { open_ = false; }

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    Controls controls_;
    bool open_ = false;

    int selectedType_ = -1;
    ChangeStep changeStep_ = ChangeStep::Idle;
    int changeTicks_ = 0;
    int inputState_ = -1;
    int failedChecks_ = 0;
    int writtenType_ = -1; // K91 as written in this run of the change, -1 before
    std::ifstream parameterFile_;
};

} // namespace servotrim
