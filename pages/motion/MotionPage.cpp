#include "pages/motion/MotionPage.h"

#include "app/CaptionFile.h"

namespace servotrim {

namespace {

constexpr int kLinesPerTick = 15;
constexpr int kLinesPerTickSampling = 20;
constexpr int kMinLineLength = 3; // two characters and the CR

} // namespace

MotionPage::MotionPage(AppContext& ctx) : ctx_(ctx)
{
    controls_.captions = builtInCaptions(CaptionPage::MotionData);
    for (std::size_t r = 0; r < kRows; ++r)
        controls_.rows[r].runCaption = r == 0 ? std::string(kRowZeroRunCaption) : std::to_string(r);
    fillCapturePoints();
    for (int p = 0; p < kPages; ++p)
        controls_.pageButtons[static_cast<std::size_t>(p)].caption = kPageCaptions[static_cast<std::size_t>(p)];
    publish();
}

void MotionPage::loadLabels()
{
    labelsLoaded_ = true;
    controls_.captions = loadCaptions(CaptionPage::MotionData, ctx_.settings.language, ctx_.data, ctx_.ui);
    ++controls_.captionsRevision;
}

void MotionPage::tick()
{
    if (!labelsLoaded_)
        loadLabels();
    if (jogLatch_ == 1 && !ctx_.port.isOpen()) {
        // Nothing can reach the motor now: say so, and start nothing more.
        jogLatch_ = 0;
        waitForRelease_ = true;
        ctx_.ui.showMessage(say(kPortLostWhileJogging));
    }
    if (ctx_.coordination.activePage != kPage || ctx_.coordination.motionPageEntered > 1 ||
        ctx_.coordination.gainWindowOpen) {
        // The buttons are out of the operator's reach: a jog must not outlive them.
        letGoOfJog();
        return;
    }
    if (ctx_.coordination.motionPageEntered == -1)
        enterPage();

    takeLines();
    if (readPage_ != 0)
        readStep();
    if (ctx_.coordination.homingActive)
        homeStep();
    if (allRunActive_ == 1)
        blinkStep();
    statusPoll();
    queries();
    if (dumpActive_ != 0)
        dumpStep();
    if (sequenceActive_ == 1)
        sequenceStep();
    if (ctx_.coordination.runRow == 0 && allRunActive_ == 0 && pointZeroRun_ == 0)
        jogPoll();
    publish();
}

void MotionPage::enterPage()
{
    if (ctx_.connection.motorType == MotorType::Io)
        ctx_.port.sendText(tql::writeAccess(ctx_.codes.secondAccessCode));
    if (ctx_.connection.motorType == MotorType::Pulse)
        ctx_.ui.showMessage(kPulseType);
    ctx_.coordination.motionPageEntered = 0;
    // A standstill seen before the tab was left must not end a home run the
    // command page started meanwhile.
    homeStatus_ = 0;
    selectPage(0);
    testSpeedRequest_ = 1;
    resolutionRequest_ = 1;
    speedMultiplierRequest_ = 1;
}

void MotionPage::takeLines()
{
    const int turns = ctx_.coordination.graphSampling ? kLinesPerTickSampling : kLinesPerTick;
    RingLine line;
    for (int i = 0; i < turns; ++i) {
        const bool usable = ctx_.port.ring().take(line) && line.length >= kMinLineLength;
        if (usable) {
            takeLine(line.view());
        } else if (readPage_ != 0 && dumpActive_ == 0) {
            break; // a page read takes what has come and asks again next tick
        }
    }
}

void MotionPage::takeLine(std::string_view line)
{
    // The graph gets its samples whatever the page is busy with.
    if (tql::isSampleLine(line)) {
        parseSampleLine(ctx_.samples, line);
        return;
    }
    if (dumpActive_ != 0) {
        takeDumpLine(line);
    } else if (readPage_ != 0) {
        takePointReply(line);
    } else {
        takeMonitorLine(line);
        if (line.size() >= 5 && line[0] == 'K' && line[4] == '=')
            takeParamReply(line);
        watchRun(line);
    }
}

void MotionPage::showAll(bool unlock)
{
    for (auto& r : controls_.rows) {
        r.runShown = true; // row 8's own visibility still hides it where it has no point
        if (unlock)
            r.editable = true;
    }
}

void MotionPage::publish()
{
    const int rowsRead = readPage_ != 0 ? rowsToRead() : 0;
    for (std::size_t r = 0; r < kRows; ++r) {
        auto& shown = controls_.rows[r];
        const PointRow& row = rows_[r];
        const int entries = r == 0 ? kRowZeroModes : static_cast<int>(kModeTexts.size());
        shown.modeSelection = row.mode >= 0 && row.mode < entries ? row.mode : -1;
        for (std::size_t v = 0; v < kValueCount; ++v) {
            shown.values[v] = row.values[v];
            shown.colours[v] = marks_[r][v + 1] != 0 ? kMarkedColour : kTextColour;
        }
        shown.pending = static_cast<int>(r) < rowsRead && !rowRead(static_cast<int>(r));
    }
    // The command page may have started or ended the home run both share.
    controls_.homeImage = ctx_.coordination.homingActive ? HomeImage::Homing : HomeImage::Normal;
}

} // namespace servotrim
