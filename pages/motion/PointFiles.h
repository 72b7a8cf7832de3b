// SPDX-License-Identifier: Apache-2.0
#pragma once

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

private:
    // True (after saying so) while a run or a dump is going.
    bool refuseWhileRunning();
    void startDump(const std::string& path);
    void loadPointFile(const std::string& path);
    void finishDump();
    void endDump();
    int expectedDumpLines() const;

    MotionModel& model_;
    Links links_;

    int dumpActive_ = 0;
    int dumpTicks_ = 0;
    int dumpLineCount_ = 0;
    std::string dumpText_;
    std::string pointFilePath_;
    bool dumpBusyShown_ = false;
};

} // namespace servotrim
