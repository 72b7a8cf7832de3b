// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/OriginSearchPage.h"

#include "app/CaptionFile.h"
#include "link/SampleHistory.h"
#include "link/Tql.h"
#include "link/base/ParseNumber.h"

namespace servotrim {

namespace {

// Counted in ticks with the page open, so the caption file is read on the second tick after the
// first opening.
constexpr int kCaptionTick = 2;
constexpr int kLinesPerTick = 3;
constexpr int kAnswersExpected = 3;
constexpr int kShortestLine = 3;
constexpr int kWriteWaitMs = 20;
constexpr int kSaveWaitMs = 200;
constexpr int kRestartWaitMs = 1500;

// The origin code pairs the sources in their own order (b): Stopper, Sensor,
// Stopper + Z-Phase, Sensor + Z-Phase, Z-Phase.
constexpr std::array<int, 5> kPairOfSource{0, 1, 4, 2, 3};
// The inverse of kPairOfSource, so the two tables must change together: source 2 (Z-Phase) has
// pair 4 there, and entry 4 here is 2.
constexpr std::array<int, 5> kSourceOfPair{0, 1, 3, 4, 2};

} // namespace

int OriginSearchPage::originCode(int sourceIndex, int automaticIndex)
{
    // Z-Phase (source 2) is pair 4, giving 9 with Automatic ON (index 0) and 8 with OFF. A source
    // outside the table makes at() throw; the click handler and sourceOfCode() keep it within
    // 0..4.
    return 2 * kPairOfSource.at(static_cast<std::size_t>(sourceIndex)) + (automaticIndex == 0 ? 1 : 0);
}

std::optional<int> OriginSearchPage::sourceOfCode(int code)
{
    if (code < 0 || code > 9)
        return std::nullopt;
    // Halving drops the Automatic bit: codes 6 and 7 both give pair 3, which is source 4 (Sensor +
    // Z-Phase). The check above keeps the pair within 0..4.
    return kSourceOfPair[static_cast<std::size_t>(code / 2)];
}

OriginSearchPage::OriginSearchPage(AppContext& ctx) : ctx_(ctx)
{
    // The built-in captions give the labels a text until tick() has loaded the caption file.
    const auto builtIn = builtInCaptions(CaptionPage::OriginSearch);
    for (std::size_t i = 0; i < controls_.labels.size() && i < builtIn.size(); ++i)
        controls_.labels[i] = builtIn[i];
    for (const auto item : kDirections)
        controls_.directionItems.emplace_back(item);
}

void OriginSearchPage::onOpened()
{
    open_ = true;
    everOpened_ = true;
    // The widgets start from the page values on every opening.
    ++controls_.labelsRevision;
    ++controls_.radiosRevision;
    ++controls_.directionRevision;
    ++controls_.torqueRevision;
}

void OriginSearchPage::onSourceClicked(int index)
{
    if (index >= 0 && index < static_cast<int>(kSources.size()))
        controls_.source = index;
    // Counted for a refused index too, so the view returns to the radio the page holds.
    ++controls_.radiosRevision;
}

void OriginSearchPage::onAutomaticClicked(int index)
{
    if (index == 0 || index == 1)
        controls_.automatic = index;
    ++controls_.radiosRevision;
}

void OriginSearchPage::onDirectionSelected(int index)
{
    if (index >= 0 && index < static_cast<int>(kDirections.size()))
        controls_.direction = index;
    ++controls_.directionRevision;
}

// The torque revision stays as it is: the text came from the view, which need not copy it back. It
// is checked only on NEXT.
void OriginSearchPage::onTorqueEdited(std::string text) { controls_.torqueText = std::move(text); }

void OriginSearchPage::onNext()
{
    if (!open_)
        return;
    // Parsed before the first command goes out, so a refused torque leaves the motor untouched and
    // the page open for a correction.
    const auto torque = parseDecimalLine(controls_.torqueText);
    if (!torque) {
        ctx_.ui.showMessage(kTorqueError[ctx_.settings.language == 0 ? 0 : 1]);
        return;
    }
    auto& port = ctx_.port;
    port.sendText(tql::writeOriginDirection(controls_.direction));
    ctx_.clock.sleepMs(kWriteWaitMs);
    port.sendText(tql::writeOriginTorque(*torque));
    ctx_.clock.sleepMs(kWriteWaitMs);
    port.sendText(tql::writeOriginCode(originCode(controls_.source, controls_.automatic)));
    ctx_.clock.sleepMs(kWriteWaitMs);
    // The save follows all three writes and precedes the restart, so one save covers direction,
    // torque and code.
    port.sendText(tql::kSave);
    ctx_.clock.sleepMs(kSaveWaitMs);
    port.sendText(tql::kResetNoAddress);
    ctx_.clock.sleepMs(kRestartWaitMs);
    port.flushInput();
    query_.clear();
    // Cleared along with the query, so replies left from this opening do not count towards the
    // three expected at the next.
    clearAnswers();
    ctx_.coordination.wizard.markDone();
    open_ = false;
}

void OriginSearchPage::onBack()
{
    if (!open_)
        return;
    // The query flag stays: coming back shows the values as they were left.
    ctx_.coordination.wizard.goTo(WizardStep::Resolution);
    open_ = false;
}

void OriginSearchPage::onCancel()
{
    if (!open_)
        return;
    ctx_.port.flushInput();
    query_.clear();
    clearAnswers();
    ctx_.coordination.wizard.markDone();
    open_ = false;
}

void OriginSearchPage::clearAnswers()
{
    answers_ = 0;
    codeRead_.reset();
    directionRead_.reset();
    torqueRead_.reset();
}

void OriginSearchPage::tick()
{
    if (!open_)
        return;
    // The tick counter moves only until the captions are loaded. The flag is set before the load,
    // so a failed load is not tried again.
    if (!captionsLoaded_ && everOpened_ && ++ticksSinceFirstOpening_ >= kCaptionTick) {
        // Once per program; a missing or short file is reported once too.
        captionsLoaded_ = true;
        const auto captions = loadCaptions(CaptionPage::OriginSearch, ctx_.settings.language, ctx_.data, ctx_.ui);
        for (std::size_t i = 0; i < controls_.labels.size() && i < captions.size(); ++i)
            controls_.labels[i] = captions[i];
        ++controls_.labelsRevision;
    }
    if (!open_ || !WizardQuery::pageMayRead(ctx_.coordination, kStep)) {
        ctx_.lines.handBack(lineConsumer_);
        return;
    }
    // Asked once; the replies may arrive over several later ticks, while answers_ keeps the count
    // between them.
    if (!query_.sent(ctx_.coordination.wizard)) {
        ctx_.port.sendText(tql::kAskOrigin);
        query_.markSent(ctx_.coordination.wizard);
    }
    readReplies();
}

void OriginSearchPage::readReplies()
{
    RingLine line;
    for (auto turn = ctx_.lines.claim(lineConsumer_, kLinesPerTick); turn.next(line);) {
        const std::string_view text = line.view();
        if (line.length < kShortestLine)
            continue;
        const auto reply = tql::readOriginReply(text);
        if (!reply)
            continue;
        // An answer without a usable value still counts, so the others show.
        switch (reply->number) {
        case 22: codeRead_ = reply->value; break;
        case 25:
            // The direction becomes an index into the list, so a value past its end is dropped.
            // The reply is still counted below.
            if (reply->value && *reply->value < static_cast<int>(kDirections.size())) {
                directionRead_ = reply->value;
            } else {
                directionRead_.reset();
            }
            break;
        default: torqueRead_ = reply->value; break;
        }
        // The controls change only at the third reply, all in one go; the count then starts again
        // from zero.
        if (++answers_ >= kAnswersExpected) {
            showAnswers();
            answers_ = 0;
        }
    }
}

void OriginSearchPage::showAnswers()
{
    // Each value is shown on its own: one that was not read leaves its control, and that control's
    // revision, as they were.
    if (torqueRead_) {
        controls_.torqueText = std::to_string(*torqueRead_);
        ++controls_.torqueRevision;
    }
    if (directionRead_) {
        controls_.direction = *directionRead_;
        ++controls_.directionRevision;
    }
    if (codeRead_) {
        if (const auto source = sourceOfCode(*codeRead_)) {
            controls_.source = *source;
            // Reverses originCode(): an odd code means Automatic ON, index 0. Code 5 is pair 2, so
            // it shows Stopper + Z-Phase with ON; code 4 shows the same source with OFF.
            controls_.automatic = *codeRead_ % 2 == 1 ? 0 : 1;
            ++controls_.radiosRevision;
        }
    }
}

} // namespace servotrim
