#pragma once

#include "app/AppContext.h"
#include "app/LostPortText.h"
#include "app/Rgb.h"
#include "link/Tql.h"

#include <array>
#include <cstdint>
#include <functional>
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

// The " Motion Data " page: point 0 and one page of up to eight points, their
// transfer to and from the motor and to and from point files. Everything runs
// from tick() every 25 ms and from the operator's events. One object, its
// parts in source files by role: PointTable.cpp (rows, marks, paging),
// PointTransfer.cpp (page read and write), PointFiles.cpp (point files),
// RunControl.cpp (runs, home, the status monitor), ManualOperation.cpp (jog,
// inching, speeds, servo, capture).
class MotionPage {
public:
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
    static constexpr std::array<std::string_view, kPages> kPageCaptions{"  1 -- 8", "  9 -- 16", "  17 -- 24",
                                                                        "  25 -- 31"};
    static constexpr std::string_view kFirstPageDirect = "1 -- 8";
    static constexpr std::string_view kFirstPageOther = "1 -- 7";
    static constexpr std::string_view kRowZeroRunCaption = " 0";

    static constexpr Rgb kTextColour{0, 0, 0};
    static constexpr Rgb kMarkedColour{128, 0, 190};
    static constexpr Rgb kCurrentPageColour = kBlue;
    static constexpr Rgb kMessageColour{200, 0, 0};

    // Messages (boxes) and texts of the message line.
    static constexpr std::string_view kRunActive = " No Stop Run Command Error!!!";
    static constexpr std::string_view kDataChangeQuestion =
        "There is Point data change \r\nSelect next button function";
    static constexpr std::string_view kDataChangeWindow = "DataChange";
    static constexpr std::string_view kPointDataError = "Point Data Error!!!";
    static constexpr std::string_view kReadUnusableLine = "Point Read  ERROR2 : ";  // and the line
    static constexpr std::string_view kReadWrongPoint = "Point Read Run ERROR1 = "; // and the point number
    static constexpr std::string_view kPulseType = " Pulse Type , not Run point";
    static constexpr std::string_view kRunStop = "Run Stop";
    static constexpr std::string_view kNoPointEnable = "No Point Enable ";
    static constexpr std::string_view kRunDataError = "Data Error 1 !!!!";
    static constexpr std::string_view kNoStop = "No STOP Error";
    static constexpr std::string_view kHomeRun = "Home Run";
    static constexpr std::string_view kRunPointFormat = "Run Point No [ %d ]";
    static constexpr std::string_view kAllRunPointFormat = "All Run Point No [ %d ]";
    static constexpr std::string_view kNoCapturePosition = "No position to capture";
    static constexpr std::string_view kCapturePointFormat = "Point:%2d";
    static constexpr std::array<std::string_view, 7> kDumpProgress{"Save File Read ..",
                                                                   "Save File Read ....",
                                                                   "Save File Read ......",
                                                                   "Save File Read ........",
                                                                   "Save File Read ..........",
                                                                   "Save File Read ............",
                                                                   "Save File Read .............."};
    static constexpr std::string_view kDumpTimeOut = "Read Point Data Time Out Error";
    static constexpr std::string_view kDumpOpenError = "SaveFile.txt Open Error ";
    static constexpr std::string_view kDumpWriteError = "File Write Error-001";
    static constexpr std::string_view kFileTooBig = "File too Big !!! Errpr ...";
    static constexpr std::string_view kPointFileOpenError = "Point file cannot be read: ";
    // Texts of ours, English and Japanese.
    using Bilingual = std::array<std::string_view, 2>;
    static constexpr Bilingual kReadingWait{"Reading the motor's points, please wait",
                                            "モーターのポイントを読み込み中です。お待ちください"};
    static constexpr Bilingual kPortLostNothingSent = kLostPortNothingSent;
    static constexpr Bilingual kPortLostNotSaved{
        "COM Port lost: the points were not saved in the motor (the edits stay on the page)",
        "COMポートが使えません: ポイントはモーターに保存されていません (編集内容はそのまま残ります)"};
    static constexpr Bilingual kPortLostNoFile{"COM Port lost: the point file was not written",
                                               "COMポートが使えません: ポイントファイルは書き込まれていません"};
    static constexpr Bilingual kPortLostWhileJogging{
        "COM Port lost during a jog: the motor may still be moving",
        "ジョグ中にCOMポートが使えなくなりました: モーターがまだ動いている可能性があります"};
    // "%d" the point asked for, then the point that answered instead.
    static constexpr Bilingual kNoAnswerFormat{"Point %d: no answer from the motor",
                                               "ポイント%d: モーターから応答がありません"};
    static constexpr Bilingual kOtherPointFormat{"Point %d: the motor answered for point %d",
                                                 "ポイント%d: モーターはポイント%dの応答を返しました"};
    // Asks for one row before a page read gives up on it.
    static constexpr int kReadAsksPerRow = 40;
    static constexpr std::string_view kSaveFilter = "Text File (*.txt)";
    static constexpr std::string_view kSaveExt = ".txt";
    static constexpr std::string_view kOpenFilter = "(*.txt)";
    static constexpr std::string_view kOpenExt = "txt";

