// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/LostPortText.h"
#include "app/Rgb.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace servotrim {

// The gain window's read of the motor's gains: asked for, under way, done, or
// ended by the operator choosing a tuning method.
enum class GainReadState { Requested, Reading, Read, PpiChosen, TuninglessChosen };

// The "GAIN Tuning Window": reads the tuning method (K31) and the four servo
// gains (K32..K35) when opened, writes the method at once and the gains on
// "Apply". One instance for the life of the program; everything runs from
// tick() every 25 ms and from the operator's events.
class GainTuning {
public:
    static constexpr std::string_view kTitle = "GAIN Tuning Window";
    // Ours, English and Japanese: nothing or not everything reached the motor.
    static constexpr std::array<std::string_view, 2> kPortLost = kLostPortNothingSent;
    static constexpr std::array<std::string_view, 2> kPortLostNotSaved{
        "COM Port lost: the gains may not be saved in the motor",
        "COM\u30dd\u30fc\u30c8\u304c\u4f7f\u3048\u307e\u305b\u3093: "
        "\u30b2\u30a4\u30f3\u306f\u30e2\u30fc\u30bf\u30fc\u306b\u4fdd\u5b58\u3055\u308c\u3066"
        "\u3044\u306a\u3044\u53ef\u80fd\u6027\u304c\u3042\u308a\u307e\u3059"};
    static constexpr std::string_view kPpiCaption = "  PPI";
    static constexpr std::string_view kTuninglessCaption = "  Tuningless";
    static constexpr std::string_view kStatusCaption = "Status....";
    static constexpr std::string_view kReading = " Read Current Parameter....";
    static constexpr std::string_view kApplyCaption = "Apply";
    static constexpr std::string_view kOkCaption = "OK";
    static constexpr std::string_view kCancelCaption = "Canecl";

    static constexpr Rgb kTextColour{0, 0, 0};
    static constexpr Rgb kErrorColour{255, 0, 0};

    // The four edits, in the order they are checked and written.
    enum Field { Stiffness = 0, PositionP = 1, SpeedP = 2, SpeedI = 3 };
    static constexpr int kFieldCount = 4;

    struct FieldInfo {
        int parameter; // K32..K35
        std::string_view label;
        std::string_view rangeText;
        int min;
        int max;
        std::string_view rangeMessage;
    };
    static constexpr std::array<FieldInfo, kFieldCount> kFields{{
        {32, "Servo Stiffness", "( 10 \uFF5E 150 )", 10, 150,
         "     Data Error !!!!           \r\n     Servo rigidity Data Range [ 10 ___ 150 ]"},
        {33, "Position P Gain", "( 1 \uFF5E 5000 )", 1, 5000,
         "     Data Error !!!!           \r\n     PointP Data Range [ 1 ___ 5000 ]"},
        {34, "Speed P Gain", "( 50 \uFF5E 5000 )", 50, 5000,
         "     Data Error !!!!           \r\n     SpeedP Data Range [ 50 ___ 5000 ]"},
        {35, "Speed I Gain", "( 0 \uFF5E 5000 )", 0, 5000,
         "     Data Error !!!!           \r\n     SpeedI Data Range [ 0 ___ 5000 ]"},
    }};

    // Each part carries a revision that grows when the logic changes it, so
    // the view copies only what changed. Operator edits do not count: the
    // widget already shows them.
    struct Edit {
        std::string text;
        Rgb colour = kTextColour;
        bool enabled = true; // the edit and its label
        std::uint32_t revision = 0;
    };
    struct Controls {
        std::array<Edit, kFieldCount> edits;
        bool ppiChecked = false;
        bool tuninglessChecked = false;
        std::uint32_t methodRevision = 0;
        std::string status{kStatusCaption}; // until the first blink
        std::uint32_t statusRevision = 0;
        bool shown = false;
        std::uint32_t shownRevision = 0;
    };

    // A key press as the window sees it: Backspace, or the character it types
    // (0 when it types none). Keypad digits type digits too.
    struct KeyPress {
        bool backspace = false;
        char32_t character = 0;
    };
    // Only Backspace and digits reach the window's controls; everything else,
    // Enter and Escape included, is dropped.
    static bool keyPasses(const KeyPress& key);

    explicit GainTuning(AppContext& ctx) : ctx_(ctx) {}

    // Called after each opening, once the window is marked shown: the
    // application creates the view on first use and brings it to the front.
    void setOpenHook(std::function<void()> hook) { openHook_ = std::move(hook); }
    // Asks the full parameter list to build its tree again (gains changed).
    void setListRebuild(std::function<void()> rebuild) { rebuildList_ = std::move(rebuild); }

    // What the Command page's and the Motion Data page's Gain buttons call.
    void openGainWindow();

    void tick();
    // False while a tick would change nothing, so the heartbeat may sleep.
    bool wantsTicks() const;

    void onPpiClicked();
    void onTuninglessClicked();
    void onEdited(Field field, std::string text);
    void onApply() { applyGains(); }
    void onOk() { closeByButton(20); }
    void onCancel() { closeByButton(10); }
    void onCloseBox();

    const Controls& controls() const { return controls_; }
    GainReadState readState() const { return readState_; }
    // K31 as read or last chosen.
    int tuningMethod() const { return tuningMethod_; }

private:
    void readStep(std::optional<std::string_view> line);
    void takeReply(std::string_view line);
    void selectMethod(int method, bool send);
    void enableForMethod(int method);
    void applyGains();
    void closeByButton(int waitMs);
    void rebuildListShown();
    void chooseMethod(int method);
    bool reading() const;

    void setStatus(std::string_view text);
    void setEditText(int field, std::string text);
    void setEditColour(int field, Rgb colour);
    void setEditEnabled(int field, bool enabled);
    void setShown(bool shown);

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    std::function<void()> openHook_;
    std::function<void()> rebuildList_;
    GainReadState readState_ = GainReadState::Requested;
    Controls controls_;

    int tuningMethod_ = 0;
    std::array<std::int32_t, kFieldCount> values_{};
    std::array<bool, kFieldCount + 1> received_{}; // K31..K35
    int blinkCount_ = 0;
    int blinkPhase_ = 0;
};

} // namespace servotrim
