// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/LostPortText.h"
#include "app/Rgb.h"
#include "link/Tql.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// One row of the point table: the mode index and the six value texts, kept
// exactly as typed or as last filled in by the page.
struct PointRow {
    int mode = 0;
    std::array<std::string, 6> values;
};

// The shape of the point table and the controls the view reads, common to
// every part of the motion page.
struct MotionLayout {
    static constexpr Tab kPage = Tab::Motion;
    static constexpr int kRows = 9;
    static constexpr int kPages = 4;
    static constexpr int kValueCount = 6;
    static constexpr int kFieldCount = 7;
    // A row's seven fields in mark order; the wire letters are "VPSADMQ".
    enum Field { Mode, Position, Speed, Accel, Decel, MaxTorque, PushTorque };
    static constexpr std::string_view kWireLetters = "VPSADMQ";

    static constexpr int kNoPoint = 4; // mode "......."
    static constexpr std::array<std::string_view, 5> kModeTexts{"PTP", "INC", "PTP+PUSH", "INC+PUSH", "......."};
    static constexpr int kRowZeroModes = 4; // row 0 never offers "......."
    static constexpr std::array<std::string_view, kFieldCount> kColumnHeaders{
        "Mode", "Position [Pulse]", "Speed [pps]", "Accel [kpps^2]", "Decel [%]", "Max. Tq [%]", "Push Tq [%]"};
    // The seven fields of each row as a page read got them.
    using RowNumbers = std::array<std::array<std::int32_t, kFieldCount>, kRows>;

    static constexpr Rgb kTextColour{0, 0, 0};
    static constexpr Rgb kMarkedColour{128, 0, 190};
    static constexpr Rgb kCurrentPageColour = kBlue;
    static constexpr Rgb kMessageColour{200, 0, 0};
    static constexpr Rgb kLampGrey{170, 170, 170};
    static constexpr Rgb kLampGreen{0, 200, 0};
    static constexpr Rgb kLampYellow{255, 210, 0};
    static constexpr Rgb kLampRed{255, 0, 0};

    // Texts more than one part shows.
    static constexpr std::string_view kRunActive = " No Stop Run Command Error!!!";
    static constexpr std::string_view kRunStop = "Run Stop";
    static constexpr std::string_view kRunDataError = "Data Error 1 !!!!";
    // Texts of ours, English and Japanese.
    using Bilingual = std::array<std::string_view, 2>;
    static constexpr Bilingual kPortLostNothingSent = kLostPortNothingSent;

    // The ranges of the test speed and jog speed sliders.
    static constexpr int kTestSpeedMin = 1;
    static constexpr int kTestSpeedMax = 100;
    static constexpr int kTestSpeedPage = 10;
    static constexpr int kJogSliderMaxRaw = 20000; // before the motor's units are known
    static constexpr int kJogSliderPageRaw = 2000;
    static constexpr int kJogSliderMaxRpm = 1000;
    static constexpr int kJogSliderPageRpm = 100;
    static constexpr int kJogSliderStart = 2000;

    // Caption order of the label file.
    enum Caption {
        RepeatLabel,
        TestSpeedLabel,
        ServoLabel,
        StatusLabel,
        PositionLabel,
        SpeedLabel,
        TorqueLabel,
        AlarmLabel,
        kCaptionCount
    };

    enum class FileImage { Normal, Busy };
    enum class HomeImage { Normal, Homing };
    enum JogMode { Jog, Inching };

    // One row as the view shows it.
    struct RowControls {
        std::string runCaption;
        bool visible = true;   // row 8 is hidden on some pages
        bool runShown = true;  // the run button (it blinks during an all-run)
        bool editable = true;  // locked while its point runs
        bool pending = false;  // still being read from the motor
        int modeSelection = 0; // shown entry of the mode list, -1 none
        std::array<std::string, kValueCount> values;
        std::array<Rgb, kValueCount> colours{kTextColour, kTextColour, kTextColour,
                                             kTextColour, kTextColour, kTextColour};

        bool operator==(const RowControls&) const = default;
    };
    struct PageButton {
        std::string caption;
        Rgb colour = kTextColour;
        bool enabled = true;

        bool operator==(const PageButton&) const = default;
    };
    // The view keeps what it showed and copies only what differs. Texts the
    // operator typed are already in their widgets: the view notes them as
    // shown before it forwards them.
    struct Controls {
        std::array<RowControls, kRows> rows;
        std::array<PageButton, kPages> pageButtons;
        std::string message; // the message line
        FileImage saveFileImage = FileImage::Normal;
        std::string repeatText = "1";
        std::string testSpeedText = "100";
        std::string inchingStepText = "100";
        std::vector<std::string> captions; // kCaptionCount texts
        std::uint64_t captionsRevision = 0;

        // The live monitor.
        std::string statusWord; // "0x%04X"
        std::string statusText;
        Rgb statusColour = kTextColour;
        std::string positionText;
        std::string speedText;
        std::string torqueText;
        bool servoShownOn = true;  // green ON, else grey OFF
        bool alarmShownOn = false; // red ON, else grey OFF
        Rgb busyLamp = kLampGrey;
        Rgb warningLamp = kLampGrey;
        HomeImage homeImage = HomeImage::Normal;

        // Manual operation.
        int testSpeedSlider = kTestSpeedMax;
        int jogSliderMax = kJogSliderMaxRaw;
        int jogSliderPage = kJogSliderPageRaw;
        int jogSlider = kJogSliderStart;
        int jogMode = Jog;
        std::vector<std::string> capturePoints; // "Point:%2d" entries
        int captureIndex = 0;
    };

    // A value text as a number: blanks, an optional sign, at least one digit;
    // anything after the digits is ignored. nullopt also beyond 32 bits.
    static std::optional<std::int32_t> parseValue(std::string_view text);
};

// What the parts of the motion page share: the context, the rows with their
// change marks, the page shown and the controls the view reads. The page owns
// it and hands it to each part by reference.
struct MotionModel : MotionLayout {
    explicit MotionModel(AppContext& context) : ctx(context) {}

    AppContext& ctx;
    Controls controls;
    std::array<PointRow, kRows> rows{};
    std::array<std::array<int, kFieldCount>, kRows> marks{};
    int currentPage = 0;

    // Points the motor's type offers on the page: 32 on a Direct motor, else 8
    // (points 0..7); a row beyond them is hidden and never written or run.
    int pointCount() const { return ctx.connection.motorType == MotorType::Direct ? 32 : 8; }
    int pageCount() const { return pointCount() / 8; }
    bool rowShown(int r) const { return r == 0 || 8 * currentPage + r < pointCount(); }
    // The point shown in a row of the current page.
    int pointOfRow(int r) const { return r == 0 ? 0 : 8 * currentPage + r; }
    bool rowEnabled(int r) const { return rows[static_cast<std::size_t>(r)].mode != kNoPoint; }

    // The row's mode and six numbers, or nullopt when a value text is empty or
    // not a number.
    std::optional<tql::PointValues> parseRow(int row) const;

    bool marked(int r, Field field) const
    {
        return marks[static_cast<std::size_t>(r)][static_cast<std::size_t>(field)] != 0;
    }
    void setMark(int r, Field field) { marks[static_cast<std::size_t>(r)][static_cast<std::size_t>(field)] = 1; }
    void clearMarks() { marks = {}; }

    std::string_view say(const Bilingual& text) const { return text[ctx.settings.language == 0 ? 0 : 1]; }
};

} // namespace servotrim