    // Status word bits.
    static constexpr int kStandstillBit = 0x008;
    static constexpr int kServoNotReadyMask = 0x2D7;
    static constexpr int kWarningMask = 0x900;
    struct StatusEntry {
        int mask;
        std::string_view text;
        int statusClass;
        Rgb colour;
    };
    static constexpr Rgb kErrorColour{255, 2, 2};
    static constexpr Rgb kFreeColour{0, 200, 200};
    // First match wins; none gives kRunningStatus.
    static constexpr std::array<StatusEntry, 10> kStatusTable{{
        {0x001, "overflow error", 4, kErrorColour},
        {0x002, "Overvoltage error", 4, kErrorColour},
        {0x004, "Overload error", 4, kErrorColour},
        {0x040, "Overcurrent error", 3, kErrorColour},
        {0x080, "Temperature error", 3, kErrorColour},
        {0x200, "Low voltage error", 3, kErrorColour},
        {0x400, "Safty Torque off", 3, kErrorColour},
        {0x020, "Pressing operation", 2, kFreeColour},
        {0x010, "Motor Free", 2, kFreeColour},
        {0x008, "Stop", 0, kTextColour},
    }};
    static constexpr StatusEntry kRunningStatus{0, "Runing", 1, kBlue};
    static constexpr Rgb kLampGrey{170, 170, 170};
    static constexpr Rgb kLampGreen{0, 200, 0};
    static constexpr Rgb kLampYellow{255, 210, 0};
    static constexpr Rgb kLampRed{255, 0, 0};

    // Manual operation: speed units and limits.
    static constexpr std::array<int, 10> kPulsesPerRevolution{300,  600,  1000, 1200,  2000,
                                                              3000, 5000, 6000, 10000, 12000};
    static constexpr std::array<int, 8> kSpeedMultiplier{100, 10, 1, 1, 1, 1, 1, 1};
    static constexpr int kJogRpmLimit = 1000;
    static constexpr std::int32_t kJogTarget = 1000000000;
    static constexpr int kTestSpeedMin = 1;
    static constexpr int kTestSpeedMax = 100;
    static constexpr int kTestSpeedPage = 10;
    static constexpr int kJogSliderMaxRaw = 20000; // before the motor's units are known
    static constexpr int kJogSliderPageRaw = 2000;
    static constexpr int kJogSliderMaxRpm = 1000;
    static constexpr int kJogSliderPageRpm = 100;
    static constexpr int kJogSliderStart = 2000;

    static constexpr int kWriteWaitMs = 60;
    static constexpr int kStartWaitMs = 25;
    static constexpr int kLoadWaitMs = 1500;
    static constexpr int kDumpTimeOutTicks = 250;
    static constexpr std::size_t kMaxPointFileBytes = 4096;
    static constexpr int kHighestPointReply = 32;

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

    // The gain and graph windows belong to their own pages; the page only asks to show them.
    using WindowOpener = std::function<void()>;

    explicit MotionPage(AppContext& ctx);

    // OpenGainWindow: unlocks, hands the ring to the gain window and shows it.
    void setGainWindowOpener(WindowOpener opener) { openGainWindow_ = std::move(opener); }
    // OpenGraphWindow: shows the graph window and starts the sample stream.
    void setGraphWindowOpener(WindowOpener opener) { openGraphWindow_ = std::move(opener); }

    // Operator events.
    void onModeChanged(int row, int index);
    // field is Position..PushTorque; text is UTF-8 as typed.
    void onValueEdited(int row, Field field, std::string text);
    void onPageButton(int page);
    void onSaveToMotor();
    void onSaveToFile();
    void onOpenFromFile();
    // The repeat, test speed and inching step boxes: kept as typed; the run
    // control and manual operation take their numbers from here.
    void onRepeatEdited(std::string text);
    void onTestSpeedEdited(std::string text);
    void onInchingStepEdited(std::string text) { controls_.inchingStepText = std::move(text); }
    void tick();

