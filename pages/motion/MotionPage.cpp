// SPDX-License-Identifier: Apache-2.0
#include "pages/motion/MotionPage.h"

#include "app/CaptionFile.h"

namespace servotrim {

namespace {

// At the 25 ms tick this takes up to 600 lines a second, or 800 while samples stream in as well.
constexpr int kLinesPerTick = 15;
constexpr int kLinesPerTickSampling = 20;
constexpr int kMinLineLength = 3; // two characters and the CR

} // namespace

// The links capture this and call parts that are built later than the one receiving them, so no
// part may call a link from its own constructor. The publish() in the body comes when every part
// exists, which it needs because it asks transfer_ about each row.
MotionPage::MotionPage(AppContext& ctx)
    : model_(ctx), transfer_(model_, {
                                         .pageRead =
                                             [this](const RowNumbers& values) {
                                                 // The values go into the rows first, because the jog
                                                 // slider then follows the speed just put in row 0.
                                                 table_.applyReadValues(values);
                                                 manual_.followJogSpeed();
                                             },
                                         // An all-pages run waiting for the page would run blank rows.
                                         .readAbandoned =
                                             [this] {
                                                 if (runs_.sequenceActive())
                                                     runs_.stopRun();
                                             },
                                         .publish = [this] { publish(); },
                                     }),
      table_(model_, {
                         .runActive = [this] { return runs_.runActive(); },
                         .writePage = [this] { return transfer_.writePage(); },
                         .switchRefused = [this] { runs_.onPageSwitchRefused(); },
                         .readPage = [this](int page) { transfer_.readPage(page); },
                         .pageShown = [this] { manual_.fillCapturePoints(); },
                         .rowZeroSpeedTyped = [this] { manual_.followJogSpeed(); },
                         .publish = [this] { publish(); },
                     }),
      files_(model_, {
                         .runBusy = [this] { return runs_.runActive() || runs_.sequenceActive(); },
                         .readInProgress = [this] { return transfer_.reading(); },
                         .reloadPage = [this] { table_.selectPage(model_.currentPage); },
                         .publish = [this] { publish(); },
                     }),
      runs_(model_, {
                        .selectPage = [this](int page) { table_.selectPage(page); },
                        .readInProgress = [this] { return transfer_.reading(); },
                        .questionOpen = [this] { return table_.questionOpen(); },
                        .dumpActive = [this] { return files_.dumpActive(); },
                        .servoReported = [this](bool ready) { manual_.servoReported(ready); },
                        .publish = [this] { publish(); },
                    }),
      manual_(model_, {
                          .readInProgress = [this] { return transfer_.reading(); },
                          .publish = [this] { publish(); },
                      })
{
    model_.controls.captions = builtInCaptions(CaptionPage::MotionData);
    publish();
}

void MotionPage::loadLabels()
{
    auto& ctx = model_.ctx;
    // Set before the load, so the captions are loaded once and not again on every tick.
    labelsLoaded_ = true;
    model_.controls.captions = loadCaptions(CaptionPage::MotionData, ctx.settings.language, ctx.data, ctx.ui);
    ++model_.controls.captionsRevision;
}

// A held button or latched jog keeps the ticks coming even when the page is hidden or the gain
// window is open, since tick() is what lets go of a jog left behind on another tab.
bool MotionPage::wantsTicks() const
{
    const auto& coordination = model_.ctx.coordination;
    const bool shown = coordination.activePage == kPage && !coordination.gainWindowOpen;
    // Shown, the page polls the motor's status on every tick.
    return !labelsLoaded_ || shown || !manual_.handOff();
}

// The order matters: a lost port and a hidden page are dealt with before anything else, a pending
// entry starts its page before lines are taken, and the received lines are handed out before the
// steps that act on them.
void MotionPage::tick()
{
    if (!labelsLoaded_)
        loadLabels();
    // Anything begun on a port already lost cannot be watched either.
    if (!model_.ctx.port.isOpen())
        onPortLost();
    if (model_.ctx.coordination.activePage != kPage) {
        // The buttons are out of the operator's reach: a jog must not outlive them.
        manual_.letGoOfJog();
        return;
    }
    // The gain window reads the line until its gains are in; the page waits.
    if (model_.ctx.coordination.gainWindowOpen)
        return;
    if (entryPending())
        enterPage();

    takeLines();
    if (transfer_.reading())
        transfer_.readStep();
    if (model_.ctx.homing.active())
        runs_.homeStep();
    if (runs_.allRunActive())
        runs_.blinkStep();
    runs_.statusPoll();
    manual_.queries();
    if (files_.dumpActive())
        files_.dumpStep();
    if (runs_.sequenceActive())
        runs_.sequenceStep();
    // runRow being 0 is not enough to allow a jog: an all-run and a run of point 0 are asked for
    // separately. The buttons are looked at only when none of the three holds.
    if (model_.ctx.coordination.runRow == 0 && !runs_.allRunActive() && !runs_.pointZeroRunning())
        manual_.jogPoll();
    // Comes last, so the view gets the rows and read progress as all the steps above left them.
    publish();
}

void MotionPage::beforeTabSwitch(TabSwitch change)
{
    // First of all: a jog held on this tab must not outlive it.
    if (change.from == kPage && change.to != kPage)
        manual_.letGoOfJog();
    if (change.to == Tab::Command)
        runs_.onTabLeft();
}

void MotionPage::afterTabSwitch(TabSwitch change)
{
    if (change.to == Tab::Information || change.to == Tab::Parameter)
        runs_.onTabLeft();
    // Only noted here. The next tick that finds this tab active and the gain window closed does
    // the entering, so an entry made under an open gain window waits for it to close.
    if (change.to == kPage)
        entryPending_ = true;
}

void MotionPage::onDialogShowing()
{
    manual_.letGoOfJog();
    runs_.onDialogShown();
}

// tick() calls this on every tick while the port is closed, so both notices must bear being
// repeated.
void MotionPage::onPortLost()
{
    manual_.noticeLostPort();
    runs_.noticeLostPort();
}

void MotionPage::onExitStarted()
{
    manual_.letGoOfJog();
    runs_.onExit();
}

// Entering always goes back to page 0, whichever page was shown before. An Io motor gets its
// access line before the page is selected, ahead of any query that selection leads to.
void MotionPage::enterPage()
{
    auto& ctx = model_.ctx;
    if (ctx.connection.motorType == MotorType::Io)
        ctx.port.sendText(tql::writeAccess(ctx.codes.secondAccessCode));
    if (ctx.connection.motorType == MotorType::Pulse)
        ctx.ui.showMessage(kPulseType);
    entryPending_ = false;
    table_.selectPage(0);
    manual_.onPageEntered();
}

void MotionPage::takeLines()
{
    auto& ctx = model_.ctx;
    const int turns = ctx.sampling.on() ? kLinesPerTickSampling : kLinesPerTick;
    RingLine line;
    for (auto turn = ctx.lines.claim(lineConsumer_, turns); turn.left() > 0;) {
        // A line shorter than three characters counts as no line. During a page read it therefore
        // ends this tick's taking, just as a failed next() does; otherwise the loop goes on until
        // its turns are used up.
        const bool usable = turn.next(line) && line.length >= kMinLineLength;
        if (usable) {
            takeLine(line.view());
        } else if (transfer_.reading() && !files_.dumpActive()) {
            break; // a page read takes what has come and asks again next tick
        }
    }
}

void MotionPage::takeLine(std::string_view line)
{
    // The router has stored the samples already.
    if (tql::isSampleLine(line))
        return;
    // The dump comes before the page read because loading a point file can start one while a read
    // is unfinished. The read gets no lines meanwhile, and the page is reloaded when the load
    // ends.
    if (files_.dumpActive()) {
        files_.takeDumpLine(line);
    } else if (transfer_.reading()) {
        transfer_.takePointReply(line);
    } else {
        // Outside a dump or read nobody consumes the line: all three see it, and the monitor has
        // handled it before the run watch does.
        runs_.takeMonitorLine(line);
        manual_.takeParamReply(line);
        runs_.watchRun(line);
    }
}

// Copies one way, from the rows to the controls, so a change to a row shows only after the next
// call.
void MotionPage::publish()
{
    auto& controls = model_.controls;
    for (std::size_t r = 0; r < kRows; ++r) {
        auto& shown = controls.rows[r];
        const PointRow& row = model_.rows[r];
        const int entries = r == 0 ? kRowZeroModes : static_cast<int>(kModeTexts.size());
        // Row 0 has four entries, so mode 4 gives -1 there and selects nothing, while in rows 1 to
        // 8 it selects ".......".
        shown.modeSelection = row.mode >= 0 && row.mode < entries ? row.mode : -1;
        for (std::size_t v = 0; v < kValueCount; ++v) {
            shown.values[v] = row.values[v];
            // The marks count the mode as field 0 and the values do not, hence the shift:
            // values[0], the position, takes its colour from mark 1.
            shown.colours[v] = model_.marks[r][v + 1] != 0 ? kMarkedColour : kTextColour;
        }
        shown.pending = transfer_.rowPending(static_cast<int>(r));
    }
    // The command page may have started or ended the home run both share.
    controls.homeImage = model_.ctx.homing.active() ? HomeImage::Homing : HomeImage::Normal;
}

} // namespace servotrim
