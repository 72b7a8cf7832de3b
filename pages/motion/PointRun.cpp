#include "pages/motion/PointRun.h"

#include "app/CaptionFile.h"

namespace servotrim {

namespace {

constexpr int kLinesPerTick = 15;
constexpr int kLinesPerTickSampling = 20;
constexpr int kMinLineLength = 3; // two characters and the CR

} // namespace

PointRun::PointRun(AppContext& ctx) : ctx_(ctx)
{
    controls_.captions = builtInCaptions(CaptionPage::MotionData);
    for (std::size_t r = 0; r < kRows; ++r)
        controls_.rows[r].runCaption = r == 0 ? std::string(kRowZeroRunCaption) : std::to_string(r);
    for (int p = 0; p < kPages; ++p)
        controls_.pageButtons[static_cast<std::size_t>(p)].caption = kPageCaptions[static_cast<std::size_t>(p)];
    publish();
}

void PointRun::loadLabels()
{
    labelsLoaded_ = true;
    controls_.captions = loadCaptions(CaptionPage::MotionData, ctx_.state.language, ctx_.data, ctx_.ui);
    ++controls_.captionsRevision;
}

void PointRun::tick()
{
    auto& st = ctx_.state;
    if (!labelsLoaded_)
        loadLabels();
    if (st.activePage != kPage || st.motionPageEntered > 1 || st.gainWindowOpen != 0)
        return;
    if (st.motionPageEntered == -1)
        enterPage();

    takeLines();
    if (readPage_ != 0)
        readStep();
    // The home step, the run button blink, the status poll and the test speed
    // and speed unit queries come here, with the run control.
    if (dumpActive_ != 0)
        dumpStep();
    // And here the all-pages step and the jog or inching poll.
    publish();
}

void PointRun::enterPage()
{
    auto& st = ctx_.state;
    if (st.motorType == 1) {
        ctx_.port.sendText(tql::writeAccess(ctx_.codes.secondAccessCode));
        controls_.rows[8].visible = false;
    }
    if (st.motorType == 0)
        ctx_.ui.showMessage(kPulseType);
    st.motionPageEntered = 0;
    selectPage(0);
    k6Request_ = 1;
    k1Request_ = 1;
    k2Request_ = 1;
}

void PointRun::takeLines()
{
    const int turns = ctx_.state.graphSampling == 1 ? kLinesPerTickSampling : kLinesPerTick;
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

void PointRun::takeLine(std::string_view line)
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
    }
    // Status, monitor and K-parameter replies belong to the run control.
}

void PointRun::stopRun()
{
    auto& st = ctx_.state;
    repeatDone_ = 1;
    sequenceActive_ = 0;
    allRunRow_ = 0;
    st.runRow = 0;
    allRunActive_ = 0;
    pointZeroRun_ = 0;
    ctx_.port.sendText(tql::kStop);
    controls_.message = kRunStop;
    showAll(true);
    if (st.homingActive == 1) {
        st.homingActive = 0;
        st.homingTicks = 0;
        st.homeBlinkOn = 0;
        st.homeBlinkTicks = 0;
    }
    publish();
}

void PointRun::showAll(bool unlock)
{
    for (auto& r : controls_.rows) {
        r.runShown = true; // row 8's own visibility still hides it where it has no point
        if (unlock)
            r.editable = true;
    }
}

void PointRun::publish()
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
}

} // namespace servotrim