    // Runs. row 0 is the " 0" button.
    void onRunButton(int row);
    void onPlay();
    void onPlayAllPages();
    void onHome();
    void onZero();
    // The stop action: STOP, the end of a run, and what the main window and
    // the graph window's STOP call.
    void stopRun();

    // Manual operation.
    void onTestSpeedSlider(int position);
    void onJogSpeedSlider(int position);
    void onJogMode(int mode);
    // "+" and "-" held down or released; the tick looks at them.
    void onJogButton(bool plus, bool held);
    void onServoSwitch();
    void onCapturePointChosen(int index);
    void onCapturePosition();
    void onGain();
    void onGraph();
    // The operator's hand is off the jog and inching buttons (tab change, a
    // dialog, focus left the window, exit): a running jog stops at once, and
    // a button still seen held starts nothing until it has been let go.
    void letGoOfJog();

    // The speed units: rpm of a table speed and the table speed of an rpm.
    int rpmOfSpeed(std::int64_t speed) const;
    int speedOfRpm(std::int64_t rpm) const;

    // Operations on the table.
    // The row's mode and six numbers, or nullopt when a value text is empty or
    // not a number.
    std::optional<tql::PointValues> parseRow(int row) const;
    // A value text as a number: blanks, an optional sign, at least one digit;
    // anything after the digits is ignored. nullopt also beyond 32 bits.
    static std::optional<std::int32_t> parseValue(std::string_view text);
    // Number of change marks set.
    int hasChanges() const;
    void blankCells();
    // Fills all nine rows from a finished page read; marks are not touched.
    void applyReadValues(const std::array<std::array<std::int32_t, kFieldCount>, kRows>& values);
    void selectPage(int page);
    void layoutPage();
    // Points the motor's type offers on the page: 32 on a Direct motor, else 8
    // (points 0..7); a row beyond them is hidden and never written or run.
    int pointCount() const { return ctx_.connection.motorType == MotorType::Direct ? 32 : 8; }
    int pageCount() const { return pointCount() / 8; }
    bool rowShown(int r) const { return r == 0 || 8 * currentPage_ + r < pointCount(); }
    // Writes point 0 and the shown points of the page, then saves them in the
    // motor; false (after its message) when a row does not parse.
    bool writePage();
    void readPage(int page);

    const Controls& controls() const { return controls_; }
    const PointRow& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    bool marked(int r, Field field) const
    {
        return marks_[static_cast<std::size_t>(r)][static_cast<std::size_t>(field)] != 0;
    }
    int currentPage() const { return currentPage_; }
    // 0 no read running, else the page being read plus 1.
    int readingPage() const { return readPage_; }
    bool dumpActive() const { return dumpActive_ != 0; }
    bool jogRunning() const { return jogLatch_ != 0; }
    // The "Data Change" question of a page switch is up.
    bool questionOpen() const { return questionOpen_; }
    // The point shown in a row of the current page.
    int pointOfRow(int r) const { return r == 0 ? 0 : 8 * currentPage_ + r; }

    // Run state, for the tests and the windows that ask.
    bool allRunActive() const { return allRunActive_ != 0; }
    bool pointZeroRunning() const { return pointZeroRun_ != 0; }
    bool sequenceActive() const { return sequenceActive_ != 0; }
    int sequencePage() const { return sequencePage_; }
    bool runWatched() const { return runWatch_ != 0; }
    int repeatDone() const { return repeatDone_; }
    int repeatCount() const { return repeatCount_; }
    int statusClass() const { return statusClass_; }
    bool servoOn() const { return servoOn_ != 0; }
    int testSpeedWanted() const { return testSpeedWanted_; }
    int resolutionIndex() const { return resolutionIndex_; }
    int speedMultiplierIndex() const { return speedMultiplierIndex_; }

private:
    // Tick parts.
    void loadLabels();
    void enterPage();
    void takeLines();
    void takeLine(std::string_view line);
    void takePointReply(std::string_view line);
    void readStep();
    // Ends a page read that cannot complete: its message, and an all-pages
    // run waiting for it stops.
    void failRead(const std::string& message);
    int readAskIntervalTicks() const;
    void showPage(int page);
    std::string_view say(const Bilingual& text) const { return text[ctx_.settings.language == 0 ? 0 : 1]; }
    // False (after saying so) when no port is open to write to.
    bool portReady();
    void startDump(const std::string& path);
    void loadPointFile(const std::string& path);
    void dumpStep();
    void takeDumpLine(std::string_view line);
    void finishDump();
    void endDump();

