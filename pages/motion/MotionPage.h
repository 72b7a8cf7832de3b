// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/PageLifecycle.h"
#include "pages/motion/ManualOperation.h"
#include "pages/motion/MotionModel.h"
#include "pages/motion/PointFiles.h"
#include "pages/motion/PointTable.h"
#include "pages/motion/PointTransfer.h"
#include "pages/motion/RunControl.h"

#include <optional>
#include <string>
#include <string_view>

namespace servotrim {

// The " Motion Data " page: point 0 and one page of up to eight points, their
// transfer to and from the motor and to and from point files. Everything runs
// from tick() every 25 ms and from the operator's events. The page owns the
// shared model and its parts, routes the received lines to them and keeps the
// operator's entry points the view calls. What it started (a jog, a run,
// PLAY, PLAY over all pages) it stops itself when the operator's hand leaves.
class MotionPage : public MotionLayout, public PageLifecycle {
public:
    static constexpr std::string_view kPulseType = " Pulse Type , not Run point";

    using WindowOpener = ManualOperation::WindowOpener;

    explicit MotionPage(AppContext& ctx);
    MotionPage(const MotionPage&) = delete;
    MotionPage& operator=(const MotionPage&) = delete;

    void setGainWindowOpener(WindowOpener opener) { manual_.setGainWindowOpener(std::move(opener)); }
    void setGraphWindowOpener(WindowOpener opener) { manual_.setGraphWindowOpener(std::move(opener)); }

    void tick();
    // False while a tick would change nothing, so the heartbeat may sleep.
    bool wantsTicks() const;

    // Operator events, each handed to the part it belongs to.
    void onModeChanged(int row, int index) { table_.onModeChanged(row, index); }
    void onValueEdited(int row, Field field, std::string text) { table_.onValueEdited(row, field, std::move(text)); }
    void onPageButton(int page) { table_.onPageButton(page); }
    void onSaveToMotor() { transfer_.onSaveToMotor(); }
    void onSaveToFile() { files_.onSaveToFile(); }
    void onOpenFromFile() { files_.onOpenFromFile(); }
    void onRepeatEdited(std::string text) { runs_.onRepeatEdited(std::move(text)); }
    void onTestSpeedEdited(std::string text) { manual_.onTestSpeedEdited(std::move(text)); }
    void onInchingStepEdited(std::string text) { manual_.onInchingStepEdited(std::move(text)); }
    void onRunButton(int row) { runs_.onRunButton(row); }
    void onPlay() { runs_.onPlay(); }
    void onPlayAllPages() { runs_.onPlayAllPages(); }
    void onHome() { runs_.onHome(); }
    void onZero() { runs_.onZero(); }
    void stopRun() { runs_.stopRun(); }
    void onTestSpeedSlider(int position) { manual_.onTestSpeedSlider(position); }
    void onJogSpeedSlider(int position) { manual_.onJogSpeedSlider(position); }
    void onJogMode(int mode) { manual_.onJogMode(mode); }
    void onJogButton(bool plus, bool held) { manual_.onJogButton(plus, held); }
    void onServoSwitch() { manual_.onServoSwitch(); }
    void onCapturePointChosen(int index) { manual_.onCapturePointChosen(index); }
    void onCapturePosition() { manual_.onCapturePosition(); }
    void onGain() { manual_.onGain(); }
    void onGraph() { manual_.onGraph(); }
    void letGoOfJog() { manual_.letGoOfJog(); }

    // What the main window tells the page. A jog stops whenever the hand
    // leaves; a run when another tab is chosen (ahead of the Command tab's
    // lock line, after the others'); PLAY and PLAY over all pages end also
    // for a box the run did not ask for itself, and at the exit.
    void beforeTabSwitch(TabSwitch change) override;
    void afterTabSwitch(TabSwitch change) override;
    void onDialogShowing() override;
    void onFocusLost() override { manual_.letGoOfJog(); }
    void onPortLost() override;
    void onExitStarted() override;

    // The parts, for whoever reads better talking to one directly.
    PointTable& table() { return table_; }
    PointTransfer& transfer() { return transfer_; }
    PointFiles& files() { return files_; }
    RunControl& runs() { return runs_; }
    ManualOperation& manual() { return manual_; }

    // The state the view and the tests read.
    const Controls& controls() const { return model_.controls; }
    const PointRow& row(int r) const { return model_.rows[static_cast<std::size_t>(r)]; }
    bool marked(int r, Field field) const { return model_.marked(r, field); }
    int currentPage() const { return model_.currentPage; }
    int pointCount() const { return model_.pointCount(); }
    int pageCount() const { return model_.pageCount(); }
    bool rowShown(int r) const { return model_.rowShown(r); }
    int pointOfRow(int r) const { return model_.pointOfRow(r); }
    std::optional<tql::PointValues> parseRow(int row) const { return model_.parseRow(row); }
    int hasChanges() const { return table_.hasChanges(); }
    void blankCells() { table_.blankCells(); }
    bool questionOpen() const { return table_.questionOpen(); }
    int readingPage() const { return transfer_.readingPage(); }
    // The tab was entered and the page has not taken that entry yet.
    bool entryPending() const { return entryPending_; }
    bool dumpActive() const { return files_.dumpActive(); }
    bool jogRunning() const { return manual_.jogRunning(); }
    bool allRunActive() const { return runs_.allRunActive(); }
    bool pointZeroRunning() const { return runs_.pointZeroRunning(); }
    bool sequenceActive() const { return runs_.sequenceActive(); }
    int sequencePage() const { return runs_.sequencePage(); }
    bool runWatched() const { return runs_.runWatched(); }
    bool heldByBox() const { return runs_.heldByBox(); }
    int repeatDone() const { return runs_.repeatDone(); }
    int repeatCount() const { return runs_.repeatCount(); }
    int statusClass() const { return runs_.statusClass(); }
    bool servoOn() const { return manual_.servoOn(); }
    int testSpeedWanted() const { return manual_.testSpeedWanted(); }
    int resolutionIndex() const { return manual_.resolutionIndex(); }
    int speedMultiplierIndex() const { return manual_.speedMultiplierIndex(); }
    int rpmOfSpeed(std::int64_t speed) const { return manual_.rpmOfSpeed(speed); }
    int speedOfRpm(std::int64_t rpm) const { return manual_.speedOfRpm(rpm); }

private:
    void loadLabels();
    void enterPage();
    void takeLines();
    void takeLine(std::string_view line);
    // Copies the rows, their marks and the read's progress into the controls.
    void publish();

    MotionModel model_;
    bool entryPending_ = false; // the tab was entered: its first tick reads the page
    const LineRouter::Consumer lineConsumer_ = model_.ctx.lines.addConsumer();
    PointTransfer transfer_;
    PointTable table_;
    PointFiles files_;
    RunControl runs_;
    ManualOperation manual_;
    bool labelsLoaded_ = false;
};

} // namespace servotrim
