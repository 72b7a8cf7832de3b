// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/motion/MotionModel.h"

#include <functional>
#include <string>
#include <string_view>

namespace servotrim {

// The transfer of the shown page: its points read from the motor a row at a
// time, and written back and saved in the motor.
class PointTransfer : public MotionLayout {
public:
    static constexpr std::string_view kPointDataError = "Point Data Error!!!";
    static constexpr std::string_view kReadUnusableLine = "Point Read  ERROR2 : ";  // and the line
    static constexpr std::string_view kReadWrongPoint = "Point Read Run ERROR1 = "; // and the point number
    static constexpr Bilingual kPortLostNotSaved{
        "COM Port lost: the points were not saved in the motor (the edits stay on the page)",
        "COMポートが使えません: ポイントはモーターに保存されていません (編集内容はそのまま残ります)"};
    // "%d" the point asked for, then the point that answered instead.
    static constexpr Bilingual kNoAnswerFormat{"Point %d: no answer from the motor",
                                               "ポイント%d: モーターから応答がありません"};
    static constexpr Bilingual kOtherPointFormat{"Point %d: the motor answered for point %d",
                                                 "ポイント%d: モーターはポイント%dの応答を返しました"};
    // Asks for one row before a page read gives up on it.
    static constexpr int kReadAsksPerRow = 40;
    static constexpr int kWriteWaitMs = 60;
    static constexpr int kHighestPointReply = 32;

    // What the transfer tells the other parts.
    struct Links {
        std::function<void(const RowNumbers& values)> pageRead; // every row of a page read is in
        std::function<void()> readAbandoned;                    // a page read gave up, after its message
        std::function<void()> publish;
    };

    PointTransfer(MotionModel& model, Links links);

    void onSaveToMotor();

    // Starts reading a page; the tick asks for its rows.
    void readPage(int page);
    void readStep();
    // A reply line taken while a page is read.
    void takePointReply(std::string_view line);
    // 0 no read running, else the page being read plus 1.
    int readingPage() const { return readPage_; }
    bool reading() const { return readPage_ != 0; }
    // A row of the running read whose answer is not yet complete.
    bool rowPending(int r) const { return r < rowsToRead() && !rowRead(r); }

    // Writes point 0 and the shown points of the page, then saves them in the
    // motor; false (after its message) when a row does not parse.
    bool writePage();

private:
    int rowsToRead() const;
    bool rowRead(int r) const;
    void endRead();
    // Ends a page read that cannot complete: its message, and an all-pages
    // run waiting for it stops.
    void failRead(const std::string& message);
    int readAskIntervalTicks() const;
    // False (after saying so) when no port is open to write to.
    bool portReady();

    MotionModel& model_;
    Links links_;

    int readPage_ = 0;
    RowNumbers readValue_{};
    std::array<std::array<int, kFieldCount>, kRows> readHave_{};
    // Asking for the first row not yet in: which row, how often, ticks since
    // the last ask, and the point of an answer that came for another point.
    int askRow_ = -1;
    int asks_ = 0;
    int ticksSinceAsk_ = 0;
    int foreignPoint_ = -1;
};

} // namespace servotrim
