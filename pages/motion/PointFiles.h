// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/connection/ListingFile.h"
#include "pages/connection/ListingReader.h"
#include "pages/motion/MotionModel.h"

#include <functional>
#include <string>
#include <string_view>

namespace servotrim {

// Point files: the motor's point listing dumped into a file, and a file's
// lines sent to the motor and saved there.
class PointFiles : public MotionLayout {
public:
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
    static constexpr std::string_view kPointFileRefused = "Point file refused, nothing was sent: ";
    static constexpr Bilingual kReadingWait{"Reading the motor's points, please wait",
                                            "モーターのポイントを読み込み中です。お待ちください"};
    static constexpr Bilingual kPortLostNoFile{"COM Port lost: the point file was not written",
                                               "COMポートが使えません: ポイントファイルは書き込まれていません"};
    static constexpr std::string_view kSaveFilter = "Text File (*.txt)";
    static constexpr std::string_view kSaveExt = ".txt";
    static constexpr std::string_view kOpenFilter = "(*.txt)";
    static constexpr std::string_view kOpenExt = "txt";
    // Ours: a loaded file is read back before "$.1" saves it.
    static constexpr std::string_view kLoadDiffers =
        "The motor differs from the point file after three tries, so nothing was saved:";
    static constexpr std::string_view kLoadUnchecked =
        "The point file was sent, but the motor did not send its points back: nothing was saved.";
    // Lines the motor does not hold after a load are sent again this often.
    static constexpr int kResendRounds = 3;

    static constexpr int kLoadWaitMs = 1500;
    static constexpr int kDumpTimeOutTicks = 250;
    static constexpr std::size_t kMaxPointFileBytes = 4096;

    // What the point files ask of the other parts.
    struct Links {
        std::function<bool()> runBusy;        // a run or an all-pages run is going
        std::function<bool()> readInProgress; // a page read is asking the motor
        std::function<void()> reloadPage;     // the shown page is read again
        std::function<void()> publish;
    };

    PointFiles(MotionModel& model, Links links);

    void onSaveToFile();
    void onOpenFromFile();

    void dumpStep();
    // A reply line taken while the listing is dumped.
    void takeDumpLine(std::string_view line);
    bool dumpActive() const { return dumpActive_ != 0; }
    // Points of the last dump whose readings never agreed ("PN3", "ZL17").
    const std::vector<std::string>& unsettled() const { return unsettled_; }

    enum class LoadOutcome { None, Saved, Differs, Unchecked };
    LoadOutcome loadOutcome() const { return loadOutcome_; }
    const std::vector<listing::Difference>& loadDifferences() const { return loadDifferences_; }

private:
    // True (after saying so) while a run or a dump is going.
    bool refuseWhileRunning();
    void startDump(const std::string& path);
    void loadPointFile(const std::string& path);
    void finishDump();
    void endDump();
    void askForListing();
    // After a load: the motor's points against the file's.
    void finishLoadCheck(const std::vector<listing::Line>& held);
    void endLoad(LoadOutcome outcome);

    MotionModel& model_;
    Links links_;

    int dumpActive_ = 0;
    int dumpTicks_ = 0;
    int lastReadingTick_ = 0;
    bool confirming_ = false;
    listing::ListingReader reader_;
    std::vector<std::string> unsettled_;
    std::string pointFilePath_;
    bool dumpBusyShown_ = false;
    // The dump checks a load rather than writing a file.
    bool checkingLoad_ = false;
    std::vector<std::string> loadLines_;
    int loadRound_ = 0;
    LoadOutcome loadOutcome_ = LoadOutcome::None;
    std::vector<listing::Difference> loadDifferences_;
};

} // namespace servotrim
