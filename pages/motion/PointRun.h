#pragma once

#include "app/AppContext.h"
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

// The " Motion Data " page: point 0 and one page of up to eight points, their
// transfer to and from the motor and to and from point files. Everything runs
// from tick() every 25 ms and from the operator's events. One object, its
// parts in source files by role: PointTable.cpp (rows, marks, paging),
// PointTransfer.cpp (page read and write), PointFiles.cpp (point files).
class PointRun {
public:
    static constexpr int kPage = 2;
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
    static constexpr std::string_view kDataChangeWindow = "SaveInfo";
    static constexpr std::string_view kPointDataError = "Point Data Error!!!";
    static constexpr std::string_view kReadError2 = "Point Read  ERROR2 : ";    // and the line
    static constexpr std::string_view kReadError1 = "Point Read Run ERROR1 = "; // and the point number
    static constexpr std::string_view kPulseType = " Pulse Type , not Run point";
    static constexpr std::string_view kRunStop = "Run Stop";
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
    static constexpr std::string_view kSaveFilter = "Text File (*.txt)";
    static constexpr std::string_view kSaveExt = ".txt";
    static constexpr std::string_view kOpenFilter = "(*.txt)";
    static constexpr std::string_view kOpenExt = "txt";

    static constexpr int kWriteWaitMs = 60;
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
    };

    explicit PointRun(AppContext& ctx);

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
    void onRepeatEdited(std::string text) { controls_.repeatText = std::move(text); }
    void onTestSpeedEdited(std::string text) { controls_.testSpeedText = std::move(text); }
    void onInchingStepEdited(std::string text) { controls_.inchingStepText = std::move(text); }
    void tick();

    // The stop action: also what the main window calls when the tab is left
    // while a point runs.
    void stopRun();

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
    // The point shown in a row of the current page.
    int pointOfRow(int r) const { return r == 0 ? 0 : 8 * currentPage_ + r; }

private:
    // Tick parts.
    void loadLabels();
    void enterPage();
    void takeLines();
    void takeLine(std::string_view line);
    void takePointReply(std::string_view line);
    void readStep();
    void dumpStep();
    void takeDumpLine(std::string_view line);
    void finishDump();
    void endDump();

    // Table helpers.
    bool runActive() const;
    bool refuseWhileRunning();
    void clearMarks();
    void setMark(int r, Field field) { marks_[static_cast<std::size_t>(r)][static_cast<std::size_t>(field)] = 1; }
    bool row8Hidden() const { return !controls_.rows[8].visible; }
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

    // The point dump for a point file.
    int dumpActive_ = 0;
    int dumpTicks_ = 0;
    int dumpLineCount_ = 0;
    std::string dumpText_;
    std::string pointFilePath_;
    bool dumpBusyShown_ = false;

    // Run state: runs start from the run buttons; here they are only refused against.
    int allRunActive_ = 0;
    int pointZeroRun_ = 0;
    int sequenceActive_ = 0;
    int allRunRow_ = 0;
    int repeatDone_ = 1;

    // Queries the page asks again on every entry (test speed, speed units).
    int k6Request_ = 0;
    int k1Request_ = 0;
    int k2Request_ = 0;
};

} // namespace servotrim
