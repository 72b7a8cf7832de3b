// SPDX-License-Identifier: Apache-2.0
#include "pages/wizard/InputPulseTypePage.h"

#include "link/SampleHistory.h"
#include "link/Tql.h"

namespace servotrim {

namespace {

constexpr int kWriteWaitMs = 50;
constexpr int kSaveWaitMs = 150;
constexpr int kRestartWaitMs = 1500;

} // namespace

void InputPulseTypePage::onOpened()
{
    open_ = true;
    controls_.groupTitle = std::string(kGroupTitle[ctx_.settings.language == 0 ? 0 : 1]);
    controls_.checked = pulseTypeIndex_;
    ++controls_.revision;
}

// Both operator clicks and the motor's reply end here, so the stored index and the radio shown
// stay equal. The revision grows even when the index is unchanged.
void InputPulseTypePage::select(int index)
{
    pulseTypeIndex_ = index;
    controls_.checked = index;
    ++controls_.revision;
}

void InputPulseTypePage::onTypeClicked(int index)
{
    // An index outside 0..2 selects the current type again: nothing changes, but the revision
    // still grows and the view puts its radios right.
    select(index >= 0 && index < static_cast<int>(kTypes.size()) ? index : pulseTypeIndex_);
}

void InputPulseTypePage::onNext()
{
    if (!open_)
        return;
    auto& port = ctx_.port;
    // The type goes out first, then the save, then the restart, each followed by its own wait on
    // this thread before the next command.
    port.sendText(tql::writeInputPulseType(pulseTypeIndex_));
    ctx_.clock.sleepMs(kWriteWaitMs);
    port.sendText(tql::kSave);
    ctx_.clock.sleepMs(kSaveWaitMs);
    port.sendText(tql::kReset);
    ctx_.clock.sleepMs(kRestartWaitMs);
    port.flushInput();
    ctx_.coordination.wizard.markDone();
    // With the query cleared, the next opening asks the motor again instead of relying on the old
    // answer.
    query_.clear();
    open_ = false;
}

void InputPulseTypePage::onBack()
{
    if (!open_)
        return;
    ctx_.coordination.wizard.goTo(WizardStep::Resolution);
    query_.clear();
    open_ = false;
}

void InputPulseTypePage::onCancel()
{
    if (!open_)
        return;
    ctx_.port.flushInput();
    ctx_.coordination.wizard.goTo(WizardStep::OriginSearch);
    query_.clear();
    open_ = false;
}

void InputPulseTypePage::tick()
{
    // A closed page, or one whose turn it is not, gives its lines back before returning, and sends
    // no query.
    if (!open_ || !WizardQuery::pageMayRead(ctx_.coordination, kStep)) {
        ctx_.lines.handBack(lineConsumer_);
        return;
    }
    if (!query_.sent(ctx_.coordination.wizard)) {
        ctx_.port.sendText(tql::kAskInputPulseType);
        query_.markSent(ctx_.coordination.wizard);
    }
    RingLine line;
    // At most one line is taken per tick; the reply is picked up on whichever tick it arrives.
    if (!ctx_.lines.claim(lineConsumer_, 1).next(line))
        return;
    const std::string_view text = line.view();
    if (const auto index = tql::readInputPulseTypeReply(text)) {
        // A type beyond the three leaves the selection as it was.
        if (*index < static_cast<int>(kTypes.size()))
            select(*index);
    }
}

} // namespace servotrim