    // Run control.
    void takeMonitorLine(std::string_view line);
    void takeStatus(std::int32_t status);
    void watchRun(std::string_view line);
    void runRowPoint(int kind);
    void allRunNext();
    // Sends STOP and forgets every run and the home search, the rows unlocked.
    void haltRuns();
    bool rowEnabled(int r) const { return rows_[static_cast<std::size_t>(r)].mode != kNoPoint; }
    int firstEnabledRow(int from) const;
    int lastEnabledRow() const;
    void homeStep();
    void endHome();
    void blinkStep();
    void statusPoll();
    void sequenceStep();
    void showRunPoint(std::string_view format, int point);

    // Manual operation.
    void takeParamReply(std::string_view line);
    void queries();
    void setTestSpeedText(std::string text);
    void followJogSpeed();
    void jogPoll();
    void jog(bool plus);
    void inch(bool plus);
    std::int32_t limitJogSpeed(std::int32_t speed);
    void fillCapturePoints();

    // Table helpers.
    bool runActive() const;
    bool refuseWhileRunning();
    void clearMarks();
    void setMark(int r, Field field) { marks_[static_cast<std::size_t>(r)][static_cast<std::size_t>(field)] = 1; }
    int rowsToRead() const;
    bool rowRead(int r) const;
    void endRead();
    int expectedDumpLines() const;
    void showAll(bool unlock);
    void publish();

    AppContext& ctx_;
    Controls controls_;

    bool labelsLoaded_ = false;
    std::array<PointRow, kRows> rows_{};
    int currentPage_ = 0;
    std::array<std::array<int, kFieldCount>, kRows> marks_{};

    // The page read.
    int readPage_ = 0;
    std::array<std::array<std::int32_t, kFieldCount>, kRows> readValue_{};
    std::array<std::array<int, kFieldCount>, kRows> readHave_{};
    int readRowsComplete_ = 0;
    // Asking for the first row not yet in: which row, how often, ticks since
    // the last ask, and the point of an answer that came for another point.
    int askRow_ = -1;
    int asks_ = 0;
    int ticksSinceAsk_ = 0;
    int foreignPoint_ = -1;
    bool questionOpen_ = false;

    // The point dump for a point file.
    int dumpActive_ = 0;
    int dumpTicks_ = 0;
    int dumpLineCount_ = 0;
    std::string dumpText_;
    std::string pointFilePath_;
    bool dumpBusyShown_ = false;

    WindowOpener openGainWindow_;
    WindowOpener openGraphWindow_;

    // Run state.
    int allRunActive_ = 0;
    int pointZeroRun_ = 0;
    int runWatch_ = 0;
    int watchPolls_ = 0;
    int watchStatus_ = 0;
    int sequenceActive_ = 0;
    int sequencePage_ = 0;
    int sequenceTicks_ = 0;
    int allRunRow_ = 0;
    int repeatDone_ = 1;
    int repeatCount_ = 1;
    int homeStatus_ = 0;
    int statusClass_ = 0;
    int blinkTicks_ = 0;
    bool blinkHidden_ = false;
    // Status word last shown on the alarm switch and status text, the BUSY
    // lamp and the WARNING lamp.
    int shownAlarmStatus_ = -1; // -1: nothing shown yet, so the first word always shows
    int shownBusyStatus_ = -1;
    int shownWarningStatus_ = -1;

    // Manual operation.
    int resolutionIndex_ = 1;
    int speedMultiplierIndex_ = 1;
    // 1 asked, 3 answered, 4 applied to the slider.
    int resolutionRequest_ = 0;
    int speedMultiplierRequest_ = 0;
    int testSpeedRequest_ = 0;
    // The answers, taken only when both lie inside the tables.
    int resolutionAnswer_ = 1;
    int speedMultiplierAnswer_ = 1;
    int testSpeedWanted_ = kTestSpeedMax;
    int testSpeedSent_ = kTestSpeedMax;
    int testSpeedTicks_ = 0;
    int testSpeedAskTicks_ = 0;
    int unitsAskTicks_ = 0;
    int servoOn_ = 1;
    int jogLatch_ = 0;
    int inchLatch_ = 0;
    bool plusHeld_ = false;
    bool minusHeld_ = false;
    bool waitForRelease_ = false;
};

} // namespace servotrim
