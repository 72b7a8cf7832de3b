// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pages/motion/MotionModel.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>

namespace servotrim {

// Run control: a row's point run, PLAY over the page or over all pages, the
// home search and the status monitor that watches them.
class RunControl : public MotionLayout {
public:
    static constexpr std::string_view kNoPointEnable = "No Point Enable ";
    static constexpr std::string_view kNoStop = "No STOP Error";
    static constexpr std::string_view kHomeRun = "Home Run";
    static constexpr std::string_view kRunPointFormat = "Run Point No [ %d ]";
    static constexpr std::string_view kAllRunPointFormat = "All Run Point No [ %d ]";

    static constexpr int kStartWaitMs = 25;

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

    // What run control asks of the other parts.
    struct Links {
        std::function<void(int page)> selectPage; // the all-pages run shows its next page
        std::function<bool()> readInProgress;     // a page read is asking the motor
        std::function<bool()> questionOpen;       // the data change question is up
        std::function<bool()> dumpActive;         // a point file dump takes the lines
        std::function<void(bool ready)> servoReported;
        std::function<void()> publish;
    };

    RunControl(MotionModel& model, Links links);

    // Runs. row 0 is the " 0" button.
    void onRunButton(int row);
    void onPlay();
    void onPlayAllPages();
    void onHome();
    void onZero();
    // The stop action: STOP, the end of a run, and what the main window and
    // the graph window's STOP call.
    void stopRun();
    // The repeat box: kept as typed; an all-run takes its count from here.
    void onRepeatEdited(std::string text);

    // The operator's hand leaves the page's buttons: the tab was left, or
    // the program exits. A run under way stops; PLAY over all pages ends
    // wherever it stands.
    void onTabLeft();
    void onExit() { endSequence(); }
    // A box, chooser or window is about to show. One the run asked for
    // itself holds the run instead; any other ends PLAY and PLAY over all
    // pages wherever they stand.
    void onDialogShown();
    // The operator kept the edits of the page PLAY over all pages was
    // about to leave: the pages stop here.
    void onPageSwitchRefused() { endSequence(); }
    // The port was lost: nothing started can be watched any more.
    void noticeLostPort();
    // A reply line while no read or dump takes the lines.
    void takeMonitorLine(std::string_view line);
    void watchRun(std::string_view line);
    // Tick steps.
    void statusPoll();
    void homeStep();
    void blinkStep();
    void sequenceStep();

    // A point run, an all-run or a point 0 run is going.
    bool runActive() const;
    bool allRunActive() const { return allRunActive_ != 0; }
    bool pointZeroRunning() const { return pointZeroRun_ != 0; }
    bool sequenceActive() const { return sequenceActive_ != 0; }
    int sequencePage() const { return sequencePage_; }
    bool runWatched() const { return runWatch_ != 0; }
    // A box the run asked for is up or waiting: the run holds its step.
    bool heldByBox() const { return ownBoxes_ > 0; }
    int repeatDone() const { return repeatDone_; }
    int repeatCount() const { return repeatCount_; }
    int statusClass() const { return statusClass_; }

private:
    void takeStatus(std::int32_t status);
    void runRowPoint(int kind);
    // A message box; while PLAY runs it is the run's own, and the run holds
    // its step until the operator has closed it.
    void tell(std::string_view text);
    // Ends PLAY and PLAY over all pages, with "].1" when a point may move.
    void endSequence();
    void allRunNext();
    // Sends STOP and forgets every run and the home search, the rows unlocked.
    void haltRuns();
    int firstEnabledRow(int from) const;
    int lastEnabledRow() const;
    void showRunPoint(std::string_view format, int point);
    void showAll(bool unlock);

    MotionModel& model_;
    Links links_;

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
    int ownBoxes_ = 0;
    // Points whose bad data was reported in this run: once is enough.
    std::set<int> reportedPoints_;
    int statusClass_ = 0;
    int blinkTicks_ = 0;
    bool blinkHidden_ = false;
    // Status word last shown on the alarm switch and status text, the BUSY
    // lamp and the WARNING lamp.
    int shownAlarmStatus_ = -1; // -1: nothing shown yet, so the first word always shows
    int shownBusyStatus_ = -1;
    int shownWarningStatus_ = -1;
};

} // namespace servotrim
