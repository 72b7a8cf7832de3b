// SPDX-License-Identifier: Apache-2.0
#include "pages/parameters/GainTuning.h"

#include "link/Tql.h"
#include "link/base/ParseNumber.h"

namespace servotrim {

namespace {

// Reads the tuning method and the gains from the motor into the gain window, and writes them back
// when the operator applies them. Opening the window requests a read; each tick then claims reply
// lines, passes them to readStep and asks again until every value has arrived.
// coordination.gainWindowOpen is true while that read is wanted, not for as long as the window is
// visible: completion, choosing a method and closing all clear it. Changes to the controls raise
// revision counters, which mark what has to be shown anew.
constexpr int kLinesPerTick = 20;
constexpr int kShortestLine = 3; // CR counted
constexpr int kBlinkCalls = 2;
constexpr int kMethodWaitMs = 25;
constexpr int kUnlockWaitMs = 10;
constexpr int kGainsWaitMs = 20;

bool sameColour(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

} // namespace

bool GainTuning::keyPasses(const KeyPress& key)
{
    // Digits and backspace only, so a sign or a decimal point is refused. The range is checked
    // later, in applyGains.
    return key.backspace || (key.character >= U'0' && key.character <= U'9');
}

void GainTuning::openGainWindow()
{
    ctx_.port.sendText(tql::writeAccess(ctx_.codes.writeUnlockCode));
    setShown(true);
    // Only the request is noted; the first readStep clears the old values and begins the read.
    readState_ = GainReadState::Requested;
    ctx_.coordination.gainWindowOpen = true;
    // Runs last, when the window is already shown and the read requested.
    if (openHook_)
        openHook_();
}

bool GainTuning::reading() const
{
    const GainReadState read = readState_;
    return ctx_.coordination.gainWindowOpen && (read == GainReadState::Requested || read == GainReadState::Reading);
}

bool GainTuning::wantsTicks() const
{
    const Tab page = ctx_.coordination.activePage;
    // While this window still owns the lines it needs one more tick, even after the read has
    // ended, because tick is what hands them back.
    return ctx_.lines.owner() == lineConsumer_ || (page != Tab::Information && page != Tab::Exiting && reading());
}

void GainTuning::tick()
{
    const Tab page = ctx_.coordination.activePage;
    if (page == Tab::Information || page == Tab::Exiting || !reading()) {
        ctx_.lines.handBack(lineConsumer_);
        return;
    }

    RingLine line;
    // Once the read is complete the lines belong to the page again.
    for (auto turn = ctx_.lines.claim(lineConsumer_, kLinesPerTick); reading() && turn.next(line);) {
        // Lines too short to be a reply are skipped, and so are sample lines; neither advances the
        // blink.
        if (line.length < kShortestLine)
            continue;
        if (!tql::isSampleLine(line.view()))
            readStep(line.view());
    }
    // The call without a line sends the next request, once per tick however many lines came in. It
    // also starts a requested read when no line has arrived, and does nothing once the read is
    // complete.
    readStep(std::nullopt);
    if (!reading())
        ctx_.lines.handBack(lineConsumer_);
}

void GainTuning::readStep(std::optional<std::string_view> line)
{
    if (readState_ == GainReadState::Requested) {
        readState_ = GainReadState::Reading;
        blinkCount_ = 0;
        blinkPhase_ = 0;
        tuningMethod_ = 0;
        values_ = {};
        // Replies counted in an earlier read must not complete this one.
        received_ = {};
    } else if (readState_ != GainReadState::Reading) {
        return;
    }

    // Counts calls, not ticks: lines make it blink faster.
    if (++blinkCount_ > kBlinkCalls) {
        blinkCount_ = 0;
        // The phase flips on every third call: counts 1 and 2 pass, 3 exceeds kBlinkCalls. It
        // starts at 0, so the first flip shows the text.
        blinkPhase_ ^= 1;
        setStatus(blinkPhase_ == 1 ? kReading : std::string_view());
    }

    if (line)
        takeReply(*line);

    // The read ends only when the method and every gain have been received, in whatever order they
    // came.
    bool complete = true;
    for (bool r : received_)
        complete = complete && r;
    if (complete) {
        readState_ = GainReadState::Read;
        blinkCount_ = 0;
        // Shows the method the motor reported without sending it back.
        selectMethod(tuningMethod_, false);
        for (int i = 0; i < kFieldCount; ++i)
            setEditText(i, std::to_string(values_[static_cast<std::size_t>(i)]));
        setStatus("");
        // Makes reading() false, which ends the loop in tick, and holds back the request below.
        ctx_.coordination.gainWindowOpen = false;
    }

    if (!line && ctx_.coordination.gainWindowOpen)
        ctx_.port.sendText(tql::kAskGains);
}

void GainTuning::takeReply(std::string_view line)
{
    const auto reply = tql::readGainReply(line);
    if (!reply)
        return;
    const auto [index, value] = *reply;
    // Index 0 is the tuning method and the gains follow from 1, so index 3 goes to values_[2]. A
    // repeated reply overwrites the earlier value.
    if (index == 0) {
        tuningMethod_ = value;
    } else {
        values_[static_cast<std::size_t>(index - 1)] = value;
    }
    received_[static_cast<std::size_t>(index)] = true;
}

void GainTuning::selectMethod(int method, bool send)
{
    // A method other than 0 or 1 leaves both radios unchecked, and enableForMethod then treats it
    // like 0.
    controls_.ppiChecked = method == 0;
    controls_.tuninglessChecked = method == 1;
    // Always: a click on a checkable radio may have changed the widget.
    ++controls_.methodRevision;
    if (send) {
        ctx_.port.sendText(tql::writeTuningMethod(method));
        // The save follows the write only after this pause.
        ctx_.clock.sleepMs(kMethodWaitMs);
        ctx_.port.sendText(tql::kSave);
    }
    enableForMethod(method);
}

void GainTuning::enableForMethod(int method)
{
    // Tuningless leaves only the stiffness open to edits; otherwise the stiffness is closed and
    // the other gains are open.
    const bool tuningless = method == 1;
    setEditEnabled(Stiffness, tuningless);
    for (int i = PositionP; i < kFieldCount; ++i)
        setEditEnabled(i, !tuningless);
}

void GainTuning::chooseMethod(int method)
{
    // Stops a read that is still running; its blinking text would otherwise stay.
    const GainReadState read = readState_;
    if (read == GainReadState::Requested || read == GainReadState::Reading)
        setStatus("");
    // Leaving Requested and Reading makes readStep return at once, so a late reply cannot
    // overwrite the choice.
    readState_ = method == 1 ? GainReadState::TuninglessChosen : GainReadState::PpiChosen;
    // The window reads no more: the Command and Motion Data pages, paused
    // while it read, take their lines again.
    ctx_.coordination.gainWindowOpen = false;
    tuningMethod_ = method;
    selectMethod(method, true);
}

void GainTuning::onPpiClicked() { chooseMethod(0); }

void GainTuning::onTuninglessClicked() { chooseMethod(1); }

void GainTuning::onEdited(Field field, std::string text)
{
    // The view hands over whatever it holds: check the range as a number.
    if (const int index = static_cast<int>(field); index < 0 || index >= kFieldCount)
        return;
    // The revision is not raised, since the text came from the view and is already on show there.
    controls_.edits[static_cast<std::size_t>(field)].text = std::move(text);
}

void GainTuning::applyGains()
{
    // An empty text or one that is not a whole number fails its range check.
    std::array<std::int32_t, kFieldCount> values{};
    bool allValid = true;
    // Goes through all the fields without stopping at the first bad one, so each gets its own
    // message and colour. Fields disabled by the method are checked as well, because all values
    // are written together.
    for (int i = 0; i < kFieldCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const auto& info = kFields[index];
        const auto value = parseDecimalLine(controls_.edits[index].text);
        // Both limits are allowed values. The test for a parsed number comes first, as there is
        // nothing to compare without one.
        const bool valid = value && *value >= info.min && *value <= info.max;
        if (valid) {
            values[index] = *value;
        } else {
            ctx_.ui.showMessage(info.rangeMessage);
            allValid = false;
        }
        setEditColour(i, valid ? kTextColour : kErrorColour);
    }

    enableForMethod(tuningMethod_);

    // One bad field is enough to send nothing at all.
    if (!allValid)
        return;
    // Language 0 takes the first text and every other setting the second, which keeps the index
    // within the pair.
    const std::size_t language = ctx_.settings.language == 0 ? 0 : 1;
    // The edits stay as typed either way, for another try.
    if (!ctx_.port.sendText(tql::writeAccess(ctx_.codes.writeUnlockCode))) {
        ctx_.ui.showMessage(kPortLost[language]);
        return;
    }
    ctx_.clock.sleepMs(kUnlockWaitMs);
    const bool written = ctx_.port.sendText(tql::writeGains(values[0], values[1], values[2], values[3]));
    ctx_.clock.sleepMs(kGainsWaitMs);
    // A failed write skips the save, and a failure of either one gives the same message.
    if (!written || !ctx_.port.sendText(tql::kSave))
        ctx_.ui.showMessage(kPortLostNotSaved[language]);
}

void GainTuning::closeByButton(int waitMs)
{
    ctx_.port.sendText(tql::kLock);
    // Ends a read still in progress; the next tick hands its lines back.
    ctx_.coordination.gainWindowOpen = false;
    ctx_.clock.sleepMs(waitMs);
    if (ctx_.connection.motorType == MotorType::Io) {
        ctx_.port.sendText(tql::writeAccess(ctx_.codes.secondAccessCode));
        if (ctx_.coordination.parameterView == ParameterView::List) {
            // Input received so far is discarded before the list is built again.
            ctx_.port.flushInput();
            rebuildListShown();
        }
    }
    setShown(false);
}

void GainTuning::rebuildListShown()
{
    // The callback is optional; without one nothing is rebuilt.
    if (rebuildList_)
        rebuildList_();
}

// Differs from closeByButton: there is no wait and no input flush, and the second access code
// depends on the Parameter page being active, not on the motor type.
void GainTuning::onCloseBox()
{
    ctx_.port.sendText(tql::kLock);
    ctx_.coordination.gainWindowOpen = false;
    if (ctx_.coordination.activePage == Tab::Parameter) {
        ctx_.port.sendText(tql::writeAccess(ctx_.codes.secondAccessCode));
        if (ctx_.coordination.parameterView == ParameterView::List)
            rebuildListShown();
    }
    setShown(false);
}

void GainTuning::setStatus(std::string_view text)
{
    // The text is set often during a read, so an unchanged one must not raise the revision.
    if (controls_.status == text)
        return;
    controls_.status = std::string(text);
    ++controls_.statusRevision;
}

// Like the colour and enabled setters below, it raises the field's revision only on a real change.
// A new setter should do the same, or its change may go unnoticed.
void GainTuning::setEditText(int field, std::string text)
{
    auto& edit = controls_.edits[static_cast<std::size_t>(field)];
    if (edit.text == text)
        return;
    edit.text = std::move(text);
    ++edit.revision;
}

void GainTuning::setEditColour(int field, Rgb colour)
{
    auto& edit = controls_.edits[static_cast<std::size_t>(field)];
    // Compared channel by channel, so applying the same valid gains twice leaves the revision
    // alone.
    if (sameColour(edit.colour, colour))
        return;
    edit.colour = colour;
    ++edit.revision;
}

void GainTuning::setEditEnabled(int field, bool enabled)
{
    auto& edit = controls_.edits[static_cast<std::size_t>(field)];
    if (edit.enabled == enabled)
        return;
    edit.enabled = enabled;
    ++edit.revision;
}

void GainTuning::setShown(bool shown)
{
    controls_.shown = shown;
    // Even when already shown: a second opening brings the window to the front.
    ++controls_.shownRevision;
}

} // namespace servotrim
